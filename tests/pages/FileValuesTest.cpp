// A value of a settings file or of current.ini that its control cannot hold is not taken: an
// item number a drop-down list does not have, a list's or a check box's value that is no
// integer, a text longer than its field, a text with characters the field's key filter or mask
// never lets in, a resistor nominal beyond 254, a loop threshold off the ADC scale. The control keeps what it showed,
// the log pane names the key, and nothing made of the value reaches the device.

#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "ui/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace panelpages;

struct TFileValueCase {
    const char* section;
    const char* key;
    const char* stored;
    // What the control shows after the load: the item number of a list or the text of a field;
    // nullptr when the value is refused and the control keeps what it showed.
    const char* shown;
    // Whether the log pane names the value as not loaded; by default when it is refused.
    bool named = shown == nullptr;
};

// A list is first set to item 1, a check box checked, a field set to the text below; then a file
// with the case's value is loaded. Every drop-down list the pages load is among the refused ones.
const std::vector<TFileValueCase>& FileValueCases() {
    static const std::vector<TFileValueCase> cases{
        // Item numbers the list does not have.
        {"formCommon", "cbSpeed", "2", nullptr},
        {"formCommon", "cbH4", "24", nullptr},
        {"formCommon", "cbBK3", "11", nullptr},
        {"formZones", "cbNorm2", "2", nullptr},
        {"formZones", "cbAdemco3", "9999", nullptr},
        {"formZones", "cbRazdNum4", "7", nullptr},
        {"formZones", "cbRazdNum5", "-2", nullptr},
        // A loop is always in a partition: "nothing selected" is refused too.
        {"formZones", "cbRazdNum6", "-1", nullptr},
        // A partition's state follows its flags on every load, whatever the file holds.
        {"formPartitions", "cbState5", "3", "0", true},
        {"formKbds", "cbACIDcode", "99999", nullptr},
        // A list's or a check box's value that is no integer names no item and no state.
        {"formZones", "cbRazdNum2", "1.5", nullptr},
        {"formZones", "cbRazdNum2", "", nullptr},
        {"formZones", "cbRazdNum2", "abc", nullptr},
        {"formZones", "cbRazdNum2", "2147483648", nullptr},
        {"formZones", "cbAdemco2", "$", nullptr},
        {"formKbds", "cbACIDcode", "\xef\xbc\x91\xef\xbc\x92", nullptr},  // digits of another width
        {"formCodes", "cbForce2", "0x", nullptr},
        {"formCodes", "cbForce2", "true", nullptr},
        {"formPartitions", "cbFire3", "", nullptr},
        // A resistor nominal the device does not take (255 is "not set").
        {"formACPs", "etNomZone11", "255", nullptr},
        {"formACPs", "etNomZone21", "999", nullptr},
        // A threshold whose code lies beyond the ADC's 0..1023.
        {"formACPs", "etKZn1", "0", nullptr},
        {"formACPs", "etZAMn2", "1", nullptr},
        {"formACPs", "etZAM2n3", "0,5", nullptr},
        {"formACPs", "etRAZn1", "1e-9", nullptr},
        {"formACPs", "etRAZn2", "", nullptr},
        {"formACPs", "etAlarmn3", "abc", nullptr},
        // Texts longer than their field, or with what its filter or mask never lets in.
        {"formCommon", "etObjN", "12345", nullptr},
        {"formCommon", "etObjN", "00G1", nullptr},
        {"formZones", "meTO2", "1234", nullptr},
        {"formZones", "meTO3", "7a", nullptr},
        {"formPartitions", "etSyr", "0300", nullptr},
        {"formPartitions", "meIN1", "\xd9\xa1\xd9\xa2", nullptr},  // digits of another script
        {"formACPs", "etNomZone11", "1000", nullptr},
        {"formACPs", "etNomZone21", "-5", nullptr},
        // Values the controls hold are taken as before.
        {"formZones", "cbRazdNum4", "5", "5"},
        {"formZones", "cbNorm6", "-1", "-1"},
        {"formCommon", "etObjN", "00a1", "00A1"},
        {"formZones", "meTO2", "12", "012"},
        {"formACPs", "etNomZone11", "", ""},
        {"formACPs", "etNomZone31", "254", "254"},
        {"formCodes", "cbForce2", "0", "0"},
        {"formCodes", "cbForce2", "2", "1"},
        {"formACPs", "etRAZn1", "0,47", "0,47"},
        {"formACPs", "etRAZn1", "1,17", "1,17"},
        {"formACPs", "etKZn1", "обрыв", "обрыв"},
    };
    return cases;
}

