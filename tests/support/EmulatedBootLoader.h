#pragma once

#include "support/DeviceReply.h"
#include "support/EmulatorState.h"

// The boot loader of a panel or module: erase, line groups written by record number, and the
// end of a flash (see BootState).
class EmulatedBootLoader {
public:
    // Whether a working device given this command switches into its boot loader: "BL" on
    // either device, "BE" (erase and stay in the loader) on the module.
    static bool Enters(const std::string& command, bool module);
    // Serves a command while the loader runs. versionText is the device's working version,
    // replaced by BootState::firmwareVersion when a flash completes.
    static DeviceReply Handle(const std::string& command, BootState& boot, bool module,
                              std::string& versionText);

private:
    static DeviceReply WriteGroup(const std::string& command, BootState& boot,
                                  std::string& versionText);
    static DeviceReply CloseModuleFlash(const std::string& sums, BootState& boot,
                                        std::string& versionText);
    static void Erase(BootState& boot, bool byModuleCommand);
    static void Complete(BootState& boot, std::string& versionText);
    // Exclusive or of the data bytes, read as pairs of hex digits (a last single digit counts
    // as one byte); -1 when the text holds a non-hex character or is empty.
    static int CheckByte(const std::string& data);
};
