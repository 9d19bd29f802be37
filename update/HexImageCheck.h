#pragma once

#include <string>
#include <string_view>
#include <vector>

// A fault found in the text of a HEX file or firmware image.
struct THexFault {
    // Empty when the text passed; otherwise a Russian text that names the line and the fault,
    // for example "Строка 3: неверная контрольная сумма.".
    std::string Fault;
    // The number of the faulty line as the user counts the lines of the text; 0 when the text
    // passed or the fault belongs to no single line.
    int FaultLine = 0;

    bool Ok() const { return Fault.empty(); }
};

// The whole-image check that runs before the first boot-loader command of the offered update.
//
// That boot loader numbers the records it is sent by their position: the n-th data record is
// written to flash address n * 16. So an image suits only when its data records are 16-byte
// records laid one after another from address 0 -- the last of them may be shorter, as a
// compiler writes an image whose size is no multiple of 16 -- and every line is a well-formed
// Intel HEX record (':' + byte count + four-digit address + record type + data + checksum, all
// hexadecimal, the length matching the byte count, the bytes summing to 0 modulo 256).
//
// Records that change nothing for such an image are passed over: an extended segment or linear
// address record of 0000, a start-address record, the end-of-file record, and blank lines after
// it or at the end. Anything else refuses the image: another record type, a non-zero extended
// address, a data record out of place, without data or longer than 16 bytes, a data record
// after a shorter one, a record after the end-of-file record, a blank line between records, an
// image without data records.
//
// Plain C++ with no dependencies, so that it can be tested and fuzzed on its own.
struct THexImageCheck : THexFault {
    // The data records in address order, each the line as it stands: record k holds the bytes
    // from address k * 16, 16 of them except in the last record.
    std::vector<std::string> DataRecords;
};

// The lines of a text, each ended by CR LF, CR or LF alike (or by the text's end); a line end
// at the very end closes the last line and starts none. Firmware images and HEX files are
// split this way on every path that reads them.
std::vector<std::string> SplitTextLines(std::string_view text);

// Checks the record lines of an image. `firstLineNumber` is the number of lines[0] in the text
// the user sees (1 for a HEX file; 2 for an embedded image, whose line 1 is its version line).
// A line may still carry its line break (CR, LF); it is not part of the record.
THexImageCheck CheckHexImage(const std::vector<std::string>& lines, int firstLineNumber = 1);

// Checks the lines of a HEX file record by record, for a flash that places each data record's
// bytes by its address (the HEX viewer's table): every line that is not blank is a well-formed
// record as above, of a known type, with no extended address but 0000 (data beyond the first
// 64 KB would land on the addresses below it), and at least one record holds data. Where the
// data records lie is not looked at here: the viewer's reading rule decides that.
THexFault CheckHexRecords(const std::vector<std::string>& lines, int firstLineNumber = 1);