const char* const kFieldBefore = "021";

QString Shown(QWidget* control) {
    if (auto* list = qobject_cast<QComboBox*>(control)) return QString::number(list->currentIndex());
    if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return qobject_cast<QLineEdit*>(control)->text();
}

// A list shows item 1, a check box is checked, a field holds the text below.
void SetBefore(QWidget* control) {
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(1);
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(true);
    else
        qobject_cast<QLineEdit*>(control)->setText(QLatin1String(kFieldBefore));
}

TEST(ValuesFromFiles, ValueTheControlCannotHoldLeavesItAndIsNamed) {
    TPanelPages d(false);
    const QString file = d.Rig().Folder() + QStringLiteral("foreign.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    for (const TFileValueCase& c : FileValueCases()) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        QWidget* control = Ctl<QWidget>(d.Window().PageByName(QLatin1String(c.section)), QLatin1String(c.key));
        SetBefore(control);
        const QString before = Shown(control);
        {
            TIniFile ini(file);
            ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), QString::fromUtf8(c.stored));
            ASSERT_TRUE(ini.UpdateFile());
        }
        const auto linesBefore = d.Rig().LogLines().size();
        d.Window().LoadSettingsFile(file);
        const auto named = [&] {
            return d.Rig().LogLines().mid(linesBefore).filter(QLatin1String(c.key) + QStringLiteral(" = «")).filter(QStringLiteral("foreign.ini"));
        };
        EXPECT_EQ(Shown(control), c.shown ? QString::fromUtf8(c.shown) : before);
        if (c.named) {
            EXPECT_TRUE(WaitUntil([&] { return named().size() == 1; }, 5s))
                << d.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(named().isEmpty()) << named().join(u'\n').toStdString();
        }
        // The file keeps a value every control holds for the next case.
        TIniFile ini(file);
        ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), Shown(control));
        ASSERT_TRUE(ini.UpdateFile());
    }
}

