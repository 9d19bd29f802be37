// The general settings page: its own rules on a page of its own, and its reads and writes
// end to end through the real main window, offscreen, against the device emulator.
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "pages/FormCommon.h"
#include "ui/IniFile.h"
#include "ui/KeyProtection.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

// --- access to the page ------------------------------------------------------------------

template <typename T>
T* Ctl(TformIncl* page, const char* name)
{
    auto* control = qobject_cast<T*>(page->FindControl(QString::fromUtf8(name)));
    if (!control)
        throw std::runtime_error(std::string("no control ") + name);
    return control;
}

QLineEdit* Edit(TformIncl* p, const char* n) { return Ctl<QLineEdit>(p, n); }
QComboBox* Combo(TformIncl* p, const char* n) { return Ctl<QComboBox>(p, n); }
QCheckBox* Check(TformIncl* p, const char* n) { return Ctl<QCheckBox>(p, n); }
QRadioButton* Radio(TformIncl* p, const char* n) { return Ctl<QRadioButton>(p, n); }
QWidget* Widget(TformIncl* p, const char* n) { return Ctl<QWidget>(p, n); }

// Index of the checked button among `names`, -1 when none is checked.
int CheckedOf(TformIncl* page, std::initializer_list<const char*> names)
{
    int i = 0;
    for (const char* name : names) {
        if (Radio(page, name)->isChecked())
            return i;
        ++i;
    }
    return -1;
}

// The page's values in the device's terms.
struct TCommonView {
    std::string ObjN;
    int Speed = 0;
    bool Restart = false;
    bool AT = false;          // outputs driven by AT commands
    int Value = 0;            // output state 0..3, -1 none
    std::string Key;
    int Alarm = 0;            // 0 instant, 1 off, 2 hold, -1 none
    int H4 = 0;
    bool Siren = false;
    bool Lock = false;
    int LockItem = 0;
    bool operator==(const TCommonView&) const = default;
};

void PrintTo(const TCommonView& v, std::ostream* os)
{
    *os << "{obj " << v.ObjN << ", speed " << v.Speed << ", restart " << v.Restart << ", AT " << v.AT
        << ", value " << v.Value << ", key " << v.Key << ", alarm " << v.Alarm << ", h4 " << v.H4
        << ", siren " << v.Siren << ", lock " << v.Lock << "/" << v.LockItem << "}";
}

TCommonView ViewOf(TformIncl* p)
{
    TCommonView v;
    v.ObjN = Edit(p, "etObjN")->text().toStdString();
    v.Speed = Combo(p, "cbSpeed")->currentIndex();
    v.Restart = Check(p, "cbRstEv")->isChecked();
    v.AT = Radio(p, "rbAT")->isChecked();
    v.Value = CheckedOf(p, {"rbBothOff", "rbFOn", "rbSOn", "rbBothOn"});
    v.Key = Edit(p, "meMasterKey")->text().toStdString();
    v.Alarm = CheckedOf(p, {"rbAlarmBtnOn", "rbAlarmBtnOff", "rbAlarmBtnOn4"});
    v.H4 = Combo(p, "cbH4")->currentIndex();
    v.Siren = Check(p, "cbSyr")->isChecked();
    v.Lock = Check(p, "cbBK")->isChecked();
    v.LockItem = Combo(p, "cbBK3")->currentIndex();
    return v;
}

// Sets the page as a user would.
void SetView(TformIncl* p, const TCommonView& v)
{
    Edit(p, "etObjN")->setText(QString::fromStdString(v.ObjN));
    Combo(p, "cbSpeed")->setCurrentIndex(v.Speed);
    Check(p, "cbRstEv")->setChecked(v.Restart);
    Radio(p, v.AT ? "rbAT" : "rbAuto")->setChecked(true);
    const char* values[] = {"rbBothOff", "rbFOn", "rbSOn", "rbBothOn"};
    Radio(p, values[v.Value])->setChecked(true);
    Edit(p, "meMasterKey")->setText(QString::fromStdString(v.Key));
    const char* alarms[] = {"rbAlarmBtnOn", "rbAlarmBtnOff", "rbAlarmBtnOn4"};
    Radio(p, alarms[v.Alarm])->setChecked(true);
    Combo(p, "cbH4")->setCurrentIndex(v.H4);
    Check(p, "cbSyr")->setChecked(v.Siren);
    Check(p, "cbBK")->setChecked(v.Lock);
    Combo(p, "cbBK3")->setCurrentIndex(v.LockItem);
}

