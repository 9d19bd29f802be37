#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Intel HEX material for the firmware-update tests.
namespace hexrec {

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        text += buf;
    }
    return text;
}

// One record line ":" + count + address + type + data + checksum.
inline std::string Record(int address, const std::vector<uint8_t>& data, int type = 0) {
    std::vector<uint8_t> all{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(type)};
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : all) sum += b;
    all.push_back(static_cast<uint8_t>(-static_cast<int>(sum) & 0xFF));
    return ":" + Hex(all);
}

inline std::string EndOfFile() { return ":00000001FF"; }

// `count` bytes that differ from row to row, so misplaced data shows.
inline std::vector<uint8_t> Bytes(int count, int seed) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>((seed * 37 + i * 11 + 5 + seed * i * 3) & 0xFF));
    return bytes;
}

inline uint8_t Xor(const std::vector<uint8_t>& bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

// Rows of 16 bytes from address 0; row r (from 0) made with seed r.
inline std::vector<std::vector<uint8_t>> Rows(int count) {
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < count; ++r) rows.push_back(Bytes(16, r));
    return rows;
}

using ByteRows = std::vector<std::vector<uint8_t>>;

// Rows from..to (to excluded), as far as there are rows.
inline ByteRows Slice(const ByteRows& rows, std::size_t from, std::size_t to) {
    return {rows.begin() + static_cast<long>(std::min(from, rows.size())),
            rows.begin() + static_cast<long>(std::min(to, rows.size()))};
}

inline std::vector<uint8_t> Flat(const ByteRows& rows) {
    std::vector<uint8_t> bytes;
    for (const auto& row : rows) bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

// The line group command as the boot loader expects it, built here on its own.
inline std::string Group(int record, const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> data;
    for (const auto& row : rows) data.insert(data.end(), row.begin(), row.end());
    char head[8];
    std::snprintf(head, sizeof head, "W%04X:", record);
    char check[4];
    std::snprintf(check, sizeof check, ":%02X", Xor(data));
    return head + Hex(data) + check;
}

}  // namespace hexrec

namespace hexrec {

// An image the offered update's whole-image check refuses, as record lines (no version line),
// and the index of the line at fault among them (-1: the image as a whole, no single line).
// `viewerPlaces`: the HEX viewer places every byte of it by its address, so the engineering flash
// takes it as the viewer shows it.
struct BadImage {
    const char* name;
    std::vector<std::string> lines;
    int faultIndex;
    bool viewerPlaces = false;
};

inline void PrintTo(const BadImage& image, std::ostream* os) { *os << image.name; }

// Six good rows with one fault each, as a review met them in flashed files.
inline std::vector<BadImage> BadImages() {
    auto good = [] {
        std::vector<std::string> lines;
        for (int r = 0; r < 6; ++r) lines.push_back(Record(r * 16, Bytes(16, r)));
        return lines;
    };
    std::vector<BadImage> images;
    auto add = [&](const char* name, int index, const std::function<void(std::vector<std::string>&)>& spoil,
                   bool viewerPlaces = false) {
        std::vector<std::string> lines = good();
        spoil(lines);
        lines.push_back(EndOfFile());
        images.push_back({name, lines, index, viewerPlaces});
    };
    add("NonHexCharacter", 2, [](auto& l) { l[2][15] = 'G'; });
    add("TruncatedLine", 3, [](auto& l) { l[3].resize(l[3].size() - 7); });
    add("BadChecksum", 1, [](auto& l) { l[1].back() = l[1].back() == '0' ? '1' : '0'; });
    add("AddressGap", 5, [](auto& l) { l[5] = Record(0x60, Bytes(16, 5)); });
    add("UnknownRecordType", 3, [](auto& l) { l.insert(l.begin() + 3, Record(0, {0x01}, 6)); });
    // An extended linear address of 0001: the rows after it lie beyond the first 64 KB.
    add("DataBeyond64KB", 6, [](auto& l) {
        l.push_back(Record(0, {0x00, 0x01}, 4));
        l.push_back(Record(0, Bytes(16, 6)));
    });
    // Records the boot loader of the offered update cannot number, which the viewer places.
    add("EightByteRecord", 4, [](auto& l) { l[4] = Record(0x40, Bytes(8, 4)); }, true);
    add("FirstRecordAt0010", 0, [](auto& l) { l.erase(l.begin()); }, true);
    add("FourBytesAtOffset8", 2, [](auto& l) { l[2] = Record(0x28, {0xAA, 0xBB, 0xCC, 0xDD}); }, true);
    images.push_back({"NoDataRecords", {EndOfFile()}, -1});
    return images;
}

// The images of BadImages() whose `viewerPlaces` is `places`.
inline std::vector<BadImage> BadImages(bool places) {
    std::vector<BadImage> images;
    for (const BadImage& image : BadImages())
        if (image.viewerPlaces == places) images.push_back(image);
    return images;
}

// The bytes of the data records placed by their addresses, 16 to a row, from address 0 to the
// end of the last row that holds one; 0xFF where no record gives a byte.
inline ByteRows Placed(const std::vector<std::string>& lines) {
    auto byteAt = [](const std::string& line, std::size_t k) {
        return static_cast<uint8_t>(std::stoi(line.substr(1 + 2 * k, 2), nullptr, 16));
    };
    std::vector<uint8_t> flash;
    for (const std::string& line : lines) {
        if (byteAt(line, 3) != 0) continue;  // data records only
        const std::size_t count = byteAt(line, 0);
        const std::size_t address = byteAt(line, 1) * 256u + byteAt(line, 2);
        if (flash.size() < (address + count + 15) / 16 * 16) flash.resize((address + count + 15) / 16 * 16, 0xFF);
        for (std::size_t k = 0; k < count; ++k) flash[address + k] = byteAt(line, 4 + k);
    }
    ByteRows rows;
    for (std::size_t r = 0; r < flash.size(); r += 16) rows.emplace_back(flash.begin() + static_cast<long>(r), flash.begin() + static_cast<long>(r + 16));
    return rows;
}

}  // namespace hexrec
