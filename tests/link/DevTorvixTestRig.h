#pragma once

// A TDevTorvix talking through a real pseudo-terminal to the device emulator, with the port
// worker's log lines recorded.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/ComPortWorker.h"
#include "link/DevTorvix.h"
#include "link/LogWriter.h"
#include "support/DeviceEmulator.h"

#include <gtest/gtest.h>

class RecordingLog : public TLogWriter {
public:
    void Write(const std::string& text) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct DevTorvixRig {
    explicit DevTorvixRig(DeviceEmulator::Kind kind = DeviceEmulator::Kind::Panel, int address = 1,
                          const std::string& panelKey = "9471", const std::string& moduleKey = "9471")
        : emu(kind, kind == DeviceEmulator::Kind::Module ? 1 : address,
              kind == DeviceEmulator::Kind::Module ? address : 0x0A, panelKey, moduleKey) {
        emu.Start();
        worker = std::make_unique<TComPortWorker>(emu.SlavePath(), 1, &log);
        worker->ReopenPort();
        dev = std::make_unique<TDevTorvix>(address, worker.get());
    }

    // Frames the emulator received, as "+0001v".
    std::vector<std::string> Frames() const { return emu.ReceivedFrames(); }

    DeviceEmulator emu;
    RecordingLog log;
    std::unique_ptr<TComPortWorker> worker;
    std::unique_ptr<TDevTorvix> dev;
};

constexpr int kPanel = 0x0001;
constexpr int kModule = 0x000A;

// Reads the zones into records holding a marker, for answers that must give no zones: the
// records stay as they were.
inline bool ReadZonesThatMustGiveNone(TDevTorvix& d) {
    TZones zones;
    zones[0].Code = "keep";
    const TZones before = zones;
    const bool ok = d.ReadZones(zones);
    EXPECT_EQ(zones, before);
    return ok;
}
