#pragma once

#include <cstdint>
#include <cstdio>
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
