#include "update/HexImageCheck.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int RecordBytes = 16;
// Four hexadecimal digits of address reach 64 KB: that many 16-byte records at most.
constexpr std::size_t MaxDataRecords = 0x10000 / RecordBytes;

enum RecordType { Data = 0, EndOfFile = 1, SegmentAddress = 2, SegmentStart = 3, LinearAddress = 4, LinearStart = 5 };

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value & 0xFFFFu);
    return text;
}

// A character as a message names it: itself when printable, else its code; in the nominative
// ("символ «G»", "пробел", "символ с кодом 0D") or the genitive ("символа «G»", "пробела",
// "символа с кодом 0D").
std::string characterName(unsigned char c, bool genitive) {
    if (c == ' ') return genitive ? "пробела" : "пробел";
    const std::string noun = genitive ? "символа " : "символ ";
    if (c > ' ' && c < 0x7F) return noun + "«" + static_cast<char>(c) + "»";
    return noun + "с кодом " + hex(c, 2);
}

std::string withoutLineBreak(const std::string& line) {
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    return line.substr(0, end);
}

bool isBlank(const std::string& line) {
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

namespace {

// One record line as read: its bytes from the byte count on (count, address, type, data,
// checksum).
struct THexRecord {
    std::vector<unsigned> bytes;
    unsigned count = 0;
    unsigned address = 0;
    unsigned type = 0;
};

// Reads a line that is no blank line as a record: ':' + hexadecimal digits whose length matches
// the byte count, the bytes summing to 0 modulo 256. Empty when it is one; else the fault.
std::string readRecord(const std::string& line, THexRecord& record) {
    if (line[0] != ':')
        return "запись должна начинаться с двоеточия, а начинается с " +
               characterName(static_cast<unsigned char>(line[0]), true) + ".";
    for (std::size_t k = 1; k < line.size(); ++k)
        if (hexDigit(line[k]) < 0)
            return "недопустимый " + characterName(static_cast<unsigned char>(line[k]), false) + " в позиции " +
                   std::to_string(k + 1) + ".";
    if (line.size() < 11) return "запись короче 11 знаков.";

    record.bytes.clear();
    for (std::size_t k = 1; k + 1 < line.size(); k += 2)
        record.bytes.push_back(static_cast<unsigned>(hexDigit(line[k]) * 16 + hexDigit(line[k + 1])));
    record.count = record.bytes[0];
    if (line.size() != 11 + 2 * static_cast<std::size_t>(record.count))
        return "длина записи не соответствует числу байтов данных (" + std::to_string(record.count) + ").";
    unsigned sum = 0;
    for (unsigned b : record.bytes) sum += b;
    if ((sum & 0xFF) != 0) return "неверная контрольная сумма.";
    record.address = record.bytes[1] * 256 + record.bytes[2];
    record.type = record.bytes[3];
    return {};
}

// The fault of a record that is no data record, or empty when it changes nothing for an image
// in the first 64 KB: the end-of-file record, an extended address of 0000, a start address.
std::string otherRecordFault(const THexRecord& record) {
    switch (record.type) {
    case EndOfFile:
        return record.count != 0 ? "запись конца файла не должна содержать данных." : std::string();
    case SegmentAddress:
    case LinearAddress:
        if (record.count != 2) return "запись расширенного адреса должна содержать 2 байта.";
        if (record.bytes[4] != 0 || record.bytes[5] != 0)
            return "расширенный адрес " + hex(record.bytes[4] * 256 + record.bytes[5], 4) +
                   " не поддерживается: прошивка должна лежать в первых 64 КБ.";
        return {};
    case SegmentStart:
    case LinearStart:
        return record.count != 4 ? "запись начального адреса должна содержать 4 байта." : std::string();
    default:
        return "неизвестный тип записи " + hex(record.type, 2) + ".";
    }
}

const char* const NoData = "В прошивке нет ни одной записи данных.";

}  // namespace

THexImageCheck CheckHexImage(const std::vector<std::string>& lines, int firstLineNumber) {
    THexImageCheck result;
    auto fail = [&](std::size_t index, const std::string& text) {
        result.FaultLine = firstLineNumber + static_cast<int>(index);
        result.Fault = "Строка " + std::to_string(result.FaultLine) + ": " + text;
        result.DataRecords.clear();
        return result;
    };

    bool ended = false;                     // the end-of-file record has been read
    std::size_t blank = std::string::npos;  // a blank line not yet followed by a record
    // A data record of fewer than 16 bytes, and its byte count: it must be the last one.
    std::size_t shortRecord = std::string::npos;
    unsigned shortCount = 0;
    THexRecord record;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = withoutLineBreak(lines[i]);
        if (isBlank(line)) {
            if (blank == std::string::npos) blank = i;
            continue;
        }
        if (ended) return fail(i, "запись после записи конца файла.");
        if (blank != std::string::npos) return fail(blank, "пустая строка между записями.");
        if (const std::string fault = readRecord(line, record); !fault.empty()) return fail(i, fault);
        const unsigned count = record.count;

        if (record.type == Data) {
            if (shortRecord != std::string::npos)
                return fail(shortRecord, "запись данных должна содержать 16 байтов, а содержит " +
                                             std::to_string(shortCount) +
                                             ": короче может быть только последняя запись данных.");
            if (count == 0 || count > RecordBytes)
                return fail(i, "запись данных должна содержать от 1 до 16 байтов, а содержит " + std::to_string(count) + ".");
            if (result.DataRecords.size() == MaxDataRecords) return fail(i, "данные выходят за пределы 64 КБ.");
            const unsigned expected = static_cast<unsigned>(result.DataRecords.size()) * RecordBytes;
            if (record.address != expected)
                return fail(i, "запись данных по адресу " + hex(record.address, 4) + ", а ожидался адрес " +
                                   hex(expected, 4) + ": записи данных должны идти подряд по 16 байтов с адреса 0000.");
            result.DataRecords.push_back(line);
            if (count < RecordBytes) {
                shortRecord = i;
                shortCount = count;
            }
            continue;
        }
        if (const std::string fault = otherRecordFault(record); !fault.empty()) return fail(i, fault);
        if (record.type == EndOfFile) ended = true;
    }
    if (result.DataRecords.empty()) {
        result.Fault = NoData;
        result.FaultLine = 0;
    }
    return result;
}

THexFault CheckHexRecords(const std::vector<std::string>& lines, int firstLineNumber) {
    THexFault result;
    bool data = false;
    THexRecord record;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = withoutLineBreak(lines[i]);
        if (isBlank(line)) continue;
        std::string fault = readRecord(line, record);
        if (fault.empty() && record.type != Data) fault = otherRecordFault(record);
        if (!fault.empty()) {
            result.FaultLine = firstLineNumber + static_cast<int>(i);
            result.Fault = "Строка " + std::to_string(result.FaultLine) + ": " + fault;
            return result;
        }
        data = data || record.type == Data;
    }
    if (!data) result.Fault = NoData;
    return result;
}
