#pragma once

#include <cstdint>
#include <string>

// The boot loader's line protocol, shared by the offered update and the engineering flash.
//
// A line group command writes up to four 16-byte Intel HEX data records:
//   "W" + four-character record number + ":" + data + ":" + two upper-case hex digits of the
//   check byte,
// the record number being the number of the group's first record counted from 0 (the flash
// address divided by 16), the data the records' data fields as they stand in the records, and
// the check byte the exclusive or of all data bytes.

// One group command and its check byte.
struct TBootLine {
    std::string Command;
    uint8_t Check = 0;
};

// The data field of a record line: the line without its first 9 characters (':', byte count,
// address, record type) and its last 2 (checksum). A line of 11 characters or fewer has none.
std::string RecordData(const std::string& line);

// The exclusive or of the data bytes, read as pairs of hex digits; a last single digit counts as
// a byte of that digit. Raises EConvertError for empty data or a character that is no hex digit.
uint8_t BootCheckByte(const std::string& data);

// The group command for a record number (its four characters as sent) and the group's data.
// Raises EConvertError as BootCheckByte.
TBootLine BootLineCommand(const std::string& recordNumber, const std::string& data);

// Whether the answer to a group command confirms it: the transaction succeeded and characters 6
// to 8 of the answer, trimmed of blanks and control characters at both ends, repeat characters 3
// to 5 of the command (the last three digits of the record number).
bool GoodEcho(const std::string& command, bool sent, const std::string& answer);
