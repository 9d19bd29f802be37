#pragma once

// Devices set up as an installer leaves them, pages that show another device's values, and the
// checks of a round trip: for the tests that read a device and write it back through the real
// main window.

#include "PanelPagesDriver.h"

#include "guisupport/MainWindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace panelpages {

// A panel set up as an installer leaves one: every setting away from what the pages' defaults
// show, in the panel's own encodings: unused code slots hold the filler "0001" and "no delay" is
// a delay of 1, as a write gives them; a panel before 0.38 puts one partition on the EXIT button.
inline void CustomPanel(PanelState& s, const std::string& version, bool oneExitPartition) {
    s.versionText = version;
    s.outputsControl = 1;
    s.outputsState = 2;
    s.restartEvent = true;
    s.alarmButtons = 2;
    s.sirenOnPanic = true;
    s.keypadLockMinutes = 7;
    s.autotestHours = 5;
    s.thresholds = {{{40, 250, 480, 760, 950}, {90, 310, 520, 690, 870}, {120, 333, 555, 777, 999}}};
    s.loopResistors = "0A141E05100F2814C8FF";
    s.codesCount = 3;
    s.codes = {"1234010", "5678031", "2468200", "0001000", "0001000",
               "0001000", "0001000", "0001000", "0001000", "0001000"};
    s.programmingCode = "4321";
    s.partitions = {"111010014", "110100028", "011000001", "01000001E", "111100005", "01000003C"};
    s.sirenDuration = 90;
    s.eventLimit = 30;
    s.sirenOffOnCancel = true;
    s.exitButtonMask = oneExitPartition ? 0x04 : 0x15;
    s.zones = {"01113001", "01213005", "00313014", "01413001", "01513001", "01613001"};
}

inline void CustomModule(ModuleState& s) {
    s.speedItem = 0;
    s.restartEvent = true;
    s.networkCount = 2;
    s.networkNumbers[0] = 0x0001;
    s.networkNumbers[1] = 0x0B2C;
    s.linkLossCode = "3130";
}

// Sets the rig's device up as an installer leaves it: the module, or a panel of firmware 1.2.
inline void PlantCustomDevice(TMainWindowRig& rig) {
    if (rig.Emulator().GetKind() == DeviceEmulator::Kind::Module)
        rig.Emulator().UpdateModule(CustomModule);
    else
        rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 001.002", false); });
}

template <typename T>
inline void Set(TformMain& w, const char* page, const char* control, const std::function<void(T*)>& set) {
    TformIncl* p = w.PageByName(QString::fromUtf8(page));
    if (auto* c = qobject_cast<T*>(p->FindControl(QString::fromUtf8(control)))) set(c);
}

// Before the read the pages show what another device had, far from this one's settings.
inline void ShowAnotherDevice(TformMain& w) {
    w.N2Click();  // the defaults of every page
    auto check = [&](const char* page, const char* name, bool on) {
        Set<QCheckBox>(w, page, name, [on](QCheckBox* c) { c->setChecked(on); });
    };
    auto text = [&](const char* page, const char* name, const char* value) {
        Set<QLineEdit>(w, page, name, [value](QLineEdit* e) { e->setText(QString::fromUtf8(value)); });
    };
    check("formCommon", "cbRstEv", false);
    check("formCommon", "cbSyr", false);
    text("formCommon", "meMasterKey", "9563");
    check("formPartitions", "cbWithoutLimit", true);
    text("formPartitions", "meCA", "005");
    text("formPartitions", "etSyr", "200");
    check("formPartitions", "cbSyr1", false);
    for (int p = 1; p <= 6; ++p) check("formPartitions", N("CheckBox", p).toUtf8().constData(), p % 2 == 0);
    text("formCodes", "meMCode", "9563");
    text("formCodes", "etCode1", "7777");
    check("formCodes", "cbRazd11", true);
    text("formKbds", "etKBSNum", "0");
}

// Thresholds may come back one code apart (a code goes out as the resistance the page shows);
// everything else exactly.
inline std::vector<std::string> Changed(PanelState before, PanelState after) {
    for (std::size_t n = 0; n < 3; ++n)
        for (std::size_t i = 0; i < 5; ++i)
            if (std::abs(before.thresholds[n][i] - after.thresholds[n][i]) <= 1) after.thresholds[n][i] = before.thresholds[n][i];
    return ChangedSettings(before, after);
}

// What every value control of the named pages shows, by "page/control".
inline QHash<QString, QVariant> Shown(TformMain& w, const QStringList& pages) {
    QHash<QString, QVariant> shown;
    for (const QString& name : pages)
        for (QWidget* control : w.PageByName(name)->Controls())
            shown.insert(name + u'/' + control->objectName(), TformIncl::ShownValue(control));
    return shown;
}

inline void ExpectSameShown(const QHash<QString, QVariant>& before, const QHash<QString, QVariant>& after) {
    ASSERT_EQ(before.size(), after.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toString().toStdString(), it.value().toString().toStdString()) << it.key().toStdString();
}

// Waits until the device has received `command`.
inline bool WaitForCommand(DeviceEmulator& emu, const std::string& command) {
    return WaitUntil([&] {
        const auto commands = emu.Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }, 30s);
}

inline bool LogHolds(TMainWindowRig& rig, const std::string& line) {
    for (const QString& l : rig.LogLines())
        if (l.endsWith(QString::fromStdString(line))) return true;
    return false;
}

// The number a count line of the log pane ends with ("... Не прочитано значений: 12"); -1 when
// no such line stands.
inline int CountIn(TMainWindowRig& rig, const QString& start) {
    int count = -1;
    for (const QString& line : rig.LogLines())
        if (const auto at = line.indexOf(start); at >= 0) count = line.mid(at + start.size()).trimmed().toInt();
    return count;
}

// The values the log pane names as not read: "page: value". The master key has a line of its
// own.
inline QStringList NamedNotRead(TMainWindowRig& rig) {
    QStringList named;
    const QString mark = QStringLiteral("Не прочитано (страница «");
    for (const QString& line : rig.LogLines()) {
        if (const auto at = line.indexOf(mark); at >= 0)
            named << line.mid(at + mark.size()).replace(QStringLiteral("»): "), QStringLiteral(": "));
        else if (line.endsWith(QStringLiteral("Мастер-ключ не прочитан, поле оставлено без изменений")))
            named << QStringLiteral("Общие: мастер-ключ");
    }
    return named;
}

}  // namespace panelpages