// A partition item the list does not have left the loop without a partition, and the zones
// write took it out of its partition. Now the loop keeps its partition on the page and on the
// panel.
TEST(ValuesFromFiles, ZonesWriteKeepsTheLoopsPartition) {
    TPanelPages d(true, "VER Torvix 000.039");
    d.ShowZones();
    d.PickPartition(4, 3);
    const QString file = d.Rig().Folder() + QStringLiteral("foreign.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    {
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("formZones"), QStringLiteral("cbRazdNum4"), QStringLiteral("7"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    d.Window().LoadSettingsFile(file);
    EXPECT_EQ(d.PartitionOf(4), 3);
    d.Run(&TformMain::tbtnWriteClick);
    const std::vector<std::string> zone4 = d.CommandsStarting("z4=");
    ASSERT_FALSE(zone4.empty());
    for (const std::string& command : zone4) EXPECT_EQ(command.substr(5, 1), "3") << command;
    EXPECT_EQ(d.Emu().Panel().zones[3].substr(2, 1), "3");
}

// A loop's partition list stored with nothing selected (-1), in a file the program saved and
// then changed: the loop keeps its partition, so the write sends no loop without one, and the
// rules keep that partition on the EXIT button and with the codes.
TEST(ValuesFromFiles, NoPartitionInAFileChangesNothingOnThePanel) {
    TPanelPages d;
    // Loop 1 alone is in partition 1, which is on the EXIT button and given to both codes.
    d.Emu().UpdatePanel([](PanelState& s) {
        s.zones = {"0111301E", "01213001", "01213001", "01313001", "01313001", "01213001"};
        s.exitButtonMask = 0x03;
        s.codesCount = 2;
        s.codes[0] = "9471030";
        s.codes[1] = "9358031";
    });
    d.Run(&TformMain::tbtnReadAllClick);
    const PanelState before = d.Emu().Panel();
    const QString file = d.Rig().Folder() + QStringLiteral("user.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    {
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("formZones"), QStringLiteral("cbRazdNum1"), QStringLiteral("-1"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    const auto linesBefore = d.Rig().LogLines().size();
    d.Window().LoadSettingsFile(file);
    EXPECT_EQ(d.PartitionOf(1), 1);
    EXPECT_TRUE(WaitUntil([&] {
        return d.Rig().LogLines().mid(linesBefore).filter(QStringLiteral("user.ini: cbRazdNum1 = «-1» не загружено")).size() == 1;
    }, 5s)) << d.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();

    d.Run(&TformMain::tbtnWriteAllClick);
    for (const std::string& command : d.CommandsStarting("z1=")) EXPECT_EQ(command.substr(5, 1), "1") << command;
    const PanelState after = d.Emu().Panel();
    EXPECT_EQ(after.zones, before.zones);
    EXPECT_EQ(after.exitButtonMask, before.exitButtonMask);
    EXPECT_EQ(after.codes, before.codes);
}

// Values of a file that their fields cannot hold, loaded after a read: each is named in the log
// pane, its field keeps the device's value, and write-all leaves the device as it was.
struct TDeviceValuesCase {
    std::string name;
    DeviceEmulator::Kind kind;
    // Section, key, value, and what the log pane's line says of it (nullptr: the key and the
    // value in the form "key = «value»").
    std::vector<std::array<const char*, 4>> values;
};

void PrintTo(const TDeviceValuesCase& c, std::ostream* os) { *os << c.name; }

class FileValuesOnTheDevice : public ::testing::TestWithParam<TDeviceValuesCase> {};

TEST_P(FileValuesOnTheDevice, AreNamedAndTheDeviceKeepsItsSettings) {
    const TDeviceValuesCase& c = GetParam();
    const bool module = c.kind == DeviceEmulator::Kind::Module;
    TMainWindowRig rig(c.kind);
    PlantCustomDevice(rig);
    rig.Connect(module ? 1 : 2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    const QString file = rig.Folder() + QStringLiteral("user.ini");
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    // The device as the file of the read gives it: a load applies the pages' rules (a partition
    // neither fire nor 24-hour is written disarmed).
    ASSERT_TRUE(rig.Window().LoadSettingsFile(file));
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    const PanelState panelBefore = rig.Emulator().Panel();
    const ModuleState moduleBefore = rig.Emulator().Module();
    {
        TIniFile ini(file);
        for (const auto& [section, key, value, said] : c.values)
            ini.WriteString(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value));
        ASSERT_TRUE(ini.UpdateFile());
    }
    const auto linesBefore = rig.LogLines().size();
    EXPECT_TRUE(rig.Window().LoadSettingsFile(file));
    for (const auto& [section, key, value, said] : c.values) {
        const QString named = said ? QString::fromUtf8(said) : QStringLiteral("%1 = «%2»").arg(QString::fromUtf8(key), QString::fromUtf8(value));
        EXPECT_TRUE(WaitUntil([&] {
            return rig.LogLines().mid(linesBefore).filter(QStringLiteral("user.ini: ")).filter(named).size() == 1;
        }, 5s)) << named.toStdString() << "\n" << rig.LogLines().mid(linesBefore).join(u'\n').toStdString();
    }
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    if (module)
        EXPECT_EQ(ChangedSettings(moduleBefore, rig.Emulator().Module()), std::vector<std::string>{});
    else
        EXPECT_EQ(Changed(panelBefore, rig.Emulator().Panel()), std::vector<std::string>{});
    EXPECT_EQ(rig.LogLines().mid(linesBefore).filter(QStringLiteral("Запись завершена. Не записано значений: 0")).size(), 1);
    for (const std::string& command : rig.Emulator().Commands())
        if (command.size() == 7 && command[0] == 't' && command[3] == '=') {
            EXPECT_LE(std::stoi(command.substr(4), nullptr, 16), 1023) << command;
        }
}

const std::vector<TDeviceValuesCase> kDeviceValues{
    {"Panel",
     DeviceEmulator::Kind::Panel,
     {{"formZones", "cbRazdNum2", "1.5", nullptr},
      {"formZones", "cbRazdNum3", "", nullptr},
      {"formZones", "cbRazdNum4", "abc", nullptr},
      {"formZones", "cbRazdNum5", "2147483648", nullptr},
      {"formZones", "cbAdemco3", "$", nullptr},
      {"formCodes", "cbForce2", "0x", nullptr},
      {"formCodes", "cbRazd11", "true", nullptr},
      {"formACPs", "etNomZone11", "300", nullptr},
      {"formACPs", "etNomZone23", "255", nullptr},
      {"formACPs", "etKZn1", "0", nullptr},
      {"formACPs", "etRAZn2", "1", nullptr},
      {"formACPs", "etZAMn3", "0,5", nullptr},
      {"formACPs", "etZAM1n3", "1e-9", nullptr}}},
    {"Module",
     DeviceEmulator::Kind::Module,
     {{"formKbds", "cbACIDcode", "\xef\xbc\x91\xef\xbc\x92", nullptr},
      {"formCommon", "cbRstEv", "yes", nullptr},
      {"KBDNUMS", "2", "+", "строка 2 «+»"}}},
};

INSTANTIATE_TEST_SUITE_P(Devices, FileValuesOnTheDevice, ::testing::ValuesIn(kDeviceValues), CaseName<TDeviceValuesCase>);

// A threshold stored under its older key name (without the "n" before the loop number, and no
// key of today's name) that lies off the ADC scale: named, and the field keeps the device's
// value, so write-all sends what the panel has.
TEST(ValuesFromFiles, ThresholdOffTheScaleUnderItsOlderKeyNameKeepsTheField) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    PlantCustomDevice(rig);
    rig.Connect(2);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    TformIncl* loops = rig.Window().PageByName(QStringLiteral("formACPs"));
    const QString file = rig.Folder() + QStringLiteral("older.ini");
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    // The device as the file of the read gives it (a load applies the pages' rules).
    ASSERT_TRUE(rig.Window().LoadSettingsFile(file));
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    const PanelState before = rig.Emulator().Panel();
    const std::array<std::array<const char*, 3>, 2> older{{{"etKZn1", "etKZ1", "0,5"}, {"etZAMn1", "etZAM1", "1e-9"}}};
    QStringList shown;
    {
        TIniFile ini(file);
        for (const auto& [key, olderKey, value] : older) {
            shown << Ctl<QLineEdit>(loops, QLatin1String(key))->text();
            ini.DeleteKey(QStringLiteral("formACPs"), QLatin1String(key));
            ini.WriteString(QStringLiteral("formACPs"), QLatin1String(olderKey), QLatin1String(value));
        }
        ASSERT_TRUE(ini.UpdateFile());
    }
    const auto linesBefore = rig.LogLines().size();
    EXPECT_TRUE(rig.Window().LoadSettingsFile(file));
    for (size_t i = 0; i < older.size(); ++i) {
        const auto& [key, olderKey, value] = older[i];
        EXPECT_EQ(Ctl<QLineEdit>(loops, QLatin1String(key))->text(), shown[static_cast<qsizetype>(i)]) << key;
        const QString named = QStringLiteral("older.ini: %1 = «%2» не загружено").arg(QLatin1String(key), QLatin1String(value));
        EXPECT_TRUE(WaitUntil([&] { return rig.LogLines().mid(linesBefore).filter(named).size() == 1; }, 5s))
            << named.toStdString() << "\n" << rig.LogLines().mid(linesBefore).join(u'\n').toStdString();
    }
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});
}

// A radio button whose key holds a value that is no integer: named, and its whole group keeps
// its choice, so the write sends the mode the panel has. A group without its keys takes its
// defaults, the button visited last of those that default to checked ending checked.
TEST(ValuesFromFiles, RadioButtonValueThatIsNoIntegerKeepsItsGroup) {
    TPanelPages d(true, "VER Torvix 001.002");
    d.Emu().UpdatePanel([](PanelState& s) { s.alarmButtons = 0; });
    d.Run(&TformMain::tbtnReadClick);
    TformIncl* common = d.Window().PageByName(QStringLiteral("formCommon"));
    const auto checked = [&] {
        QStringList names;
        for (const char* name : {"rbAlarmBtnOn", "rbAlarmBtnOff", "rbAlarmBtnOn4"})
            if (Ctl<QRadioButton>(common, QLatin1String(name))->isChecked()) names << QLatin1String(name);
        return names;
    };
    ASSERT_EQ(checked(), QStringList{QStringLiteral("rbAlarmBtnOn")});
    const QString file = d.Rig().Folder() + QStringLiteral("user.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    for (const char* value : {"0x", "abc", ""}) {
        SCOPED_TRACE(value);
        {
            TIniFile ini(file);
            ini.WriteString(QStringLiteral("formCommon"), QStringLiteral("rbAlarmBtnOn4"), QString::fromUtf8(value));
            ASSERT_TRUE(ini.UpdateFile());
        }
        const auto linesBefore = d.Rig().LogLines().size();
        EXPECT_TRUE(d.Window().LoadSettingsFile(file));
        EXPECT_EQ(checked(), QStringList{QStringLiteral("rbAlarmBtnOn")});
        const QString named = QStringLiteral("user.ini: rbAlarmBtnOn4 = «%1» не загружено").arg(QString::fromUtf8(value));
        EXPECT_TRUE(WaitUntil([&] { return d.Rig().LogLines().mid(linesBefore).filter(named).size() == 1; }, 5s))
            << d.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();
        d.Run(&TformMain::tbtnWriteClick);
        EXPECT_EQ(d.CommandsStarting("c="), std::vector<std::string>{"c=0"});
        EXPECT_EQ(d.Emu().Panel().alarmButtons, 0);
    }
    {
        TIniFile ini(file);
        for (const char* name : {"rbAlarmBtnOn", "rbAlarmBtnOff", "rbAlarmBtnOn4"})
            ini.DeleteKey(QStringLiteral("formCommon"), QLatin1String(name));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_TRUE(d.Window().LoadSettingsFile(file));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("rbAlarmBtnOn4")});
}

