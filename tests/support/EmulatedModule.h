#pragma once

#include "support/DeviceReply.h"
#include "support/EmulatorState.h"

// The RS-485 interface module's working-firmware command set: general settings, the list of
// network numbers, the link-loss code, pass-through and the event history. Login and the boot
// loader are handled by the caller.
class EmulatedModule {
public:
    static DeviceReply Handle(const std::string& command, ModuleState& state);

private:
    static DeviceReply Read(const std::string& name, ModuleState& state);
    static DeviceReply Write(const std::string& name, const std::string& arg, ModuleState& state);
};
