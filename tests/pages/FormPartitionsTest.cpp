// The partitions page inside the real main window, offscreen: its own rules, its ini keys, and
// the partitions read from and written to an emulated Torvix panel across the firmware gates.
#include "PanelPagesDriver.h"

#include "engine/FirmwareVersion.h"
#include "pages/FormPartitions.h"
#include "ui/IniFile.h"
#include "ui/QtApp.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

using namespace panelpages;

namespace {

// Cases print as their names (found by argument lookup, so it stands beside the cases).
template <typename Case>
    requires requires(const Case& c) { c.name; }
// The constraint limits this template to the case structs, which all have a name field;
// TPartitionRow has none and gets its own PrintTo overload further down, so gtest names each
// parameterised case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A window without connection, both pages at their factory values.
class PartitionsPage : public testing::Test {
protected:
    // Each test starts from the page's factory values, so the clamps and rules below act on known
    // contents, such as a siren of 030 and an event count of 010.
    void SetUp() override { d.Partitions()->SetDefaults(); }
    // The false flag matches the class comment: no panel is connected, so these tests exercise
    // only the page's own rules. The default-constructed driver in the read and write tests does
    // talk to the emulator.
    TPanelPages d{false};
};

// --- numeric fields ----------------------------------------------------------------------------

struct TFieldCase {
    std::string name;
    const char* field;
    // typed is passed to setText, and shown is read back straight after it. The field therefore
    // corrects the text as the text changes, with no focus loss or Enter needed.
    QString typed;
    QString shown;
    int hours24 = 0;  // a partition made 24-hour first, 0 none
};

// The page fixture supplies the window at factory values, and the parameter interface supplies one
// TFieldCase per instantiated row.
class PartitionsNumericField : public PartitionsPage, public testing::WithParamInterface<TFieldCase> {};

TEST_P(PartitionsNumericField, KeepsItsRange) {
    const TFieldCase& c = GetParam();
    // A checked 24-hour box lowers the siren maximum by one. With it, 300 is clamped to 254
    // instead of 255, and even a typed 255 drops to 254.
    if (c.hours24) d.PBox("cb24h", c.hours24)->setChecked(true);
    QLineEdit* field = Ctl<QLineEdit>(d.Partitions(), QLatin1String(c.field));
    field->setText(c.typed);
    EXPECT_EQ(field->text(), c.shown);
}

// The rows trace each range. Siren runs from 030 to 255, or 254 with a 24-hour partition. Events
// run from 010 to 255, and the exit delay from 000 to 254. Input below the range, non-numeric or
// cleared lands on the minimum, and input above it lands on the maximum. Results are always padded
// to three digits, so 7 shows as 007.
INSTANTIATE_TEST_SUITE_P(
    Fields, PartitionsNumericField,
    testing::Values(TFieldCase{"SirenBelowMinimum", "etSyr", "5", "030"},
                    TFieldCase{"SirenAboveMaximum", "etSyr", "300", "255"},
                    TFieldCase{"SirenAboveMaximumWith24Hours", "etSyr", "300", "254", 2},
                    TFieldCase{"Siren255With24Hours", "etSyr", "255", "254", 2},
                    TFieldCase{"SirenNoNumber", "etSyr", "x", "030"},
                    TFieldCase{"EventsBelowMinimum", "meCA", "5", "010"},
                    TFieldCase{"EventsAboveMaximum", "meCA", "256", "255"},
                    TFieldCase{"EventsMinimumStays", "meCA", "010", "010"},
                    TFieldCase{"EventsMaximumStays", "meCA", "255", "255"},
                    TFieldCase{"EventsCleared", "meCA", "", "010"},
                    TFieldCase{"ExitDelayAboveMaximum", "meIN3", "255", "254"},
                    TFieldCase{"ExitDelayShort", "meIN3", "7", "007"},
                    TFieldCase{"ExitDelayCleared", "meIN3", "", "000"}),
    CaseName<TFieldCase>);

// A siren that was valid before the flag changes is clamped by the 24-hour rule too, not only
// newly typed text.
TEST_F(PartitionsPage, TwentyFourHoursTakeTheSirenOffUntilDisarmed) {
    QLineEdit* siren = d.PEdit("etSyr");
    siren->setText("255");
    ASSERT_EQ(siren->text(), "255");
    d.PBox("cb24h", 1)->setChecked(true);
    EXPECT_EQ(siren->text(), "254");
    d.PBox("cb24h", 1)->setChecked(false);
    // Clearing the flag again does not restore 255; the field keeps the clamped value.
    EXPECT_EQ(siren->text(), "254");
}

// --- the 24-hour and fire flags ----------------------------------------------------------------

class PartitionsFlags : public PartitionsPage, public testing::WithParamInterface<TPageRuleCase> {};

// act changes boxes on the page, and check then reads the resulting state. Both come from the
// TPageRuleCase rows instantiated below.
TEST_P(PartitionsFlags, BoxesFollowTheFlags) {
    GetParam().act(d);
    GetParam().check(d);
}

// What the user may change in a partition: true for enabled.
void ExpectEnabled(TPanelPages& d, int p, bool quick, bool hours24, bool empty, bool fire) {
    // The two quick-arming boxes share one expected value, because each rule tested here locks or
    // frees them together.
    EXPECT_EQ(d.PBox("cbQuick1", p)->isEnabled(), quick);
    EXPECT_EQ(d.PBox("cbQuick2", p)->isEnabled(), quick);
    EXPECT_EQ(d.PBox("cb24h", p)->isEnabled(), hours24);
    EXPECT_EQ(d.PBox("cbEmpty", p)->isEnabled(), empty);
    EXPECT_EQ(d.PBox("cbFire", p)->isEnabled(), fire);
}

// A state shows twice: as text in etState and as the index of cbState. The two are checked
// together because the rules set both, for example index 1 with the armed text.
void ExpectState(TPanelPages& d, int p, const char* text, int item) {
    EXPECT_EQ(d.PEdit("etState", p)->text(), QString::fromUtf8(text));
    EXPECT_EQ(Ctl<QComboBox>(d.Partitions(), N("cbState", p))->currentIndex(), item);
}

// Partition 2 is 24-hour when a device read makes it a fire partition too.
void FireOn24Hours(TPanelPages& d) {
    // The empty flag and a nonzero exit delay are set first so the fire rule has something to
    // undo. Afterwards cbEmpty is clear and meIN shows 000.
    d.PBox("cbEmpty", 2)->setChecked(true);
    d.PEdit("meIN", 2)->setText("040");
    // The 24-hour box is checked before the fire box; the fire box then takes the 24-hour flag
    // off, so the row ends with fire alone.
    d.PBox("cb24h", 2)->setChecked(true);
    d.PBox("cbFire", 2)->setChecked(true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionsFlags,
    testing::Values(
        TPageRuleCase{"TwentyFourHours",
                  [](TPanelPages& d) {
                      // Quick1 is cleared first, so seeing it checked afterwards shows that the
                      // 24-hour box set it again.
                      d.PBox("cbQuick1", 2)->setChecked(false);
                      d.PBox("cb24h", 2)->setChecked(true);
                  },
                  [](TPanelPages& d) {
                      // A 24-hour partition gets both quick flags, is armed at index 1, and has
                      // its quick and fire boxes locked. The 24-hour and empty boxes stay
                      // editable.
                      EXPECT_TRUE(d.PBox("cbQuick1", 2)->isChecked() && d.PBox("cbQuick2", 2)->isChecked());
                      ExpectEnabled(d, 2, false, true, true, false);
                      ExpectState(d, 2, "Под охраной", 1);
                  }},
        TPageRuleCase{"TwentyFourHoursOff",
                  [](TPanelPages& d) {
                      // Turning 24-hour on and then off returns the row to disarmed at index 0,
                      // with every box editable again.
                      d.PBox("cb24h", 2)->setChecked(true);
                      d.PBox("cb24h", 2)->setChecked(false);
                  },
                  [](TPanelPages& d) {
                      EXPECT_TRUE(d.PBox("cbQuick1", 2)->isChecked() && d.PBox("cbQuick2", 2)->isChecked());
                      ExpectEnabled(d, 2, true, true, true, true);
                      ExpectState(d, 2, "Снято", 0);
                  }},
        TPageRuleCase{"FireOnATwentyFourHourPartition", FireOn24Hours,
                  [](TPanelPages& d) {
                      // Fire clears 24-hour and empty, locks all five boxes, arms the partition
                      // and zeroes its exit delay.
                      EXPECT_TRUE(d.PBox("cbFire", 2)->isChecked());
                      EXPECT_FALSE(d.PBox("cb24h", 2)->isChecked());
                      EXPECT_FALSE(d.PBox("cbEmpty", 2)->isChecked());
                      EXPECT_TRUE(d.PBox("cbQuick1", 2)->isChecked() && d.PBox("cbQuick2", 2)->isChecked());
                      ExpectEnabled(d, 2, false, false, false, false);
                      ExpectState(d, 2, "Под охраной", 1);
                      EXPECT_EQ(d.PEdit("meIN", 2)->text(), "000");
                      // Its loops 2 to 6 and loop 1, partner of loop 2, are fire loops now.
                      for (int loop = 1; loop <= 6; ++loop) EXPECT_TRUE(d.FireMark(loop)) << loop;
                      // Besides its fire mark, loop 1 is now counted in partition 2.
                      EXPECT_EQ(d.PartitionOf(1), 2);
                  }},
        TPageRuleCase{"FireOffAgain",
                  [](TPanelPages& d) {
                      FireOn24Hours(d);
                      // Unchecking fire frees the quick, 24-hour and empty boxes, but the fire box
                      // itself stays disabled. The partition falls back to disarmed, and the fire
                      // marks on loops 1 to 6 are gone.
                      d.PBox("cbFire", 2)->setChecked(false);
                  },
                  [](TPanelPages& d) {
                      ExpectEnabled(d, 2, true, true, true, false);
                      EXPECT_FALSE(d.PBox("cbEmpty", 2)->isChecked());
                      EXPECT_TRUE(d.PBox("cbQuick1", 2)->isChecked() && d.PBox("cbQuick2", 2)->isChecked());
                      ExpectState(d, 2, "Снято", 0);
                      for (int loop = 1; loop <= 6; ++loop) EXPECT_FALSE(d.FireMark(loop)) << loop;
                  }},
        TPageRuleCase{"NoEventLimit",
                  [](TPanelPages& d) { d.PBox("cbWithoutLimit")->setChecked(true); },
                  [](TPanelPages& d) {
                      // The check lambda also acts: it unchecks the box, so one case covers both
                      // directions, with the count field and its label disabled and then enabled
                      // together.
                      EXPECT_FALSE(d.PEdit("meCA")->isEnabled());
                      EXPECT_FALSE(Ctl<QLabel>(d.Partitions(), "lbCA")->isEnabled());
                      d.PBox("cbWithoutLimit")->setChecked(false);
                      EXPECT_TRUE(d.PEdit("meCA")->isEnabled());
                      EXPECT_TRUE(Ctl<QLabel>(d.Partitions(), "lbCA")->isEnabled());
                  }}),
    CaseName<TPageRuleCase>);

// Before the first load the two flags apply no rule; a fire box still clears its exit delay.
TEST(PartitionsBeforeLoad, FireOnlyClearsTheExitDelay) {
    // The page is built bare, without the driver, so QtApp() runs first to have an application in
    // place before any widget exists.
    QtApp();
    TformPartitions page;
    auto box = [&](const char* prefix, int p) { return Ctl<QCheckBox>(&page, N(prefix, p)); };
    auto* exitDelay = Ctl<QLineEdit>(&page, N("meIN", 3));
    exitDelay->setText("045");
    box("cb24h", 4)->setChecked(true);
    box("cbFire", 3)->setChecked(true);
    // A page constructed alone has its handlers off, which is what keeps the 24-hour and fire
    // rules from running here.
    EXPECT_FALSE(page.HandlersActive);
    // Even with the handlers off, the fire box of partition 3 still takes its exit delay from 045
    // to 000.
    EXPECT_EQ(exitDelay->text(), "000");
    // Neither partition is armed or locked: no quick flag is set, every box is editable and the
    // disarmed text shows. This is unlike the loaded page in the flag cases above.
    for (int p : {3, 4}) {
        EXPECT_FALSE(box("cbQuick1", p)->isChecked()) << p;
        EXPECT_TRUE(box("cbQuick1", p)->isEnabled()) << p;
        EXPECT_TRUE(box("cb24h", p)->isEnabled()) << p;
        EXPECT_TRUE(box("cbFire", p)->isEnabled()) << p;
        EXPECT_EQ(Ctl<QLineEdit>(&page, N("etState", p))->text(), "Снято") << p;
    }
}

// --- the EXIT button ---------------------------------------------------------------------------

struct TExitCase {
    std::string name;
    uint16_t major;
    uint16_t minor;
    // onlyOne is true where the EXIT button takes a single partition: below 0.38, or when no
    // version was read (999.999).
    bool onlyOne;
};

class PartitionsExitButton : public PartitionsPage, public testing::WithParamInterface<TExitCase> {};

TEST_P(PartitionsExitButton, OldFirmwareTakesOnePartition) {
    // The firmware globals are set directly here, with no panel and no version read, and the
    // page's EXIT rule reads them.
    FirmwareMajor = GetParam().major;
    FirmwareMinor = GetParam().minor;
    // Loop n goes to partition n, so each partition has a loop; the next line requires every EXIT
    // box to be enabled, which a partition without a loop does not get.
    for (int loop = 1; loop <= 6; ++loop) d.PickPartition(loop, loop);  // every partition in use
    for (int p = 1; p <= 6; ++p) ASSERT_TRUE(d.PBox("CheckBox", p)->isEnabled()) << p;
    // Boxes are checked in the order 2, 6, 4. Under the one-partition rule each check clears the
    // others, so only 4, the last, stays. From 0.38 on, all three stay.
    d.PBox("CheckBox", 2)->setChecked(true);
    d.PBox("CheckBox", 6)->setChecked(true);
    d.PBox("CheckBox", 4)->setChecked(true);
    EXPECT_TRUE(d.PBox("CheckBox", 4)->isChecked());
    EXPECT_EQ(d.PBox("CheckBox", 2)->isChecked(), !GetParam().onlyOne);
    EXPECT_EQ(d.PBox("CheckBox", 6)->isChecked(), !GetParam().onlyOne);
}

// The gate lies between 0.37 and 0.38, and an unread version counts as old.
INSTANTIATE_TEST_SUITE_P(Versions, PartitionsExitButton,
                         testing::Values(TExitCase{"NoVersionRead", 999, 999, true}, TExitCase{"V0_37", 0, 37, true},
                                         TExitCase{"V0_38", 0, 38, false}, TExitCase{"V1_0", 1, 0, false}),
                         CaseName<TExitCase>);

// The EXIT partitions a panel of newer firmware gave stay on the button over a restart, before
// any firmware is known again: the load takes what current.ini holds, and a click on one box is
// what the one-partition rule answers.
TEST(PartitionsExitButtonLoad, EveryPartitionOnTheButtonStaysOverARestart) {
    TPanelPages d(false);
    for (int loop = 1; loop <= 6; ++loop) d.PickPartition(loop, loop);
    // Firmware 1.2 allows several EXIT partitions, so 1, 3 and 5 all stay checked.
    FirmwareMajor = 1;
    FirmwareMinor = 2;
    for (int p : {1, 3, 5}) d.PBox("CheckBox", p)->setChecked(true);
    // The version goes back to unread before the restart, so the load runs where the one-partition
    // rule would apply and must still keep all three.
    FirmwareMajor = 999;
    FirmwareMinor = 999;
    d.Rig().Restart();  // the first window writes current.ini at its end
    // The odd partitions come back checked, because loading from current.ini does not apply the
    // one-partition rule.
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(d.PBox("CheckBox", p)->isChecked(), p % 2 == 1) << p;
    // A click is where the rule answers: checking 2 clears 1, 3 and 5.
    d.PBox("CheckBox", 2)->click();
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(d.PBox("CheckBox", p)->isChecked(), p == 2) << p;
}

// A settings file loaded while a panel of firmware 0.30 is connected, whose EXIT button takes one
// partition: of the file's partitions 1, 3 and 5 the load leaves the one that clicks on the
// three boxes in turn would leave, the last, and write-all gives the panel that one alone.
TEST(PartitionsExitButtonLoad, LoadWithAnOldPanelConnectedLeavesOnePartition) {
    // Connecting with this version answer sets the firmware globals to 0.30, and the asserts
    // confirm this before the test relies on it.
    TPanelPages d(true, "VER Torvix 000.030");
    ASSERT_EQ(FirmwareMajor, 0);
    ASSERT_EQ(FirmwareMinor, 30);
    // The panel starts with partition 2 on the button, so the final 0x10 shows that write-all
    // replaced the mask rather than adding to it.
    d.Emu().UpdatePanel([](PanelState& s) { s.exitButtonMask = 0x02; });
    const QString file = d.Rig().Folder() + QStringLiteral("settings.ini");
    TIniFile ini(file);
    // Loops 1 to 6 in partitions 1, 1, 3, 3, 5, 5: the three partitions are in use.
    ini.SetText(QStringLiteral("[formZones]\ncbRazdNum1=0\ncbRazdNum2=0\ncbRazdNum3=2\ncbRazdNum4=2\ncbRazdNum5=4\n"
                               "cbRazdNum6=4\n[formPartitions]\nCheckBox1=1\nCheckBox2=0\nCheckBox3=1\nCheckBox4=0\n"
                               "CheckBox5=1\nCheckBox6=0\n"));
    ASSERT_TRUE(ini.UpdateFile());
    ASSERT_TRUE(d.Window().LoadSettingsFile(file));
    // cbRazdNum holds the partition number counted from 0, so 2*((loop-1)/2)+1 gives 1, 1, 3, 3,
    // 5, 5 for loops 1 to 6.
    for (int loop = 1; loop <= 6; ++loop) ASSERT_EQ(d.PartitionOf(loop), 2 * ((loop - 1) / 2) + 1) << loop;
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(d.PBox("CheckBox", p)->isChecked(), p == 5) << p;
    // The partitions the file held and the panel cannot take are named.
    EXPECT_TRUE(WaitUntil([&] { return d.Rig().LogLines().filter(QStringLiteral("EXIT")).size() == 1; }, 5s))
        << d.Rig().LogLines().join(u'\n').toStdString();

    d.Run(&TformMain::tbtnWriteAllClick);
    // Write-all sends a single x= command. Its value 10 is the mask in hex: bit p-1 for partition
    // p, so 0x10 is partition 5 alone.
    EXPECT_EQ(d.CommandsStarting("x="), std::vector<std::string>{"x=10"});
    EXPECT_EQ(d.Emu().Panel().exitButtonMask, 0x10);
}

// --- ini keys ----------------------------------------------------------------------------------

struct TIniCase {
    std::string name;
    QString section;  // the lines of [formPartitions] in a settings file
    // full means the wide layout with the Quick1 and Empty columns shown. stateLists means the
    // state combos are enabled. saved is the showQuick1Empty value expected in a file saved
    // afterwards.
    bool full;
    bool stateLists;
    const char* saved;
};

class PartitionsIni : public testing::TestWithParam<TIniCase> {};

TEST_P(PartitionsIni, LayoutAndStateListsFollowTheKeys) {
    const TIniCase& c = GetParam();
    TPanelPages d(false);
    const QString file = d.Rig().Folder() + QStringLiteral("settings.ini");
    TIniFile ini(file);
    ini.SetText(QStringLiteral("[formPartitions]\n") + c.section);
    ASSERT_TRUE(ini.UpdateFile());
    // The key lines are written under [formPartitions] and loaded through the window, the same
    // path a user's settings file takes.
    d.Window().LoadSettingsFile(file);

    // Quick1, Empty, their heading and Edit18 show only in the full layout, and Label4 shows only
    // in the narrow one. Quick2 shows in both.
    EXPECT_EQ(!d.PBox("cbQuick1", 1)->isHidden(), c.full);
    EXPECT_EQ(!Ctl<QWidget>(d.Partitions(), "Edit18")->isHidden(), c.full);
    EXPECT_EQ(!d.PBox("cbEmpty", 6)->isHidden(), c.full);
    EXPECT_EQ(!Ctl<QWidget>(d.Partitions(), "lbQuick1Head")->isHidden(), c.full);
    EXPECT_EQ(Ctl<QWidget>(d.Partitions(), "Label4")->isHidden(), c.full);
    EXPECT_FALSE(d.PBox("cbQuick2", 1)->isHidden());
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(Ctl<QComboBox>(d.Partitions(), N("cbState", p))->isEnabled(), c.stateLists) << p;

    const QString saved = d.Rig().Folder() + QStringLiteral("saved.ini");
    // Saving writes showQuick1Empty back normalised: any value read as off is saved as 0.
    ASSERT_TRUE(d.Window().SaveSettingsFile(saved));
    EXPECT_EQ(TIniFile(saved).ReadString(QStringLiteral("formPartitions"), QStringLiteral("showQuick1Empty"), QString()),
              QLatin1String(c.saved));
}

// Only the exact value 1 turns either key on. Values such as 2 or yes, and a file without the key,
// leave it off.
INSTANTIATE_TEST_SUITE_P(
    Keys, PartitionsIni,
    testing::Values(TIniCase{"NoKeys", "", false, false, "0"},
                    TIniCase{"FullLayout", "showQuick1Empty=1", true, false, "1"},
                    TIniCase{"NarrowLayout", "showQuick1Empty=0", false, false, "0"},
                    TIniCase{"OtherLayoutValueChangesNothing", "showQuick1Empty=2", false, false, "0"},
                    TIniCase{"StateListsEnabled", "EnCombo=1", false, true, "0"},
                    TIniCase{"StateListsOnlyForOne", "EnCombo=yes", false, false, "0"}),
    CaseName<TIniCase>);

// The full layout chosen in a settings file is kept in current.ini and comes back at the next start.
TEST(PartitionsIniLayout, FullLayoutSurvivesARestart) {
    TPanelPages d(false);
    // Narrow is the starting layout, so the boxes being visible after the restart shows the key
    // was read back from current.ini.
    ASSERT_TRUE(d.PBox("cbQuick1", 1)->isHidden());
    const QString file = d.Rig().Folder() + QStringLiteral("settings.ini");
    TIniFile ini(file);
    ini.SetText(QStringLiteral("[formPartitions]\nshowQuick1Empty=1\n"));
    ASSERT_TRUE(ini.UpdateFile());
    d.Window().LoadSettingsFile(file);
    d.Rig().Restart();  // the first window writes current.ini at its end
    EXPECT_FALSE(d.PBox("cbQuick1", 1)->isHidden());
    EXPECT_FALSE(d.PBox("cbEmpty", 1)->isHidden());
    EXPECT_EQ(TIniFile(d.Rig().Folder() + QStringLiteral("current.ini"))
                  .ReadString(QStringLiteral("formPartitions"), QStringLiteral("showQuick1Empty"), QString()),
              "1");
}

// A partition stored with both flags loads as a fire partition.
TEST(PartitionsIniFlags, BothFlagsLoadAsFire) {
    TPanelPages d(false);
    const QString file = d.Rig().Folder() + QStringLiteral("settings.ini");
    TIniFile ini(file);
    // Loop 1 is put in partition 1 and loop 2 in partition 2. Partition 2 is stored with both
    // flags and an exit delay of 030.
    ini.SetText(QStringLiteral("[formZones]\ncbRazdNum1=0\ncbRazdNum2=1\n[formPartitions]\ncb24h2=1\ncbFire2=1\nmeIN2=030\n"));
    ASSERT_TRUE(ini.UpdateFile());
    d.Window().LoadSettingsFile(file);
    // Loading applies the fire rule: 24-hour ends up unchecked and locked, both quick flags are
    // set, the state is armed, and loop 2 and its partner loop 1 carry fire marks.
    EXPECT_TRUE(d.PBox("cbFire", 2)->isChecked());
    EXPECT_FALSE(d.PBox("cb24h", 2)->isChecked());
    EXPECT_FALSE(d.PBox("cb24h", 2)->isEnabled());
    EXPECT_TRUE(d.PBox("cbQuick1", 2)->isChecked() && d.PBox("cbQuick2", 2)->isChecked());
    ExpectState(d, 2, "Под охраной", 1);
    EXPECT_TRUE(d.FireMark(2) && d.FireMark(1));
}

// --- reading and writing against the panel ---------------------------------------------------

// The commands of the last page command up to the codes, which follow; the codes must follow.
std::vector<std::string> BeforeCodes(TPanelPages& d) {
    const auto all = d.Emu().Commands();
    // k is the first code command, so everything sent before it is the page's own read plus the
    // zones. If k is missing, the EXPECT fails and the whole list is returned.
    const auto codes = std::find(all.begin(), all.end(), "k");
    EXPECT_NE(codes, all.end()) << "the codes were not read";
    return std::vector<std::string>(all.begin(), codes);
}

// One partition as the page shows it.
struct TPartitionRow {
    QString State;
    int Item = 0;
    bool Quick1 = false, Quick2 = false, Empty = false, Siren = false, Hours24 = false, Fire = false;
    QString ExitDelay;
    bool ExitButton = false;
    // The defaulted comparison covers every field, so one EXPECT_EQ on the array checks all six
    // rows, and the PrintTo below prints any mismatch.
    bool operator==(const TPartitionRow&) const = default;
};

// q prints Quick1 and then Quick2 run together, so q01 means Quick1 clear and Quick2 set.
void PrintTo(const TPartitionRow& r, std::ostream* os) {
    *os << "{" << r.State.toStdString() << "/" << r.Item << " q" << r.Quick1 << r.Quick2 << " e" << r.Empty << " s" << r.Siren
        << " 24h" << r.Hours24 << " f" << r.Fire << " " << r.ExitDelay.toStdString() << " exit" << r.ExitButton << "}";
}

// The rows are read in TPartitionRow field order, with index p-1 holding partition p, which is
// also the order of the expected rows.
std::array<TPartitionRow, 6> PartitionRows(TPanelPages& d) {
    std::array<TPartitionRow, 6> rows;
    for (int p = 1; p <= 6; ++p)
        rows[static_cast<size_t>(p - 1)] = {d.PEdit("etState", p)->text(),
                                            Ctl<QComboBox>(d.Partitions(), N("cbState", p))->currentIndex(),
                                            d.PBox("cbQuick1", p)->isChecked(),
                                            d.PBox("cbQuick2", p)->isChecked(),
                                            d.PBox("cbEmpty", p)->isChecked(),
                                            d.PBox("cbSiren", p)->isChecked(),
                                            d.PBox("cb24h", p)->isChecked(),
                                            d.PBox("cbFire", p)->isChecked(),
                                            d.PEdit("meIN", p)->text(),
                                            d.PBox("CheckBox", p)->isChecked()};
    return rows;
}

TEST(PartitionsRead, PageShowsThePanelsPartitions) {
    TPanelPages d;
    d.Emu().UpdatePanel([](PanelState& s) {
        // Each string starts with the state digit, followed by the quick1, quick2, empty, siren,
        // 24-hour and fire digits, as the expected rows below show. Row 3, 2010000FE, reads back
        // as the alarm state with only Quick2 set.
        s.partitions = {"01111000F", "100000001", "2010000FE", "000001000", "00000011E", "000000005"};
        s.sirenDuration = 60;
        s.eventLimit = 0x1E;
        s.exitButtonMask = 0x27;  // partitions 1, 2, 3 and 6
        s.sirenOffOnCancel = true;
    });
    // The read button reads the page that is shown. With the partitions page shown, the list at
    // the end must hold this page's commands and the zones before the codes.
    d.ShowPartitions();
    d.Run(&TformMain::tbtnReadClick);

    const std::array<TPartitionRow, 6> expected{{
        {"Снято", 0, true, true, true, true, false, false, "015", true},
        {"Под охраной", 1, false, false, false, false, false, false, "000", true},
        {"Была тревога", 2, false, true, false, false, false, false, "254", true},
        // A 24-hour partition is armed with both quick-arming flags.
        {"Под охраной", 1, true, true, false, false, true, false, "000", false},
        // A fire partition likewise, without exit delay.
        {"Под охраной", 1, true, true, false, false, false, true, "000", false},
        // Partition 6 has no loop, so it cannot be on the EXIT button.
        {"Снято", 0, false, false, false, false, false, false, "005", false},
    }};
    EXPECT_EQ(PartitionRows(d), expected);
    // A siren of 60 shows as 060. The event limit 0x1E shows as 030, its decimal value padded to
    // three digits.
    EXPECT_EQ(d.PEdit("etSyr")->text(), "060");
    EXPECT_EQ(d.PEdit("meCA")->text(), "030");
    // A nonzero limit leaves the no-limit box clear, and sirenOffOnCancel being true checks
    // cbSyr1.
    EXPECT_FALSE(d.PBox("cbWithoutLimit")->isChecked());
    EXPECT_TRUE(d.PBox("cbSyr1")->isChecked());
    // The partitions page reads its partitions, then the zones and the codes.
    EXPECT_EQ(BeforeCodes(d), (std::vector<std::string>{"p", "y", "CA", "x", "yc", "z"}));
}

TEST(PartitionsRead, NoEventLimitChecksTheBoxAndLeavesTheCount) {
    TPanelPages d;
    d.Emu().UpdatePanel([](PanelState& s) { s.eventLimit = 0; });
    d.ShowPartitions();
    d.Window().N1Click();
    // 077 is typed after the window is ready. Seeing it survive the read shows that a zero limit
    // from the panel only checks the no-limit box and leaves the count as typed.
    d.PEdit("meCA")->setText("077");
    d.Run(&TformMain::tbtnReadClick);
    EXPECT_TRUE(d.PBox("cbWithoutLimit")->isChecked());
    EXPECT_EQ(d.PEdit("meCA")->text(), "077");
    // The count stays disabled because the no-limit box is now checked.
    EXPECT_FALSE(d.PEdit("meCA")->isEnabled());
}

struct TWriteCase {
    std::string name;
    // fullLayout loads showQuick1Empty=1 before editing, so the Quick1 and Empty boxes are shown
    // and their edits reach the panel.
    bool fullLayout;
    std::function<void(TPanelPages&)> edit;
    std::array<std::string, 6> partitions;  // as the panel holds them afterwards
    int siren;
    int eventLimit;
    // exitMask uses bit p-1 for partition p, so a mask of 3 means partitions 1 and 2.
    int exitMask;
    bool sirenOff;
};

class PartitionsWrite : public testing::TestWithParam<TWriteCase> {};

TEST_P(PartitionsWrite, PanelHoldsThePagesPartitions) {
    const TWriteCase& c = GetParam();
    TPanelPages d;
    if (c.fullLayout) {
        const QString file = d.Rig().Folder() + QStringLiteral("full.ini");
        TIniFile ini(file);
        ini.SetText(QStringLiteral("[formPartitions]\nshowQuick1Empty=1\n"));
        ASSERT_TRUE(ini.UpdateFile());
        d.Window().LoadSettingsFile(file);
    }
    d.ShowPartitions();
    d.Window().N1Click();
    c.edit(d);
    // Just before the write, all six panel partitions are overwritten with a string no case
    // expects, so each expected string can only come from the write.
    d.Emu().UpdatePanel([](PanelState& s) { s.partitions.fill("2111111FF"); });
    d.Run(&TformMain::tbtnWriteClick);

    const PanelState s = d.Emu().Panel();
    EXPECT_EQ(s.partitions, c.partitions);
    EXPECT_EQ(s.sirenDuration, c.siren);
    EXPECT_EQ(s.eventLimit, c.eventLimit);
    EXPECT_EQ(s.exitButtonMask, c.exitMask);
    EXPECT_EQ(s.sirenOffOnCancel, c.sirenOff);
    // Every armed-by-flag partition shows the state it was written with.
    for (int p = 1; p <= 6; ++p)
        if (c.partitions[static_cast<size_t>(p - 1)][0] == '1') ExpectState(d, p, "Под охраной", 1);
    // Writing the partitions page writes the zones and the codes too.
    EXPECT_EQ(d.CommandsStarting("z").size(), 6u);
}

const std::array<std::string, 6> kFactory{"011000001", "011000001", "011000001", "011000001", "011000001", "011000001"};

INSTANTIATE_TEST_SUITE_P(
    Pages, PartitionsWrite,
    testing::Values(
        TWriteCase{"FactoryValues", false, [](TPanelPages&) {}, kFactory, 30, 10, 0, false},
        TWriteCase{"QuickArming1HiddenIsWrittenAsSet", false,
                   [](TPanelPages& d) {
                       d.PBox("cbQuick1", 1)->setChecked(false);
                       d.PBox("cbQuick2", 1)->setChecked(false);
                   },
                   {"010000001", "011000001", "011000001", "011000001", "011000001", "011000001"}, 30, 10, 0, false},
        TWriteCase{"FlagsDelaysAndCommonSettings", true,
                   [](TPanelPages& d) {
                       d.PBox("cbQuick1", 1)->setChecked(false);
                       d.PBox("cbEmpty", 1)->setChecked(true);
                       d.PBox("cbSiren", 2)->setChecked(true);
                       d.PEdit("meIN", 1)->setText("045");
                       d.PEdit("meIN", 2)->setText("000");
                       d.PBox("CheckBox", 1)->setChecked(true);
                       d.PBox("CheckBox", 2)->setChecked(true);
                       d.PEdit("etSyr")->setText("255");
                       d.PEdit("meCA")->setText("050");
                       d.PBox("cbSyr1")->setChecked(true);
                   },
                   {"00110002D", "011010001", "011000001", "011000001", "011000001", "011000001"}, 255, 50, 3, true},
        TWriteCase{"TwentyFourHourAndFireAreWrittenArmed", false,
                   [](TPanelPages& d) {
                       d.PickPartition(5, 3);
                       d.PBox("cb24h", 1)->setChecked(true);
                       d.PBox("cbFire", 3)->setChecked(true);
                       for (int p : {1, 3}) {
                           Ctl<QComboBox>(d.Partitions(), N("cbState", p))->setCurrentIndex(0);
                           d.PEdit("etState", p)->setText("Снято");
                       }
                       Ctl<QComboBox>(d.Partitions(), N("cbState", 4))->setCurrentIndex(2);
                   },
                   {"111001001", "011000001", "111000101", "211000001", "011000001", "011000001"}, 30, 10, 0, false},
        TWriteCase{"NoEventLimit", false,
                   [](TPanelPages& d) {
                       d.PEdit("meCA")->setText("050");
                       d.PBox("cbWithoutLimit")->setChecked(true);
                   },
                   kFactory, 30, 0, 0, false}),
    CaseName<TWriteCase>);

// --- firmware gates ----------------------------------------------------------------------------

struct TGateCase {
    std::string name;
    std::string version;
    bool siren;     // V(15)
    bool limit;     // V(21)
    bool sirenOff;  // V(38): also several partitions on the EXIT button
};

class PartitionsGates : public testing::TestWithParam<TGateCase> {};

TEST_P(PartitionsGates, CommonSettingsByVersion) {
    const TGateCase& c = GetParam();
    TPanelPages d(true, c.version);
    d.ShowPartitions();
    d.Run(&TformMain::tbtnReadClick);
    // Each gated command is read once when the version allows it and not at all otherwise. x, the
    // EXIT mask, is read on every version.
    EXPECT_EQ(d.CountOf("y"), c.siren ? 1 : 0);
    EXPECT_EQ(d.CountOf("CA"), c.limit ? 1 : 0);
    EXPECT_EQ(d.CountOf("yc"), c.sirenOff ? 1 : 0);
    EXPECT_EQ(d.CountOf("x"), 1);

    d.PBox("CheckBox", 1)->setChecked(true);
    d.PBox("CheckBox", 2)->setChecked(true);
    // Below 0.38, checking box 2 clears box 1, so the mask written is 2; from 0.38 on, both stay
    // and the mask is 3.
    EXPECT_EQ(d.PBox("CheckBox", 1)->isChecked(), c.sirenOff);
    d.Run(&TformMain::tbtnWriteClick);
    EXPECT_EQ(d.CommandsStarting("y=").size(), c.siren ? 1u : 0u);
    EXPECT_EQ(d.CommandsStarting("CA=").size(), c.limit ? 1u : 0u);
    EXPECT_EQ(d.CommandsStarting("yc=").size(), c.sirenOff ? 1u : 0u);
    EXPECT_EQ(d.CommandsStarting("x=").size(), 1u);
    EXPECT_EQ(d.Emu().Panel().exitButtonMask, c.sirenOff ? 3 : 2);
}

// V0_20 and V0_37 sit just below the 21 and 38 gates, and each gate's own version is the first to
// send its command.
INSTANTIATE_TEST_SUITE_P(Versions, PartitionsGates,
                         testing::Values(TGateCase{"V0_14", "VER Torvix 000.014", false, false, false},
                                         TGateCase{"V0_15", "VER Torvix 000.015", true, false, false},
                                         TGateCase{"V0_20", "VER Torvix 000.020", true, false, false},
                                         TGateCase{"V0_21", "VER Torvix 000.021", true, true, false},
                                         TGateCase{"V0_37", "VER Torvix 000.037", true, true, false},
                                         TGateCase{"V0_38", "VER Torvix 000.038", true, true, true},
                                         TGateCase{"V1_0", "VER Torvix 001.000", true, true, true}),
                         CaseName<TGateCase>);

// --- bad input ---------------------------------------------------------------------------------

struct TBadCase {
    std::string name;
    std::string command;
    std::string answer;
    std::vector<std::string> commands;  // what the partitions page's read sends before the codes
    // partitionsShown says whether the emulator's fire partition 2 appears on the page, which
    // needs the normal p answer.
    bool partitionsShown;
};

class PartitionsBadAnswer : public testing::TestWithParam<TBadCase> {};

TEST_P(PartitionsBadAnswer, ReadSkipsABadAnswerAndTheOtherPagesStillRead) {
    const TBadCase& c = GetParam();
    TPanelPages d;
    // Partition 2 is made a fire partition, so an unchanged p answer shows up as cbFire2 checked.
    d.Emu().UpdatePanel([](PanelState& s) { s.partitions[1] = "100000101"; });  // fire partition 2
    // Only the reply to the named command is replaced; every other command answers from the
    // emulator's panel state.
    d.Emu().SetReply(c.command, DeviceEmulator::Framed(1, c.answer));
    d.ShowPartitions();
    d.Run(&TformMain::tbtnReadClick);
    // The command list is the same in every case: a bad answer costs only its own value, and the
    // read goes on to the zones and codes.
    EXPECT_EQ(BeforeCodes(d), c.commands);
    EXPECT_EQ(d.PBox("cbFire", 2)->isChecked(), c.partitionsShown);
}

// In the p cases the set reply takes the place of the emulator's partitions, so cbFire2 stays
// clear. In the y and x cases the partitions answer is the normal one and shows fire.
INSTANTIATE_TEST_SUITE_P(
    Answers, PartitionsBadAnswer,
    testing::Values(
        TBadCase{"FivePartitions", "p", "011000001 011000001 011000001 011000001 011000001",
                 {"p", "y", "CA", "x", "yc", "z"}, false},
        TBadCase{"ShortPartition", "p", "011000001 011000001 011000001 011000001 011000001 01100000",
                 {"p", "y", "CA", "x", "yc", "z"}, false},
        // An answer that is no value is a failed read of that value; the values after it are read.
        TBadCase{"BadStateDigit", "p", "X11000001 011000001 011000001 011000001 011000001 011000001",
                 {"p", "y", "CA", "x", "yc", "z"}, false},
        TBadCase{"StateThree", "p", "311000001 011000001 011000001 011000001 011000001 011000001",
                 {"p", "y", "CA", "x", "yc", "z"}, false},
        TBadCase{"SirenNotHex", "y", "ZZ", {"p", "y", "CA", "x", "yc", "z"}, true},
        TBadCase{"ExitMaskNotHex", "x", "QQ", {"p", "y", "CA", "x", "yc", "z"}, true}),
    CaseName<TBadCase>);

}  // namespace
