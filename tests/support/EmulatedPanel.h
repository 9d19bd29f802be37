#pragma once

#include "support/DeviceReply.h"
#include "support/EmulatorState.h"

// The Torvix panel's working-firmware command set: reads return the state, writes change it.
// Login and the boot loader are handled by the caller.
class EmulatedPanel {
public:
    static DeviceReply Handle(const std::string& command, PanelState& state);

private:
    static DeviceReply Read(const std::string& name, PanelState& state);
    static DeviceReply Write(const std::string& name, const std::string& arg, PanelState& state);
};
