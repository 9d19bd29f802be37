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

// An image the whole-image check refuses, as record lines (no version line), and the index of
// the line at fault among them (-1: the image as a whole, no single line).
struct BadImage {
    const char* name;
    std::vector<std::string> lines;
    int faultIndex;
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
    auto add = [&](const char* name, int index, const std::function<void(std::vector<std::string>&)>& spoil) {
        std::vector<std::string> lines = good();
        spoil(lines);
        lines.push_back(EndOfFile());
        images.push_back({name, lines, index});
    };
    add("NonHexCharacter", 2, [](auto& l) { l[2][15] = 'G'; });
    add("TruncatedLine", 3, [](auto& l) { l[3].resize(l[3].size() - 7); });
    add("EightByteRecord", 4, [](auto& l) { l[4] = Record(0x40, Bytes(8, 4)); });
    add("BadChecksum", 1, [](auto& l) { l[1].back() = l[1].back() == '0' ? '1' : '0'; });
    add("AddressGap", 5, [](auto& l) { l[5] = Record(0x60, Bytes(16, 5)); });
    images.push_back({"NoDataRecords", {EndOfFile()}, -1});
    return images;
}

}  // namespace hexrec
