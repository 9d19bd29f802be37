#pragma once

#include <chrono>
#include <string>

class DeviceEmulator;
class QString;

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Settings away from the factory values, each of which a healthy read and write carry unchanged,
// on the emulated panel (answering `panelVersion`) and module. A panel before 0.38 keeps one
// partition on the EXIT button and, having no code count, has every code slot written: its unused
// slots hold the filler a write gives them.
void PlantSettings(DeviceEmulator& device, const std::string& panelVersion = "VER Torvix 000.039");

// How many answers the program took, as the log pane `logText` shows them, that the device gave
// to another request than the one they were taken for. Answers the device gives alike to several
// requests (a write's "OK") cannot be told apart and do not count.
int AnswersTakenByAnother(const QString& logText, const DeviceEmulator& device);