// current.ini at start: the controls keep what the page holds when it is made.
TEST(ValuesFromFiles, CurrentIniValueTheControlCannotHoldLeavesThePagesOwn) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    rig.Window().close();  // its current.ini is written now, not over ours below
    {
        TIniFile current(rig.Folder() + QStringLiteral("current.ini"));
        current.WriteString(QStringLiteral("formZones"), QStringLiteral("cbRazdNum4"), QStringLiteral("7"));
        current.WriteString(QStringLiteral("formZones"), QStringLiteral("meTO2"), QStringLiteral("1234"));
        ASSERT_TRUE(current.UpdateFile());
    }
    rig.Restart();
    TformIncl* zones = rig.Window().PageByName(QStringLiteral("formZones"));
    EXPECT_EQ(Ctl<QComboBox>(zones, QStringLiteral("cbRazdNum4"))->currentIndex(), 1);  // partition 2
    EXPECT_EQ(Ctl<QLineEdit>(zones, QStringLiteral("meTO2"))->text(), QStringLiteral("000"));
    for (const char* key : {"cbRazdNum4 = «7»", "meTO2 = «1234»"})
        EXPECT_TRUE(WaitUntil([&] { return rig.LogLines().filter(QString::fromUtf8(key)).filter(QStringLiteral("current.ini")).size() == 1; }, 5s))
            << key << "\n" << rig.LogLines().join(u'\n').toStdString();
}

}  // namespace
