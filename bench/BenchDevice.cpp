#include "BenchDevice.h"

#include "guisupport/LoggedTries.h"
#include "support/DeviceEmulator.h"

#include <utility>
#include <vector>

namespace {

// The answer's part up to and including its first terminator "OK" (any letter case), without
// line ends; empty when it holds none.
std::string AnswerCore(std::string text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto ok = upper.find("OK");
    if (ok == std::string::npos) return {};
    text.erase(ok + 2);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

}  // namespace

void PlantSettings(DeviceEmulator& device, const std::string& panelVersion) {
    const bool beforeCodeCount = panelVersion < "VER Torvix 000.038";
    device.UpdatePanel([&](PanelState& s) {
        s.versionText = panelVersion;
        s.programmingCode = "9563";
        s.codesCount = 3;
        const std::string unused = beforeCodeCount ? "0001000" : "0000000";
        s.codes = {"1234030", "5678011", "2468201", unused, unused, unused, unused, unused, unused, unused};
        s.sirenDuration = 90;
        s.eventLimit = 20;
        s.exitButtonMask = beforeCodeCount ? 0x04 : 0x05;
        s.sirenOffOnCancel = true;
        // Thresholds that survive their resistance texts, the quick-arm-1 column hidden by
        // default (written as on), zone delays other than 0 (written back as 1).
        s.thresholds = {{{100, 300, 500, 699, 899}, {120, 340, 559, 699, 951}, {0, 250, 499, 801, 1023}}};
        s.partitions = {"01100005A", "01010000F", "11000001E", "010000001", "01000001E", "01000001E"};
        s.zones = {"01113001", "00215005", "01313014", "01413001", "01513001", "01613001"};
        s.loopResistors = "080508050A05030303FF";
        s.outputsControl = 1;
        s.outputsState = 2;
        s.restartEvent = true;
        s.alarmButtons = 2;
        s.autotestHours = 5;
        s.sirenOnPanic = true;
        s.keypadLockMinutes = 10;
    });
    device.UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0001;
        s.networkNumbers[1] = 0x0B2C;
        s.networkNumbers[2] = 0x00FE;
        s.restartEvent = true;
        s.speedItem = 1;
    });
}

// The answers the program took (a log pane's "@com->: " line holding the terminator) that the
// device gave to another request than the one logged before it ("#com<-: "). Answers the
// device gives alike to several requests (a write's "OK") cannot be told apart and pass.
int AnswersTakenByAnother(const QString& logText, const DeviceEmulator& device) {
    std::vector<std::pair<std::string, std::string>> given;  // request frame, answer core
    for (const auto& f : device.Frames())
        if (f.dir == DeviceEmulator::FrameRecord::Dir::Out) given.emplace_back(f.request, AnswerCore(f.bytes));
    int taken = 0;
    for (const TLoggedTry& t : LoggedTries(logText)) {
        const std::string core = AnswerCore(t.answer);
        if (core.empty() || t.request.find('*') != std::string::npos) continue;  // no answer, or the key hidden
        bool own = false;
        bool other = false;
        for (const auto& [frame, answer] : given) {
            if (answer != core) continue;
            (frame == t.request ? own : other) = true;
        }
        if (other && !own) ++taken;
    }
    return taken;
}
