#pragma once

#include <string>

// What an emulated device answers to one frame, before the line's faults shape the bytes.
struct DeviceReply {
    enum class Type {
        None,      // no answer at all
        Ok,        // "+AAAA:OK\r\n"
        Value,     // "+AAAA:" + text + "OK\r\n"
        Refuse,    // "+AAAA:ERR\r\n"
        Record,    // "+AAAA" + text + "OK\r\n" (the text starts at character 6)
    };
    Type type = Type::None;
    std::string text;
    bool numeric = false;  // the text is a value the NonHex and ShortRecords faults may spoil

    static DeviceReply Ok() { return {Type::Ok, {}, false}; }
    static DeviceReply Refuse() { return {Type::Refuse, {}, false}; }
    static DeviceReply Text(std::string t) { return {Type::Value, std::move(t), false}; }
    static DeviceReply Number(std::string t) { return {Type::Value, std::move(t), true}; }
    static DeviceReply Rec(std::string t, bool numericValue) {
        return {Type::Record, std::move(t), numericValue};
    }
};