void TypeKeys(QWidget* edit, const QString& keys)
{
    for (const QChar c : keys) {
        const QChar upper = c.toUpper();
        int key = Qt::Key_unknown;
        if (upper >= u'A' && upper <= u'Z')
            key = Qt::Key_A + (upper.unicode() - u'A');
        else if (c >= u'0' && c <= u'9')
            key = Qt::Key_0 + (c.unicode() - u'0');
        else if (c == u'-')
            key = Qt::Key_Minus;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

// --- the page on its own -------------------------------------------------------------------

class FormCommonPage : public ::testing::Test, public WithQtApp {
protected:
    TempConfigHome configHome_;
    TformCommon page_;
    TformIncl* p = &page_;
};

struct RuleCase {
    const char* name;
    std::function<void(TformIncl*)> act;
    std::function<void(TformIncl*)> check;
};

TEST_F(FormCommonPage, RulesFollowEveryChange)
{
    const std::vector<RuleCase> cases{
        {"KeyAllBlankShowsZeros", [](TformIncl* p) { Edit(p, "meMasterKey")->setText(""); },
         [](TformIncl* p) { EXPECT_EQ(Edit(p, "meMasterKey")->text(), "0000"); }},
        {"KeyTwoDigitsBehindZeros", [](TformIncl* p) { Edit(p, "meMasterKey")->setText("12"); },
         [](TformIncl* p) { EXPECT_EQ(Edit(p, "meMasterKey")->text(), "0012"); }},
        {"KeyFromDeviceWithoutLeadingZeros", [](TformIncl* p) { Edit(p, "meMasterKey")->setText("471"); },
         [](TformIncl* p) { EXPECT_EQ(Edit(p, "meMasterKey")->text(), "0471"); }},
        {"AutoDisablesValuesAndSwitchesBothOff",
         [](TformIncl* p) {
             Radio(p, "rbAT")->setChecked(true);
             Radio(p, "rbSOn")->setChecked(true);
             Radio(p, "rbAuto")->setChecked(true);
         },
         [](TformIncl* p) {
             EXPECT_FALSE(Widget(p, "RzGroupBox4")->isEnabled());
             EXPECT_FALSE(Radio(p, "rbSOn")->isEnabled());
             EXPECT_TRUE(Radio(p, "rbBothOff")->isChecked());
         }},
        {"ATEnablesValuesAndKeepsTheChoice", [](TformIncl* p) { Radio(p, "rbAT")->setChecked(true); },
         [](TformIncl* p) {
             EXPECT_TRUE(Widget(p, "RzGroupBox4")->isEnabled());
             EXPECT_TRUE(Radio(p, "rbBothOff")->isChecked());
             Radio(p, "rbBothOn")->setChecked(true);
             EXPECT_TRUE(Radio(p, "rbBothOn")->isChecked());
         }},
        {"LockOnEnablesItsTime", [](TformIncl* p) { Check(p, "cbBK")->setChecked(true); },
         [](TformIncl* p) {
             EXPECT_TRUE(Widget(p, "cbBK3")->isEnabled());
             EXPECT_TRUE(Widget(p, "lbBK2")->isEnabled());
         }},
        {"LockOffDisablesItsTime",
         [](TformIncl* p) {
             Check(p, "cbBK")->setChecked(true);
             Check(p, "cbBK")->setChecked(false);
         },
         [](TformIncl* p) {
             EXPECT_FALSE(Widget(p, "cbBK3")->isEnabled());
             EXPECT_FALSE(Widget(p, "lbBK2")->isEnabled());
             EXPECT_TRUE(Widget(p, "lbBK1")->isEnabled());
         }},
        {"ClearPageResetsOnlyTheAutotestList",
         [](TformIncl* p) {
             SetView(p, {"1234", 1, true, true, 2, "5555", 1, 7, true, true, 4});
             p->ClearPage();
         },
         [](TformIncl* p) {
             // Edits emptied, check boxes unchecked; the masked key, the radio buttons and the
             // other lists keep their values.
             EXPECT_EQ(ViewOf(p), (TCommonView{"", 1, false, true, 2, "5555", 1, 0, false, false, 4}));
         }},
        {"DefaultsLeaveTheSirenAlone",
         [](TformIncl* p) {
             SetView(p, {"1234", 1, true, true, 2, "5555", 0, 7, true, true, 4});
             p->SetDefaults();
         },
         [](TformIncl* p) {
             // The alarm group has two "true" defaults: the one visited last wins.
             EXPECT_EQ(ViewOf(p), (TCommonView{"0050", 0, false, false, 0, "9471", 2, 0, true, false, 0}));
             EXPECT_FALSE(Widget(p, "RzGroupBox4")->isEnabled());
         }},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TformCommon fresh;
        c.act(&fresh);
        c.check(&fresh);
    }
}

TEST_F(FormCommonPage, ObjectNumberTakesHexadecimalDigitsInUpperCase)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"b", "B"}, {"g", ""}, {"-", ""}, {"1aF9", "1AF9"}, {"12g3-45", "1234"}, {"zz0e", "0E"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = Edit(p, "etObjN");
        edit->clear();
        TypeKeys(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(FormCommonPage, LoadFromIniAppliesTheRulesAndReadsTheKey)
{
    struct Case {
        const char* name;
        std::string section;  // the lines of [formCommon]
        TCommonView expected;
        bool valuesEnabled;
    };
    // Before each load the page holds this, with the value group and the lock time enabled by
    // hand, so that a load which changes no state must still apply the rules itself.
    const TCommonView before{"0001", 1, false, false, 0, "1111", 0, 3, true, false, 4};
    const Case cases[] = {
        {"EmptySection", "", {"0050", 0, false, false, 0, "1111", 2, 0, false, false, 0}, false},
        {"AutoWithFirstOnStored", "rbAuto=1\nrbAT=0\nrbFOn=1\nrbBothOff=0\nmeMasterKey=2468",
         {"0050", 0, false, false, 0, "2468", 2, 0, false, false, 0}, false},
        {"ATWithSecondOnStored", "rbAuto=0\nrbAT=1\nrbSOn=1\nrbBothOff=0\ncbBK=0\ncbBK3=6",
         {"0050", 0, false, true, 2, "1111", 2, 0, false, false, 6}, true},
        // A key that does not unprotect, or is no four digits, leaves the field as it was.
        {"KeyThatDoesNotDecrypt", "meMasterKey=sb1:" + std::string(64, 'A'),
         {"0050", 0, false, false, 0, "1111", 2, 0, false, false, 0}, false},
        {"KeyNotFourDigits", "meMasterKey=12", {"0050", 0, false, false, 0, "1111", 2, 0, false, false, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(p, before);
        Widget(p, "RzGroupBox4")->setEnabled(true);
        Widget(p, "cbBK3")->setEnabled(true);
        Widget(p, "lbBK2")->setEnabled(true);
        TIniFile ini(QString{});
        ini.SetText(QStringLiteral("[formCommon]\n") + QString::fromStdString(c.section));
        p->LoadFromIni(ini);
        EXPECT_EQ(ViewOf(p), c.expected);
        EXPECT_EQ(Widget(p, "RzGroupBox4")->isEnabled(), c.valuesEnabled);
        EXPECT_EQ(Widget(p, "cbBK3")->isEnabled(), c.expected.Lock);
        EXPECT_EQ(Widget(p, "lbBK2")->isEnabled(), c.expected.Lock);
    }
}

TEST_F(FormCommonPage, SavedKeyIsProtectedAndReadsBack)
{
    Edit(p, "meMasterKey")->setText("1357");
    TIniFile ini(QString{});
    p->SaveToIni(ini);
    const QString stored = ini.ReadString("formCommon", "meMasterKey", "");
    EXPECT_TRUE(stored.startsWith("sb1:")) << stored.toStdString();
    EXPECT_FALSE(ini.ToText().contains("1357"));
    EXPECT_EQ(ini.ReadString("formCommon", "etObjN", "?"), Edit(p, "etObjN")->text());  // others in clear
    TformCommon other;
    other.LoadFromIni(ini);
    EXPECT_EQ(Edit(&other, "meMasterKey")->text(), "1357");
}

// --- end to end ------------------------------------------------------------------------------

TformIncl* CommonPage(TMainWindowRig& rig) { return rig.Window().PageByName("formCommon"); }

void RunCommand(TMainWindowRig& rig, void (TformMain::*click)()) { ASSERT_TRUE(rig.RunPageCommand(click)); }

std::vector<std::string> Concat(std::initializer_list<std::pair<bool, std::vector<std::string>>> parts)
{
    std::vector<std::string> all;
    for (const auto& [on, commands] : parts)
        if (on)
            all.insert(all.end(), commands.begin(), commands.end());
    return all;
}

struct PanelCase {
    const char* name;
    const char* version;
    bool v33, v38, v39;
};

class PanelGeneralPage : public ::testing::TestWithParam<PanelCase> {};

// The values the emulated panel holds before the read, and those the user then writes.
const PanelState& PanelBefore()
{
    static const PanelState s = [] {
        PanelState s;
        s.speedItem = 1;
        s.restartEvent = true;
        s.outputsControl = 1;
        s.outputsState = 2;
        s.masterKey = "1234";
        s.alarmButtons = 1;
        s.autotestHours = 0x17;
        s.sirenOnPanic = true;
        s.keypadLockMinutes = 10;
        return s;
    }();
    return s;
}

TEST_P(PanelGeneralPage, ReadsAndWritesTheSettingsItsVersionHas)
{
    const PanelCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    PanelState before = PanelBefore();
    before.versionText = c.version;
    emu.SetPanel(before);
    rig.Connect(2);
    TformIncl* p = CommonPage(rig);

    // What the post-connect layout shows of this page.
    EXPECT_TRUE(Widget(p, "RzGroupBox2")->isVisibleTo(p));
    EXPECT_TRUE(Widget(p, "btLamptest")->isVisibleTo(p));
    EXPECT_EQ(Widget(p, "meMasterKey")->isVisibleTo(p), c.v33);
    EXPECT_EQ(Widget(p, "RzGroupBox5")->isVisibleTo(p), c.v33);
    EXPECT_EQ(Widget(p, "RzGroupBox6")->isVisibleTo(p), c.v33);
    EXPECT_EQ(Widget(p, "rgSyr")->isVisibleTo(p), c.v38);
    EXPECT_EQ(Widget(p, "RzGroupBox7")->isVisibleTo(p), c.v39);
    EXPECT_TRUE(Widget(p, "Label1")->isVisibleTo(p));
    EXPECT_FALSE(Widget(p, "Label4")->isVisibleTo(p));

    // Read: values the version lacks keep what the page held (after the clearing).
    SetView(p, {"", 0, false, false, 0, "5555", 2, 0, false, false, 10});
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnReadClick);
    EXPECT_THAT(emu.Commands(), ElementsAreArray(Concat({{true, {"b", "r", "e"}},
                                                         {c.v33, {"FMR", "c", "AA"}},
                                                         {c.v38, {"yt"}},
                                                         {c.v39, {"bk"}}})));
    const PanelState& s = before;
    EXPECT_EQ(ViewOf(p), (TCommonView{"0001", s.speedItem, s.restartEvent, s.outputsControl != 0, s.outputsState,
                                      c.v33 ? s.masterKey : "5555", c.v33 ? s.alarmButtons : 2,
                                      c.v33 ? s.autotestHours : 0, c.v38 && s.sirenOnPanic,
                                      c.v39 && s.keypadLockMinutes != 0, c.v39 ? s.keypadLockMinutes - 5 : 10}));

    // Write: every setting the version has, the object number only when it changed.
    SetView(p, {"0001", 0, false, true, 3, "2468", 2, 5, false, true, 3});
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnWriteClick);
    EXPECT_THAT(emu.Commands(), ElementsAreArray(Concat({{true, {"b=0", "r=0", "e=13"}},
                                                         {c.v33, {"FMW=2468", "c=2", "AA=05"}},
                                                         {c.v38, {"yt=0"}},
                                                         {c.v39, {"bk=08"}}})));
    const PanelState after = emu.Panel();
    EXPECT_EQ(after.speedItem, 0);
    EXPECT_FALSE(after.restartEvent);
    EXPECT_EQ(after.outputsControl, 1);
    EXPECT_EQ(after.outputsState, 3);
    EXPECT_EQ(after.masterKey, c.v33 ? "2468" : s.masterKey);
    EXPECT_EQ(after.alarmButtons, c.v33 ? 2 : s.alarmButtons);
    EXPECT_EQ(after.autotestHours, c.v33 ? 5 : s.autotestHours);
    EXPECT_EQ(after.sirenOnPanic, c.v38 ? false : s.sirenOnPanic);
    EXPECT_EQ(after.keypadLockMinutes, c.v39 ? 8 : s.keypadLockMinutes);
}

INSTANTIATE_TEST_SUITE_P(Versions, PanelGeneralPage,
                         ::testing::Values(PanelCase{"V0_32", "VER Torvix 000.032", false, false, false},
                                           PanelCase{"V0_33", "VER Torvix 000.033", true, false, false},
                                           PanelCase{"V0_37", "VER Torvix 000.037", true, false, false},
                                           PanelCase{"V0_38", "VER Torvix 000.038", true, true, false},
                                           PanelCase{"V0_39", "VER Torvix 000.039", true, true, true},
                                           PanelCase{"V1_00", "VER Torvix 001.000", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModuleCase {
    const char* name;
    const char* version;
    bool from1005;
};

class ModuleGeneralPage : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleGeneralPage, ReadsAndWritesNumberSpeedRestartAndKeyOnly)
{
    const ModuleCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    DeviceEmulator& emu = rig.Emulator();
    emu.UpdateModule([&](ModuleState& s) {
        s.versionText = c.version;
        s.speedItem = 1;
        s.restartEvent = true;
        s.masterKey = "1234";
    });
    rig.Connect(1);
    TformIncl* p = CommonPage(rig);

    EXPECT_FALSE(Widget(p, "RzGroupBox2")->isVisibleTo(p));
    EXPECT_FALSE(Widget(p, "btLamptest")->isVisibleTo(p));
    EXPECT_TRUE(Widget(p, "meMasterKey")->isVisibleTo(p));
    EXPECT_EQ(Widget(p, "Label4")->isVisibleTo(p), c.from1005);
    EXPECT_EQ(Widget(p, "Label1")->isVisibleTo(p), !c.from1005);

    const TCommonView held{"", 0, false, true, 1, "5555", 1, 4, false, false, 6};
    SetView(p, held);
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnReadClick);
    EXPECT_THAT(emu.Commands(), ElementsAreArray({"b", "r", "FMR"}));
    TCommonView expected = held;
    expected.ObjN = "000A";
    expected.Speed = 1;
    expected.Restart = true;
    expected.Key = "1234";
    // The values the module lacks are not read: they show what they showed before, also the
    // hidden auto-test period the read's clearing had set to its first item.
    EXPECT_EQ(ViewOf(p), expected);

    SetView(p, {"000A", 0, false, false, 0, "2468", 0, 3, true, true, 2});
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnWriteClick);
    EXPECT_THAT(emu.Commands(), ElementsAreArray({"b=0", "r=0", "FMW=2468"}));
    const ModuleState after = emu.Module();
    EXPECT_EQ(after.speedItem, 0);
    EXPECT_FALSE(after.restartEvent);
    EXPECT_EQ(after.masterKey, "2468");
}

INSTANTIATE_TEST_SUITE_P(Versions, ModuleGeneralPage,
                         ::testing::Values(ModuleCase{"V100_4", "VER RS485 100.004", false},
                                           ModuleCase{"V100_5", "VER RS485 100.005", true}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<DeviceEmulator::FrameRecord> Received(const DeviceEmulator& emu)
{
    std::vector<DeviceEmulator::FrameRecord> in;
    for (const auto& f : emu.Frames())
        if (f.dir == DeviceEmulator::FrameRecord::Dir::In)
            in.push_back(f);
    return in;
}

struct NumberCase {
    const char* name;
    DeviceEmulator::Kind kind;
    int linkType;
    const char* typed;
    const char* shown;  // etObjN after the write
    int number;         // the device's new number
};

class GeneralPageObjectNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GeneralPageObjectNumber, ChangedNumberIsSentFromTheOldAddressAndUsedAfterwards)
{
    const NumberCase& c = GetParam();
    const bool module = c.kind == DeviceEmulator::Kind::Module;
    TMainWindowRig rig(c.kind);
    DeviceEmulator& emu = rig.Emulator();
    rig.Connect(c.linkType);
    TformIncl* p = CommonPage(rig);
    const int old = module ? emu.Module().objectNumber : emu.Panel().objectNumber;
    RunCommand(rig, &TformMain::tbtnReadClick);

    Edit(p, "etObjN")->setText(QString::fromUtf8(c.typed));
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnWriteClick);
    EXPECT_EQ(Edit(p, "etObjN")->text(), QString::fromUtf8(c.shown));
    const auto frames = Received(emu);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, "o=" + std::string(c.shown));
    EXPECT_EQ(frames[0].address, old);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].address, c.number) << frames[i].bytes;
    EXPECT_EQ(module ? emu.Module().objectNumber : emu.Panel().objectNumber, c.number);

    // The next read addresses the new number and shows it.
    Edit(p, "etObjN")->setText("0001");
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnReadClick);
    EXPECT_EQ(Edit(p, "etObjN")->text(), QString::fromUtf8(c.shown));
    for (const auto& f : Received(emu))
        EXPECT_EQ(f.address, c.number) << f.bytes;
    EXPECT_GE(Received(emu).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, GeneralPageObjectNumber,
    ::testing::Values(NumberCase{"Panel", DeviceEmulator::Kind::Panel, 2, "00a5", "00A5", 0xA5},
                      NumberCase{"PanelZeroTakesTheDefault", DeviceEmulator::Kind::Panel, 2, "0000", "0050", 0x50},
                      NumberCase{"Module", DeviceEmulator::Kind::Module, 1, "0033", "0033", 0x33}),
    [](const auto& info) { return std::string(info.param.name); });

