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
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = withoutLineBreak(lines[i]);
        if (isBlank(line)) {
            if (blank == std::string::npos) blank = i;
            continue;
        }
        if (ended) return fail(i, "запись после записи конца файла.");
        if (blank != std::string::npos) return fail(blank, "пустая строка между записями.");

        if (line[0] != ':')
            return fail(i, "запись должна начинаться с двоеточия, а начинается с " +
                               characterName(static_cast<unsigned char>(line[0]), true) + ".");
        for (std::size_t k = 1; k < line.size(); ++k)
            if (hexDigit(line[k]) < 0)
                return fail(i, "недопустимый " + characterName(static_cast<unsigned char>(line[k]), false) + " в позиции " +
                                   std::to_string(k + 1) + ".");
        if (line.size() < 11) return fail(i, "запись короче 11 знаков.");

        std::vector<unsigned> bytes;
        for (std::size_t k = 1; k + 1 < line.size(); k += 2)
            bytes.push_back(static_cast<unsigned>(hexDigit(line[k]) * 16 + hexDigit(line[k + 1])));
        const unsigned count = bytes[0];
        if (line.size() != 11 + 2 * static_cast<std::size_t>(count))
            return fail(i, "длина записи не соответствует числу байтов данных (" + std::to_string(count) + ").");
        unsigned sum = 0;
        for (unsigned b : bytes) sum += b;
        if ((sum & 0xFF) != 0) return fail(i, "неверная контрольная сумма.");
        const unsigned address = bytes[1] * 256 + bytes[2];
        const unsigned type = bytes[3];

        switch (type) {
        case Data: {
            if (shortRecord != std::string::npos)
                return fail(shortRecord, "запись данных должна содержать 16 байтов, а содержит " +
                                             std::to_string(shortCount) +
                                             ": короче может быть только последняя запись данных.");
            if (count == 0 || count > RecordBytes)
                return fail(i, "запись данных должна содержать от 1 до 16 байтов, а содержит " + std::to_string(count) + ".");
            if (result.DataRecords.size() == MaxDataRecords) return fail(i, "данные выходят за пределы 64 КБ.");
            const unsigned expected = static_cast<unsigned>(result.DataRecords.size()) * RecordBytes;
            if (address != expected)
                return fail(i, "запись данных по адресу " + hex(address, 4) + ", а ожидался адрес " + hex(expected, 4) +
                                   ": записи данных должны идти подряд по 16 байтов с адреса 0000.");
            result.DataRecords.push_back(line);
            if (count < RecordBytes) {
                shortRecord = i;
                shortCount = count;
            }
            break;
        }
        case EndOfFile:
            if (count != 0) return fail(i, "запись конца файла не должна содержать данных.");
            ended = true;
            break;
        case SegmentAddress:
        case LinearAddress:
            if (count != 2) return fail(i, "запись расширенного адреса должна содержать 2 байта.");
            if (bytes[4] != 0 || bytes[5] != 0)
                return fail(i, "расширенный адрес " + hex(bytes[4] * 256 + bytes[5], 4) +
                                   " не поддерживается: прошивка должна лежать в первых 64 КБ.");
            break;
        case SegmentStart:
        case LinearStart:
            if (count != 4) return fail(i, "запись начального адреса должна содержать 4 байта.");
            break;
        default:
            return fail(i, "неизвестный тип записи " + hex(type, 2) + ".");
        }
    }
    if (result.DataRecords.empty()) {
        result.Fault = "В прошивке нет ни одной записи данных.";
        result.FaultLine = 0;
    }
    return result;
}
