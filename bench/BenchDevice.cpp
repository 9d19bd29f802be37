#include "BenchDevice.h"

#include "support/DeviceEmulator.h"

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
