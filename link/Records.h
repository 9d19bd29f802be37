#pragma once

#include <array>
#include <cstdint>
#include <string>

// The records in which the device's codes, zones, partitions and outputs travel.
// Arrays are indexed from 0 here; element i holds the device's item i + 1.

struct TCode {
    std::string Code;                    // four decimal digits
    std::array<bool, 6> Partitions{};    // [j]: the code works on partition j + 1
    bool Duress = false;
    bool operator==(const TCode&) const = default;
};
using TCodes = std::array<TCode, 10>;

struct TZone {
    uint8_t State = 0;       // 0 normal, 1 violated, 2 fault
    uint8_t Norm = 0;        // 0 open, 1 closed
    uint8_t Partition = 1;   // 1..6
    std::string Code;        // three-character Contact ID event code
    uint8_t Delay = 0;       // seconds
    bool operator==(const TZone&) const = default;
};
using TZones = std::array<TZone, 6>;

struct TPartition {
    uint8_t State = 0;       // 0 disarmed, 1 armed, 2 had an alarm
    bool Quick1 = false;
    bool Quick2 = false;
    bool Empty = false;
    bool Siren = false;
    bool Hours24 = false;
    bool Fire = false;
    uint8_t ExitDelay = 0;   // seconds
    bool operator==(const TPartition&) const = default;
};
using TPartitions = std::array<TPartition, 6>;

struct TOutputs {
    uint8_t Control = 0;     // 0 automatic, 1 by AT commands
    uint8_t State = 0;       // 0 both off, 1 first on, 2 second on, 3 both on
    bool operator==(const TOutputs&) const = default;
};
