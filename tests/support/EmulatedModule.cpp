/*
 * Serves the module's working-firmware commands on a ModuleState the caller owns. Handle splits a
 * frame at its first '=' and sends bare names to Read and name/value pairs to Write. Each returns
 * a reply that refuses anything unrecognized or out of range.
 */
#include "support/EmulatedModule.h"

#include "support/EmulatorText.h"

DeviceReply EmulatedModule::Handle(const std::string& command, ModuleState& state) {
    const auto eq = command.find('=');
    if (eq == std::string::npos) return Read(command, state);
    return Write(command.substr(0, eq), command.substr(eq + 1), state);
}

DeviceReply EmulatedModule::Read(const std::string& name, ModuleState& s) {
    using emu::Hex;
    long v = 0;
    if (name == "v") return DeviceReply::Text(s.versionText);
    if (name == "sp") return DeviceReply::Ok();
    // Quitting and restarting both end login and pass-through, so frames for the panel need "M=1"
    // again.
    if (name == "qt") {
        s.loggedIn = false;
        s.passThrough = false;
        return DeviceReply::Ok();
    }
    if (name == "rb") {
        ++s.restarts;
        s.loggedIn = false;
        s.passThrough = false;
        return DeviceReply::Ok();
    }
    if (name == "b") return DeviceReply::Number(std::to_string(s.speedItem));
    if (name == "r") return DeviceReply::Number(s.restartEvent ? "1" : "0");
    if (name == "FMR") return DeviceReply::Number(s.masterKey);
    if (name == "k") return DeviceReply::Number(Hex(s.networkCount, 2));
    // Example "K05" reads list entry 5; an index past the list reads 0, so never-written entries
    // look empty.
    if (name.size() == 3 && name[0] == 'K' && emu::ParseHex(name.substr(1), v)) {
        const auto i = static_cast<std::size_t>(v);
        return DeviceReply::Number(Hex(i < s.networkNumbers.size() ? s.networkNumbers[i] : 0, 4));
    }
    if (name == "AF") return DeviceReply::Number(s.linkLossCode);
    if (name == "FP") return DeviceReply::Number("P" + Hex(s.historyPointer, 4));
    // Example "fer0012" looks up event 0x12; a slot with no stored event answers the empty record,
    // still marked numeric so record faults can spoil it.
    if (name.size() == 7 && emu::StartsWith(name, "fer") && emu::ParseHex(name.substr(3), v)) {
        const auto it = s.history.find(static_cast<std::uint16_t>(v));
        return DeviceReply::Rec(it == s.history.end() ? EmptyHistoryRecord() : it->second, true);
    }
    if (name == "FH") {
        s.history.clear();
        s.historyPointer = 0;
        return DeviceReply::Ok();
    }
    return DeviceReply::Refuse();
}

DeviceReply EmulatedModule::Write(const std::string& name, const std::string& arg, ModuleState& s) {
    long v = 0;
    const auto ok = DeviceReply::Ok();
    // The module accepts "m=0" and "m=1" so a tool's mode frames succeed, but keeps no state for
    // them.
    if (name == "m" && (arg == "0" || arg == "1")) return ok;  // no grand mode on the module
    if (name == "M" && (arg == "0" || arg == "1")) {
        s.passThrough = arg == "1";
        return ok;
    }
    if (name == "o" && emu::ParseHex(arg, v)) {
        s.objectNumber = static_cast<int>(v);
        return ok;
    }
    if (name == "b" && emu::ParseDec(arg, v) && v <= 1) {
        s.speedItem = static_cast<int>(v);
        return ok;
    }
    if (name == "r" && (arg == "0" || arg == "1")) {
        s.restartEvent = arg == "1";
        return ok;
    }
    if (name == "FMW" && arg.size() == 4 && emu::ParseDec(arg, v)) {
        s.masterKey = arg;
        return ok;
    }
    if (name == "k" && emu::ParseHex(arg, v) && v <= 0xFF) {
        s.networkCount = static_cast<int>(v);
        return ok;
    }
    long index = 0;
    // Example "K05=00A1" on a three-entry list grows it to six entries, zero-filling 3 and 4, then
    // stores 0xA1 at 5.
    if (name.size() == 3 && name[0] == 'K' && emu::ParseHex(name.substr(1), index) &&
        arg.size() == 4 && emu::ParseHex(arg, v)) {
        const auto i = static_cast<std::size_t>(index);
        if (i >= s.networkNumbers.size()) s.networkNumbers.resize(i + 1, 0);
        s.networkNumbers[i] = static_cast<int>(v);
        return ok;
    }
    // The link-loss code is stored as given; only its length of four characters is checked.
    if (name == "AF" && arg.size() == 4) {
        s.linkLossCode = arg;
        return ok;
    }
    return DeviceReply::Refuse();
}