// A panel of version 0.39 holding PanelBefore(); one answer spoiled per row.
TEST(GeneralPageBadAnswers, EachValueFallsBackOrEndsTheReadAsDesigned)
{
    struct Case {
        const char* name;
        const char* command;      // the spoiled command; nullptr: every answer non-hexadecimal
        std::optional<std::string> reply;  // its parsed answer; nullopt: silent
        std::vector<std::string> commands;  // sent by the read; empty: the full read
        std::function<void(TCommonView&)> differs;  // the page against a good read
        bool keyUnread = false;   // the master key could not be read: one line in the log pane
    };
    const std::vector<std::string> full{"b", "r", "e", "FMR", "c", "AA", "yt", "bk"};
    // Page values before the read that the clearing leaves and a good read replaces.
    const TCommonView held{"0001", 0, false, false, 0, "5555", 2, 0, false, false, 10};
    const std::vector<Case> cases{
        // A speed that is no item of the list is not read; the rest of the page is.
        {"SpeedNotANumber", "b", "X", {}, [&](TCommonView& v) { v.Speed = held.Speed; }},
        {"SpeedItemSeven", "b", "7", {}, [&](TCommonView& v) { v.Speed = held.Speed; }},
        // Nothing is read up to the outputs, where the page stops.
        {"AllAnswersNotHex", nullptr, std::nullopt, {"b", "r", "e"}, [&](TCommonView& v) { v = held; }},
        {"OutputsSilent", "e", std::nullopt, {"b", "r", "e", "e", "e"},
         [&](TCommonView& v) {
             const TCommonView read = v;
             v = held;
             v.Speed = read.Speed;
             v.Restart = read.Restart;
         }},
        // Automatic control with a state digit beyond the four states: the outputs are read,
        // the state shows as both off, and the rest of the page is read.
        {"OutputsAutomaticStateOutOfRange", "e", "05", {},
         [](TCommonView& v) {
             v.AT = false;
             v.Value = 0;
         }},
        // By AT commands such a digit is no state: the outputs are not read and the page stops.
        {"OutputsByAtStateOutOfRange", "e", "15", {"b", "r", "e"},
         [&](TCommonView& v) {
             const TCommonView read = v;
             v = held;
             v.Speed = read.Speed;
             v.Restart = read.Restart;
         }},
        // An unreadable master key is a failed read: the field keeps its key.
        {"MasterKeyNotANumber", "FMR", "abc", {}, [&](TCommonView& v) { v.Key = held.Key; }, true},
        {"MasterKeySilent", "FMR", std::nullopt, {"b", "r", "e", "FMR", "FMR", "FMR", "c", "AA", "yt", "bk"},
         [&](TCommonView& v) { v.Key = held.Key; }, true},
        {"AlarmModeUnknown", "c", "7", {}, [&](TCommonView& v) { v.Alarm = held.Alarm; }},
        {"AutotestNotHex", "AA", "ZZ", {}, [](TCommonView& v) { v.H4 = 0; }},
        {"AutotestTwentyFourHours", "AA", "18", {}, [](TCommonView& v) { v.H4 = 0; }},
        {"KeypadLockOff", "bk", "00", {},
         [&](TCommonView& v) {
             v.Lock = false;
             v.LockItem = held.LockItem;
         }},
        // A lock that could not be read shows neither the lock nor its time.
        {"KeypadLockNotHex", "bk", "ZZ", {},
         [&](TCommonView& v) {
             v.Lock = held.Lock;
             v.LockItem = held.LockItem;
         }},
        {"KeypadLockSixteenMinutes", "bk", "10", {},
         [&](TCommonView& v) {
             v.Lock = held.Lock;
             v.LockItem = held.LockItem;
         }},
        {"KeypadLockSilent", "bk", std::nullopt, {"b", "r", "e", "FMR", "c", "AA", "yt", "bk", "bk", "bk"},
         [&](TCommonView& v) {
             v.Lock = held.Lock;
             v.LockItem = held.LockItem;
         }},
    };

    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    PanelState state = PanelBefore();
    state.versionText = "VER Torvix 000.039";
    emu.SetPanel(state);
    rig.Connect(2);
    TformIncl* p = CommonPage(rig);
    const TCommonView good{"0001", 1, true, true, 2, "1234", 1, 0x17, true, true, 5};

    const auto keyLines = [&rig] { return rig.LogLines().filter(QStringLiteral("Мастер-ключ не прочитан")).size(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(p, held);
        emu.ClearLog();
        const auto keyLinesBefore = keyLines();
        if (!c.command)
            emu.SetNonHex(true);
        else if (c.reply)
            emu.SetReply(c.command, DeviceEmulator::Framed(1, *c.reply));
        else
            emu.SetSilentFor(c.command, 3);
        RunCommand(rig, &TformMain::tbtnReadClick);
        emu.ClearFaults();
        if (c.command)
            emu.ClearReply(c.command);

        EXPECT_THAT(emu.Commands(), ElementsAreArray(c.commands.empty() ? full : c.commands));
        TCommonView expected = good;
        c.differs(expected);
        EXPECT_EQ(ViewOf(p), expected);
        EXPECT_EQ(keyLines() - keyLinesBefore, c.keyUnread ? 1 : 0);
    }
    // The connection still works: a clean read shows the panel again.
    SetView(p, held);
    RunCommand(rig, &TformMain::tbtnReadClick);
    EXPECT_EQ(ViewOf(p), good);
}

TEST(GeneralPageBadInput, WriteEndsOrFallsBackAsDesigned)
{
    struct Case {
        const char* name;
        std::function<void(TMainWindowRig&, TformIncl*)> setup;
        std::vector<std::string> commands;
        QStringList stopLine;  // words of the one log line of a write that ends early
    };
    const QString page = QStringLiteral("Общие");
    const QString number = QStringLiteral("№ объекта");
    const std::vector<Case> cases{
        {"ObjectNumberNotHex", [](TMainWindowRig&, TformIncl* p) { Edit(p, "etObjN")->setText("ZZ"); }, {},
         {page, number, "ZZ"}},
        {"ObjectNumberPasted", [](TMainWindowRig&, TformIncl* p) { Edit(p, "etObjN")->setText("1Я"); }, {},
         {page, number, "1Я"}},
        {"ObjectNumberEmpty", [](TMainWindowRig&, TformIncl* p) { Edit(p, "etObjN")->setText(""); }, {}, {page, number}},
        {"ObjectNumberRefused",
         [](TMainWindowRig& rig, TformIncl* p) {
             Edit(p, "etObjN")->setText("00A7");
             rig.Emulator().SetSilentFor("o=00A7", 3);
         },
         {"o=00A7", "o=00A7", "o=00A7"}, {page, number, "00A7"}},
        {"AutomaticOutputsWithAValueShownWriteBothOff",
         [](TMainWindowRig& rig, TformIncl* p) {
             // A read of automatic outputs in state 1 checks rbFOn inside the disabled group.
             rig.Emulator().UpdatePanel([](PanelState& s) {
                 s.outputsControl = 0;
                 s.outputsState = 1;
             });
             RunCommand(rig, &TformMain::tbtnReadClick);
             ASSERT_TRUE(Radio(p, "rbFOn")->isChecked());
             ASSERT_FALSE(Widget(p, "RzGroupBox4")->isEnabled());
             rig.Emulator().ClearLog();
         },
         {"b=0", "r=0", "e=00", "FMW=9471", "c=0", "AA=00", "yt=0", "bk=00"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMainWindowRig rig(DeviceEmulator::Kind::Panel);
        rig.Emulator().UpdatePanel([](PanelState& s) { s.versionText = "VER Torvix 000.039"; });
        rig.Connect(2);
        TformIncl* p = CommonPage(rig);
        p->SetDefaults();
        Edit(p, "etObjN")->setText("0001");
        c.setup(rig, p);
        rig.Emulator().ClearLog();
        const auto linesBefore = rig.LogLines().size();
        RunCommand(rig, &TformMain::tbtnWriteClick);
        EXPECT_THAT(rig.Emulator().Commands(), ElementsAreArray(c.commands));
        EXPECT_EQ(rig.Emulator().Panel().objectNumber, 1);
        EXPECT_TRUE(rig.ActionEnabled("tbtnWrite"));  // the busy state ended
        // A write that ends early says why in one line; one that runs through says nothing.
        const QStringList added = rig.LogLines().mid(linesBefore);
        QStringList named = added;
        for (const QString& word : c.stopLine) named = named.filter(word, Qt::CaseInsensitive);
        if (c.stopLine.isEmpty())
            EXPECT_TRUE(added.filter(QStringLiteral("прервана")).isEmpty()) << added.join(u'\n').toStdString();
        else
            EXPECT_EQ(named.size(), 1) << added.join(u'\n').toStdString();
    }
}

TEST(GeneralPageLampTest, ButtonRunsTheLampTestOnlyWhileConnected)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    TformIncl* p = CommonPage(rig);
    auto* button = Ctl<QPushButton>(p, "btLamptest");
    EXPECT_FALSE(button->isEnabled());
    emit button->clicked(false);  // without a connection: nothing happens
    rig.Connect(2);
    ASSERT_TRUE(WaitUntil([&] { return rig.Window().MainThread()->Idle(); }));
    EXPECT_TRUE(button->isEnabled());
    rig.Emulator().ClearLog();
    button->click();
    ASSERT_TRUE(WaitUntil([&] { return rig.Emulator().Panel().lampTests == 1; }, 5s));
    EXPECT_EQ(rig.Emulator().Commands(), std::vector<std::string>{"T"});
    rig.Disconnect();
    EXPECT_FALSE(button->isEnabled());
    emit button->clicked(false);
    EXPECT_EQ(rig.Emulator().Panel().lampTests, 1);
}

TEST(GeneralPageKeyStorage, MasterKeyNeverStandsInClearInCurrentIni)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    Edit(CommonPage(rig), "meMasterKey")->setText("1357");
    rig.Restart();  // the old window writes current.ini at its end
    QFile file(rig.Folder() + "current.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("meMasterKey=sb1:")) << text.toStdString();
    EXPECT_FALSE(text.contains("1357"));
    EXPECT_EQ(Edit(CommonPage(rig), "meMasterKey")->text(), "1357");
}

// A settings file is carried to other users and machines: it holds the master key as the text
// shown, and an older one holding a protected key is read wherever that key unprotects.
TEST(GeneralPageKeyStorage, SettingsFileCarriesTheKeyAsShown)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    QLineEdit* key = Edit(CommonPage(rig), "meMasterKey");
    const QString file = rig.Folder() + "carried.ini";
    key->setText("1357");
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    TIniFile saved(file);
    EXPECT_EQ(saved.ReadString("formCommon", "meMasterKey", "?").toStdString(), "1357");

    // An older settings file whose key was stored protected by this user.
    QString protectedKey;
    ASSERT_TRUE(TKeyProtection::Protect("2468", protectedKey));
    const QString older = rig.Folder() + "older.ini";
    {
        TIniFile ini(older);
        ini.WriteString("formCommon", "meMasterKey", protectedKey);
        ASSERT_TRUE(ini.UpdateFile());
    }
    key->setText("0001");
    rig.Window().LoadSettingsFile(older);
    EXPECT_EQ(key->text().toStdString(), "2468");

    // Another user: the plain key loads; the older file's protected key cannot be read there
    // and leaves the field as it was, never the factory key.
    TempConfigHome otherUser;
    key->setText("0002");
    rig.Window().LoadSettingsFile(file);
    EXPECT_EQ(key->text().toStdString(), "1357");
    rig.Window().LoadSettingsFile(older);
    EXPECT_EQ(key->text().toStdString(), "1357");
}

// A stored master key that is neither four decimal digits nor a protected value that
// unprotects is not taken: the field stays as it was, the log pane says so, and the next write
// puts the key the field shows on the panel, never a key made of the stored text.
const char* const kForeignKeys[] = {"abcd", "1A2B", "12", "sb2:xyz", "12345", "12 4"};

QStringList KeyLines(TMainWindowRig& rig, qsizetype from)
{
    return rig.LogLines().mid(from).filter(QStringLiteral("Общие")).filter(QStringLiteral("мастер-ключ"), Qt::CaseInsensitive);
}

TEST(GeneralPageKeyFromFile, SettingsFileKeyThatIsNoFourDigitsLeavesTheField)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { s.versionText = "VER Torvix 000.033"; });
    rig.Connect(2);
    TformIncl* p = CommonPage(rig);
    QLineEdit* key = Edit(p, "meMasterKey");
    Edit(p, "etObjN")->setText("0001");
    const QString file = rig.Folder() + "foreign.ini";
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    for (const char* stored : kForeignKeys) {
        SCOPED_TRACE(stored);
        key->setText("1357");
        {
            TIniFile ini(file);
            ini.WriteString("formCommon", "meMasterKey", QString::fromUtf8(stored));
            ASSERT_TRUE(ini.UpdateFile());
        }
        const auto linesBefore = rig.LogLines().size();
        rig.Window().LoadSettingsFile(file);
        EXPECT_EQ(key->text(), "1357");
        EXPECT_TRUE(WaitUntil([&] { return KeyLines(rig, linesBefore).size() == 1; }, 5s))
            << rig.LogLines().mid(linesBefore).join(u'\n').toStdString();
        rig.Emulator().ClearLog();
        RunCommand(rig, &TformMain::tbtnWriteClick);
        const auto commands = rig.Emulator().Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string("FMW=1357")), 1);
        EXPECT_EQ(rig.Emulator().Panel().masterKey, "1357");
    }
    // Four digits are taken as they stand, and say nothing.
    {
        TIniFile ini(file);
        ini.WriteString("formCommon", "meMasterKey", "0246");
        ASSERT_TRUE(ini.UpdateFile());
    }
    const auto linesBefore = rig.LogLines().size();
    rig.Window().LoadSettingsFile(file);
    EXPECT_EQ(key->text(), "0246");
    EXPECT_TRUE(KeyLines(rig, linesBefore).isEmpty());
}

TEST(GeneralPageKeyFromFile, CurrentIniKeyThatIsNoFourDigitsLeavesTheFactoryKey)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    for (const char* stored : {"abcd", "sb2:xyz", "12"}) {
        SCOPED_TRACE(stored);
        rig.Window().close();  // its current.ini is written now, not over ours below
        {
            TIniFile current(rig.Folder() + "current.ini");
            current.WriteString("formCommon", "meMasterKey", QString::fromUtf8(stored));
            ASSERT_TRUE(current.UpdateFile());
        }
        rig.Restart();
        EXPECT_EQ(Edit(CommonPage(rig), "meMasterKey")->text(), "9471");
        EXPECT_TRUE(WaitUntil([&] { return KeyLines(rig, 0).size() == 1; }, 5s)) << rig.LogLines().join(u'\n').toStdString();
    }
}

}  // namespace
