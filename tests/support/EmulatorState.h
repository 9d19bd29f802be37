#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The state an emulated device keeps: what its reads return and its writes change.
// Records travel in the device's own wire encoding (codes, partitions, zones, loop resistors,
// history records), so a test can both compare what the tool wrote and plant malformed data.

// The boot loader of one device: entered by "BL" (panel) or "BE" (module), or set active
// by a test. It keeps the groups of records written since the last erase.
struct BootState {
    bool active = false;                           // the device answers from its boot loader
    std::string versionText = "VER BootLdr 001.000";  // version answer while active
    std::string firmwareVersion;                   // version text the device reports after a
                                                   // completed flash; empty keeps the old one
    bool erased = false;                           // an erase ran since entering the loader
    bool moduleErase = false;                      // erased by "BE": the flash ends with the
                                                   // closing "EE" and its check sums
    int eraseCount = 0;                            // "EE"/"BE" erases run
    bool completed = false;                        // a flash ran to its end (see below)
    // Record number (hex digits of the "W" command, as a number) -> the data characters of the
    // group as sent (two per byte). Written groups since the last erase.
    std::map<int, std::string> groups;
    std::vector<int> writeOrder;                   // record numbers in the order written
    std::string closingCheck;                      // the 8 hex digits of a module's closing "EE"

    // The flash contents built from the groups: byte k of record r stands at r * 16 + k;
    // bytes never written read 0xFF. Empty when nothing was written.
    std::vector<std::uint8_t> Image() const;
};
// A panel's flash ends (boot loader left, firmwareVersion taken over) when the group with
// record number 0 is written after an erase: the tool writes that group last. A module's ends
// when its closing "EE" carries the four check sums that match the groups written.

struct PanelState {
    int objectNumber = 1;                          // the address the panel answers at
    std::string versionText = "VER Torvix 000.038";
    std::string masterKey = "9471";                // login key; "FMR"/"FMW=" read and write it
    bool loggedIn = false;                         // a correct "id=" was seen (cleared by "qt")
    bool grandMode = false;                        // "m=1" seen, "m=0" clears it
    int restarts = 0;                              // "rb" frames served
    int lampTests = 0;                             // "T" frames served

    int outputsControl = 0;                        // "e": 0 automatic, 1 by AT commands
    int outputsState = 0;                          // "e": 0..3
    bool restartEvent = false;                     // "r"
    int speedItem = 0;                             // "b": 0 = 19200, 1 = 115200
    int alarmButtons = 0;                          // "c": 0, 1 or 2
    bool sirenOnPanic = false;                     // "yt"
    int keypadLockMinutes = 0;                     // "bk": 0 = off, else minutes (5..15)
    int autotestHours = 0;                         // "AA"

    // "t0".."t2": five ADC thresholds per loop, loop 1 first.
    std::array<std::array<int, 5>, 3> thresholds{{{100, 300, 500, 700, 900},
                                                   {100, 300, 500, 700, 900},
                                                   {100, 300, 500, 700, 900}}};
    std::string loopResistors = "030303030303030303FF";  // "M": 20 characters
    std::array<int, 3> levels{512, 512, 512};      // "a": live ADC levels of loops 1..3

    int codesCount = 1;                            // "k": number of user codes in use
    // "k1".."kA": seven characters each, four digits, HEX2 partition mask, duress flag.
    std::array<std::string, 10> codes{"1234010", "0000000", "0000000", "0000000", "0000000",
                                      "0000000", "0000000", "0000000", "0000000", "0000000"};
    std::string programmingCode = "1111";          // "kB": four digits

    // "p": nine characters each: state digit, six flags, HEX2 exit delay.
    std::array<std::string, 6> partitions{"00000001E", "00000001E", "00000001E",
                                          "00000001E", "00000001E", "00000001E"};
    int sirenDuration = 60;                        // "y": seconds, 255 = until disarmed
    int eventLimit = 0;                            // "CA": 0 = no limit
    bool sirenOffOnCancel = false;                 // "yc"
    int exitButtonMask = 0;                        // "x": bit j-1 = partition j

    // "z": eight characters each: state, normal state, partition, 3-char code, HEX2 delay.
    std::array<std::string, 6> zones{"01113000", "01113000", "01213000",
                                     "01213000", "01313000", "01313000"};

    BootState boot;
};

struct ModuleState {
    int objectNumber = 0x0A;                       // the module's own bus number (its address)
    std::string versionText = "VER RS485 100.005";
    std::string masterKey = "9471";
    bool loggedIn = false;
    bool passThrough = false;                      // "M=1" on, "M=0" (or "qt") off
    int restarts = 0;                              // "rb" frames served

    int speedItem = 0;                             // "b"
    bool restartEvent = false;                     // "r"

    int networkCount = 0;                          // "k": connected panels
    std::vector<int> networkNumbers = std::vector<int>(256, 0);  // "K" + HEX2(index)
    std::string linkLossCode = "1355";             // "AF": qualifier + 3-char event code

    // History: 65536 slots addressed by a 16-bit number; "FP" reads the pointer (the slot the
    // next event goes to), "fer" + HEX4(n) reads slot n, "FH" erases every slot and sets the
    // pointer to 0. Slots not in the map read as the erased record (EmptyHistoryRecord).
    std::uint16_t historyPointer = 0;
    std::map<std::uint16_t, std::string> history;  // slot -> 36-character record

    BootState boot;
};

// The 36-character record of an erased slot: all fields 'F'.
std::string EmptyHistoryRecord();
// A history record: date "DD/MM/YY", blank, time "hh:mm:ss", blank, sent flag ('0' when the
// event has been passed on), blank, the 16-character Contact ID message.
std::string MakeHistoryRecord(const std::string& contactId, bool sent = true,
                              const std::string& date = "01/01/24",
                              const std::string& time = "00:00:00");
// A 16-character Contact ID message with message type 18 and a correct check character
// (upper case): account 4 hex digits, qualifier '1' alarm / '3' restore, event code 3 digits,
// partition 2 digits, zone or user 3 digits.
std::string MakeContactId(const std::string& account, char qualifier, const std::string& code,
                          const std::string& partition, const std::string& zone);

// The settings a write can change that differ between two states of a device, by name (its
// session state, history and boot loader left out); empty when the device kept every setting.
std::vector<std::string> ChangedSettings(const PanelState& before, const PanelState& after);
std::vector<std::string> ChangedSettings(const ModuleState& before, const ModuleState& after);
