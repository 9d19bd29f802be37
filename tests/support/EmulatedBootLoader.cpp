/*
 * Runs the boot loader of the emulated devices on a BootState the caller owns. Handle dispatches
 * each command while the loader is active, and WriteGroup stores hex line groups checked by their
 * exclusive-or byte. A flash ends through Complete, either at record 0 after a plain erase or at
 * the module's closing sums after a module erase. A completed flash replaces the caller's version
 * text.
 */
#include "support/EmulatedBootLoader.h"

#include "support/EmulatorText.h"

#include <array>

bool EmulatedBootLoader::Enters(const std::string& command, bool module) {
    return command == "BL" || (module && command == "BE");
}

DeviceReply EmulatedBootLoader::Handle(const std::string& command, BootState& boot, bool module,
                                       std::string& versionText) {
    // A repeated "BL" while the loader already runs keeps the erase state, so groups written after
    // an erase survive it.
    if (command == "BL") {
        if (!boot.active) {
            boot.active = true;
            boot.erased = false;
        }
        return DeviceReply::Text("BootLdr");
    }
    if (command == "v") return DeviceReply::Text(boot.versionText);
    // Login, mode, save, quit and restart frames are acknowledged without changing any loader
    // state.
    if (emu::StartsWith(command, "id=") || command == "m=0" || command == "m=1" ||
        command == "sp" || command == "qt" || command == "rb")
        return DeviceReply::Ok();
    if (command == "EE") {
        Erase(boot, false);
        return DeviceReply::Ok();
    }
    if (command == "BE" && module) {
        boot.active = true;
        Erase(boot, true);
        return DeviceReply::Ok();
    }
    // "EE" followed by eight hex digits carries the module's four closing sums, two digits each.
    if (command.size() == 10 && emu::StartsWith(command, "EE") && emu::AllHex(command.substr(2)))
        return CloseModuleFlash(command.substr(2), boot, versionText);
    if (emu::StartsWith(command, "W")) return WriteGroup(command, boot, versionText);
    return DeviceReply::Refuse();
}

void EmulatedBootLoader::Erase(BootState& boot, bool byModuleCommand) {
    boot.erased = true;
    boot.moduleErase = byModuleCommand;
    ++boot.eraseCount;
    boot.groups.clear();
    boot.writeOrder.clear();
    boot.closingCheck.clear();
    boot.completed = false;
}

void EmulatedBootLoader::Complete(BootState& boot, std::string& versionText) {
    boot.completed = true;
    boot.active = false;
    boot.erased = false;
    if (!boot.firmwareVersion.empty()) versionText = boot.firmwareVersion;
}

// Example: "0A0B" gives 0x0A ^ 0x0B = 0x01; in "0A0" the last digit is read alone as 0x0.
int EmulatedBootLoader::CheckByte(const std::string& data) {
    if (data.empty() || !emu::AllHex(data)) return -1;
    int check = 0;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        long byte = 0;
        emu::ParseHex(data.substr(i, 2), byte);
        check ^= static_cast<int>(byte);
    }
    return check;
}

// "W" + HEX4 record number + ":" + data + ":" + HEX2 check byte. The answer echoes the last
// three record-number digits at characters 6 to 8.
DeviceReply EmulatedBootLoader::WriteGroup(const std::string& command, BootState& boot,
                                           std::string& versionText) {
    const auto refuse = DeviceReply::Rec("ERR ", false);
    long record = 0;
    long check = 0;
    const auto second = command.find(':', 6);
    // Example "W0001:0A0B:01": the second colon is at 10 and the length is 13 = 10 + 3. The data
    // "0A0B" gives check 0x01, so group 1 is stored and "001" is echoed. The size test runs before
    // character 5 is read.
    if (command.size() < 9 || command[5] != ':' || second == std::string::npos ||
        !emu::ParseHex(command.substr(1, 4), record) ||
        command.size() != second + 3 || !emu::ParseHex(command.substr(second + 1), check))
        return refuse;
    const std::string data = command.substr(6, second - 6);
    // An empty data field yields -1, which no parsed check byte equals, so it is refused like a
    // wrong check or a write without erase.
    if (!boot.erased || CheckByte(data) != check) return refuse;
    boot.groups[static_cast<int>(record)] = data;
    boot.writeOrder.push_back(static_cast<int>(record));
    // Record 0 ends a panel-style flash; after a module erase only the closing sums end it.
    if (record == 0 && !boot.moduleErase) Complete(boot, versionText);
    return DeviceReply::Rec(command.substr(2, 3), false);
}

// The module's closing check: four sums, each the exclusive or of the check bytes of two
// consecutive groups (groups 1-2, 3-4, 5-6, 7-8, then again from sum 1), in write order.
DeviceReply EmulatedBootLoader::CloseModuleFlash(const std::string& sums, BootState& boot,
                                                 std::string& versionText) {
    if (!boot.moduleErase || boot.writeOrder.empty()) return DeviceReply::Refuse();
    std::array<int, 4> expected{};
    int group = 0;
    int previous = -1;
    for (int record : boot.writeOrder) {
        // Example: the write order 1,1,2,3 counts three groups; the ninth and tenth groups fold
        // into the first sum again through (group % 8) / 2.
        if (record == previous) continue;  // a repeated attempt of the same group
        previous = record;
        expected[static_cast<std::size_t>((group % 8) / 2)] ^= CheckByte(boot.groups[record]);
        ++group;
    }
    std::string text;
    for (int s : expected) text += emu::Hex(s, 2);
    if (text != sums) return DeviceReply::Refuse();
    boot.closingCheck = sums;
    Complete(boot, versionText);
    return DeviceReply::Ok();
}
