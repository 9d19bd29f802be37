// The zones page and the loop and partition rules inside the real main window, offscreen; the
// zones read from and written to an emulated Torvix panel.
#include "PanelPagesDriver.h"

#include "engine/MsgFile.h"
#include "ui/IniFile.h"

#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <vector>

using namespace panelpages;

namespace {

// Cases print as their names (found by argument lookup, so it stands beside the cases).
template <typename Case>
    requires requires(const Case& c) { c.name; }
// Only types with a member named name meet the constraint, so TZoneRow, which has none, uses its
// own overload below. Without either, gtest would print a case as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One loop as the zones page shows it, in the device's terms.
struct TZoneRow {
    // The text of the loop's etState field, compared exactly as shown.
    QString State;
    // Current index of the cbNorm list. In the read cases it equals the record's second digit.
    int Norm = 0;
    int Partition = 0;  // 0: no valid partition selected
    QString Code;       // the event code of the selected item
    // Text of the meTO entry-delay field. It has three decimal digits in every case below; record
    // delay 1E shows as "030".
    QString Entry;
    bool operator==(const TZoneRow&) const = default;
};

// Prints a row as {state, norm N, pN, code, entry}, so a failed EXPECT_EQ on RowsOf names every
// field of each loop.
void PrintTo(const TZoneRow& r, std::ostream* os) {
    *os << "{" << r.State.toStdString() << ", norm " << r.Norm << ", p" << r.Partition << ", " << r.Code.toStdString()
        << ", " << r.Entry.toStdString() << "}";
}

using TZoneRows = std::array<TZoneRow, 6>;

// Reads loops 1 to 6 off the zones page into array slots 0 to 5.
TZoneRows RowsOf(TPanelPages& d) {
    TZoneRows rows;
    // The partition index gets 1 added, so a list with no selection (-1) gives 0. The code is the
    // first three characters of the current item: "130: Тревога по зоне" gives "130", and a list
    // with no selection gives "".
    for (int i = 1; i <= 6; ++i)
        rows[static_cast<size_t>(i - 1)] = {d.ZEdit("etState", i)->text(), d.ZList("cbNorm", i)->currentIndex(),
                                            d.ZList("cbRazdNum", i)->currentIndex() + 1,
                                            d.ZList("cbAdemco", i)->currentText().left(3), d.ZEdit("meTO", i)->text()};
    return rows;
}

// Collects every item text of a list in order, so two lists, or a list and an expected table, can
// be compared with one EXPECT_EQ.
QStringList Items(QComboBox* list) {
    QStringList items;
    for (int k = 0; k < list->count(); ++k) items << list->itemText(k);
    return items;
}

// Selects the first item whose text starts with the code and a colon; the colon stops "12" from
// matching "120: ...". It throws when no item matches, so a case naming an event the table lacks
// fails instead of writing the previous selection.
void SelectEvent(QComboBox* list, const QString& code) {
    for (int k = 0; k < list->count(); ++k)
        if (list->itemText(k).startsWith(code + QLatin1Char(':'))) {
            list->setCurrentIndex(k);
            return;
        }
    throw std::runtime_error("no event " + code.toStdString());
}

// Sends key presses rather than calling setText, so the field's own key handling (replacing a
// selection, overwriting digits, the 254 limit) is exercised. Only '0' to '9' map to the intended
// Qt keys, and no key-release events are sent.
void TypeDigits(QLineEdit* edit, const QString& digits) {
    for (const QChar c : digits) {
        // Qt's digit key codes are consecutive, so '4' gives Qt::Key_0 + 4, which is Qt::Key_4.
        const int key = Qt::Key_0 + (c.unicode() - u'0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the field's text is already updated before the next digit
        // is sent.
        QApplication::sendEvent(edit, &press);
    }
}

// A partition record: state, flags Quick1 Quick2 Empty Siren 24h Fire, HEX2 exit delay.
std::string Partition(const char* flags, const char* delay = "01") { return std::string(flags) + delay; }

// A fresh window with both pages at their factory values (no connection).
class ZonesRules : public testing::Test {
protected:
    // Runs after d is built, so each test of the fixture starts with loop 1 alone in partition 1
    // with entry 030 and loops 2 to 6 in partition 2, as ZonesDefaults checks.
    void SetUp() override { Zones()->SetDefaults(); }
    TformIncl* Zones() { return d.Zones(); }
    // The read and write tests use the default constructor instead, which talks to the emulated
    // panel.
    TPanelPages d{false};
};

// --- the event lists ---------------------------------------------------------------------------

TEST(ZonesEventList, ItemsAreTheEventRowsOfTheTableInFileOrder) {
    TPanelPages d(false);
    QComboBox* list = d.ZList("cbAdemco", 1);
    // Counts the table rows whose text column lacks the ВОССТ mark; each list must hold exactly
    // that many items.
    int events = 0;
    for (const QStringList& row : MsgFile.Rows)
        if (!row.value(1).contains(QStringLiteral("ВОССТ"))) ++events;
    // The index-16 check below needs at least 17 items.
    ASSERT_GT(events, 16);
    EXPECT_EQ(list->count(), events);
    // Item 16 is every loop's factory event; ZonesDefaults expects index 16 as well.
    EXPECT_EQ(list->itemText(16), QStringLiteral("130: Тревога по зоне"));
    // IndexWithoutRestore maps a four-character table code to its list position, while the item
    // shows only the code's first three characters.
    EXPECT_EQ(list->itemText(MsgFile.IndexWithoutRestore(QStringLiteral("1181"))), QStringLiteral("118: Возможность пожара"));
    for (const QString& item : Items(list)) EXPECT_FALSE(item.contains(QStringLiteral("ВОССТ"))) << item.toStdString();
    // All six loop lists must carry the same items in the same order.
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(Items(d.ZList("cbAdemco", i)), Items(list)) << i;
}

// The lines written to Messages.txt, and the list every loop must show after the restart.
struct TTableCase {
    std::string name;
    QStringList lines;  // of Messages.txt
    QStringList items;
};

class ZonesEventTable : public testing::TestWithParam<TTableCase> {};

TEST_P(ZonesEventTable, ListFollowsTheTable) {
    const TTableCase& c = GetParam();
    TPanelPages d(false);
    // The event table is read from the rig's folder, so the test overwrites the file there.
    QFile file(d.Rig().Folder() + QStringLiteral("Messages.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The lines are encoded in windows-1251 with CRLF after every line, the last one included.
    QStringEncoder cp1251("windows-1251");
    file.write(cp1251.encode(c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    file.close();
    // The restart is what makes the new table reach the lists checked below.
    d.Rig().Restart();

    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(Items(d.ZList("cbAdemco", i)), c.items) << i;
        // A non-empty list starts on its first item, and an empty one has no selection.
        EXPECT_EQ(d.ZList("cbAdemco", i)->currentIndex(), c.items.isEmpty() ? -1 : 0) << i;
    }
}

// "1301|Тревога по зоне|..." becomes "130: Тревога по зоне": the code's first three characters, a
// colon and a space, then the second column, with later columns dropped. Rows marked with
// uppercase ВОССТ are left out. Lowercase восст. is kept, a line without '|' adds nothing, and an
// empty text still gives "120: ".
INSTANTIATE_TEST_SUITE_P(
    Tables, ZonesEventTable,
    testing::Values(
        TTableCase{"RestoreRowsLeftOut",
                   {"1301|Тревога по зоне|$8080FF|$000000", "1303|ВОССТ. Тревога по зоне", "1101|Пожарная тревога"},
                   {"130: Тревога по зоне", "110: Пожарная тревога"}},
        TTableCase{"MarkIsLetterCaseSensitive", {"1401|восст. без метки", "1403|ВОССТ"}, {"140: восст. без метки"}},
        TTableCase{"LinesWithoutSeparatorAddNoItem", {"просто текст", "1181|Возможность пожара"}, {"118: Возможность пожара"}},
        TTableCase{"EmptyTextIsListed", {"1201|"}, {"120: "}},
        TTableCase{"EmptyTableLeavesTheListsEmpty", {}, {}}),
    CaseName<TTableCase>);

// --- the page's own rules ----------------------------------------------------------------------

struct TDelayCase {
    std::string name;
    // Puts a delay into loop 1's field, either with setText or with typed keys.
    std::function<void(QLineEdit*)> enter;
    // The text the field must show afterwards.
    QString shown;
    QString type;  // loop 1 in partition 1 without exit delay
};

class ZonesEntryDelay : public ZonesRules, public testing::WithParamInterface<TDelayCase> {};

// In the factory state loop 1 has no exit delay, so its type depends on the entry delay alone:
// nonzero gives входной and zero gives мгновенный.
TEST_P(ZonesEntryDelay, FieldKeepsThreeDigitsAndTheTypeFollows) {
    QLineEdit* edit = d.ZEdit("meTO", 1);
    GetParam().enter(edit);
    EXPECT_EQ(edit->text(), GetParam().shown);
    EXPECT_EQ(d.ZEdit("etType", 1)->text(), GetParam().type);
}

// Values above 254 are clamped to 254 (255 and 999 alike) and short ones are padded to three
// digits (7 shows 007). An empty or non-numeric text reads as 000.
INSTANTIATE_TEST_SUITE_P(
    Entries, ZonesEntryDelay,
    testing::Values(
        TDelayCase{"Seven", [](QLineEdit* e) { e->setText("7"); }, "007", "входной"},
        TDelayCase{"AboveMaximum", [](QLineEdit* e) { e->setText("255"); }, "254", "входной"},
        TDelayCase{"FarAbove", [](QLineEdit* e) { e->setText("999"); }, "254", "входной"},
        TDelayCase{"Cleared", [](QLineEdit* e) { e->clear(); }, "000", "мгновенный"},
        TDelayCase{"NoNumber", [](QLineEdit* e) { e->setText("ab"); }, "000", "мгновенный"},
        TDelayCase{"TypedAfterSelectingAll",
                   [](QLineEdit* e) {
                       // With the whole "030" selected, typing "45" replaces it and the field
                       // shows "045".
                       e->selectAll();
                       TypeDigits(e, "45");
                   },
                   "045", "входной"},
        TDelayCase{"TypedOverTheDigits",
                   [](QLineEdit* e) {
                       // With the cursor before "030", typing "120" replaces the three digits
                       // instead of being inserted ahead of them.
                       e->setCursorPosition(0);
                       TypeDigits(e, "120");
                   },
                   "120", "входной"},
        TDelayCase{"TypedBeyondMaximum",
                   [](QLineEdit* e) {
                       // Typed digits are limited like set text: 299 shows 254.
                       e->selectAll();
                       TypeDigits(e, "299");
                   },
                   "254", "входной"}),
    CaseName<TDelayCase>);

// The factory values: from the zones page's or the partitions page's defaults, and from a page
// state far from them (a fire pair in partition 3, loop 1 elsewhere, delays set).
class ZonesDefaults : public testing::TestWithParam<const char*> {};

// Both pages are first moved far from the factory values, so the defaults command has to undo
// partition moves, flags, delays and a fire pair.
TEST_P(ZonesDefaults, BothPagesReturnToTheFactoryValues) {
    TPanelPages d(false);
    d.Zones()->SetDefaults();
    // Loop 3 goes to partition 3, which becomes a fire partition next.
    d.PickPartition(3, 3);
    d.PBox("cbFire", 3)->setChecked(true);
    // Loop 1 goes to partition 5, which is then made 24-hour.
    d.PickPartition(1, 5);
    d.PBox("cb24h", 5)->setChecked(true);
    // Exit delay 045 on partition 2, entry 012 on loop 2 and the siren on partition 2 add more
    // values away from the defaults.
    d.PEdit("meIN", 2)->setText("045");
    d.ZEdit("meTO", 2)->setText("012");
    d.PBox("cbSiren", 2)->setChecked(true);
    // Loop 4 followed its partner loop 3 into fire partition 3, so the reset starts from a real
    // fire pair.
    ASSERT_TRUE(d.FireMark(3) && d.FireMark(4));

    // The parameter names the page that is shown when the defaults command runs.
    TformIncl* page = d.Window().PageByName(QLatin1String(GetParam()));
    d.Window().ShowPage(page);
    // N1Click runs the defaults command here; whichever page it runs from, it must reset both
    // pages.
    d.Window().N1Click();

    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        // Factory layout: loop 1 alone in partition 1 and loops 2 to 6 in partition 2.
        EXPECT_EQ(d.PartitionOf(i), i == 1 ? 1 : 2);
        EXPECT_EQ(d.ZEdit("meTO", i)->text(), i == 1 ? "030" : "000");
        EXPECT_EQ(d.ZEdit("etType", i)->text(), i == 1 ? "входной" : "мгновенный");
        // The zones page's meIN shows the exit delay of the loop's partition, so it returns to 000
        // as well.
        EXPECT_EQ(d.ZEdit("meIN", i)->text(), "000");
        EXPECT_EQ(d.ZEdit("etState", i)->text(), "Нормальное");
        EXPECT_EQ(d.ZList("cbNorm", i)->currentText(), "Замкнутое");
        EXPECT_TRUE(d.ZList("cbNorm", i)->isEnabled());
        EXPECT_EQ(d.ZList("cbAdemco", i)->currentIndex(), 16);
        EXPECT_EQ(d.ZList("cbAdemco", i)->currentText(), "130: Тревога по зоне");
        EXPECT_TRUE(d.ZList("cbAdemco", i)->isEnabled());
        EXPECT_TRUE(d.ZEdit("meTO", i)->isEnabled());
        EXPECT_FALSE(d.FireMark(i));

        // The same index walks over partitions 1 to 6 on the partitions page.
        const int p = i;
        EXPECT_EQ(d.PEdit("etState", p)->text(), "Снято");
        EXPECT_TRUE(d.PBox("cbQuick1", p)->isChecked() && d.PBox("cbQuick2", p)->isChecked());
        EXPECT_TRUE(d.PBox("cbQuick1", p)->isEnabled() && d.PBox("cbQuick2", p)->isEnabled());
        for (const char* flag : {"cbEmpty", "cbSiren", "cb24h", "cbFire"}) {
            EXPECT_FALSE(d.PBox(flag, p)->isChecked()) << flag;
            EXPECT_TRUE(d.PBox(flag, p)->isEnabled()) << flag;
        }
        EXPECT_EQ(d.PEdit("meIN", p)->text(), "000");
        // After the reset only partitions 1 and 2 hold loops, so only their exit boxes are
        // enabled, and the unused ones must also be unchecked.
        EXPECT_EQ(d.PBox("CheckBox", p)->isEnabled(), p <= 2);
        if (p > 2) {
            EXPECT_FALSE(d.PBox("CheckBox", p)->isChecked());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ZonesDefaults, testing::Values("formZones", "formPartitions"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Unlike the defaults, ClearPage puts every loop into partition 1, so partition 1's fire flag
// decides for all six loops. Fire gives norm index 0 and type пожарный; no fire gives index 1 and
// мгновенный. Entry delays are 000 either way, and the case runs once with each flag value.
TEST(ZonesClearPage, FirePartitionOneMarksEveryLoopUntilTheRead) {
    for (const bool fire : {true, false}) {
        SCOPED_TRACE(fire);
        TPanelPages d(false);
        d.Zones()->SetDefaults();
        d.PBox("cbFire", 1)->setChecked(fire);
        d.Zones()->ClearPage();
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(d.PartitionOf(i), 1);
            EXPECT_EQ(d.FireMark(i), fire) << i;
            EXPECT_EQ(d.ZEdit("etState", i)->text(), "Нормальное");
            EXPECT_EQ(d.ZList("cbNorm", i)->currentIndex(), fire ? 0 : 1);
            EXPECT_EQ(d.ZEdit("etType", i)->text(), fire ? "пожарный" : "мгновенный");
            EXPECT_EQ(d.ZEdit("meTO", i)->text(), "000");
        }
    }
}

// --- the loop and partition rules ----------------------------------------------------------------

class LoopPartitionRules : public ZonesRules, public testing::WithParamInterface<TPageRuleCase> {};

// Each case supplies an action on the page and the checks of the state that follows. Both run on
// the fixture's factory-value window.
TEST_P(LoopPartitionRules, PagesStayConsistent) {
    GetParam().act(d);
    GetParam().check(d);
}

// Loop 1 in partition 1, loop 2 in partition 3, then partition 3 becomes a fire partition.
void FirePairInThree(TPanelPages& d) {
    // Loop 2 leaves partition 2 for 3, which separates it from its partner loop 1 in partition 1.
    d.PickPartition(2, 3);
    // Partition 1's exit box is checked first so the cases can see it cleared once loop 1 is
    // pulled away.
    d.PBox("CheckBox", 1)->setChecked(true);
    // Setting fire last triggers the pull: loop 1 follows loop 2 into partition 3.
    d.PBox("cbFire", 3)->setChecked(true);
}

// Checks that a loop is in the given partition and carries the fire mark. Its norm must be open,
// its event the given one and its entry 000, all three locked, with type пожарный.
void ExpectFireLoop(TPanelPages& d, int loop, int partition, const char* event) {
    SCOPED_TRACE(loop);
    EXPECT_EQ(d.PartitionOf(loop), partition);
    EXPECT_TRUE(d.FireMark(loop));
    EXPECT_EQ(d.ZList("cbNorm", loop)->currentText(), "Разомкнутое");
    EXPECT_FALSE(d.ZList("cbNorm", loop)->isEnabled());
    // Every caller passes 118 for the odd loop of a pair and 110 for the even one.
    EXPECT_EQ(d.ZList("cbAdemco", loop)->currentText(), QString::fromUtf8(event));
    EXPECT_FALSE(d.ZList("cbAdemco", loop)->isEnabled());
    EXPECT_EQ(d.ZEdit("meTO", loop)->text(), "000");
    EXPECT_FALSE(d.ZEdit("meTO", loop)->isEnabled());
    EXPECT_EQ(d.ZEdit("etType", loop)->text(), "пожарный");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopPartitionRules,
    testing::Values(
        TPageRuleCase{"FirePartitionPullsThePartnerIn", FirePairInThree,
                  [](TPanelPages& d) {
                      // Loop 1 moved from partition 1 into 3 to join loop 2.
                      ExpectFireLoop(d, 1, 3, "118: Возможность пожара");
                      ExpectFireLoop(d, 2, 3, "110: Пожарная тревога");
                      // No loop is left in partition 1.
                      EXPECT_FALSE(d.PBox("CheckBox", 1)->isChecked());
                      EXPECT_FALSE(d.PBox("CheckBox", 1)->isEnabled());
                      EXPECT_FALSE(d.PEdit("meIN", 1)->isEnabled());
                      // A fire partition's exit box and exit delay are disabled even while loops
                      // use it.
                      EXPECT_FALSE(d.PBox("CheckBox", 3)->isEnabled());
                      EXPECT_FALSE(d.PEdit("meIN", 3)->isEnabled());
                      // Loops 3 and 4 stay in partition 2, so only the pair that met in partition
                      // 3 turns fire.
                      EXPECT_FALSE(d.FireMark(3));
                  }},
        TPageRuleCase{"UncheckingFireFreesThePairInItsPartition",
                  [](TPanelPages& d) {
                      FirePairInThree(d);
                      d.PBox("cbFire", 3)->setChecked(false);
                  },
                  [](TPanelPages& d) {
                      // Clearing fire leaves both loops in partition 3 with the open norm and
                      // their fire event codes but unlocks the controls. The type becomes
                      // мгновенный because the entry delay is still 000.
                      for (int loop : {1, 2}) {
                          SCOPED_TRACE(loop);
                          EXPECT_EQ(d.PartitionOf(loop), 3);
                          EXPECT_FALSE(d.FireMark(loop));
                          EXPECT_TRUE(d.ZList("cbNorm", loop)->isEnabled());
                          EXPECT_EQ(d.ZList("cbNorm", loop)->currentText(), "Разомкнутое");
                          EXPECT_TRUE(d.ZList("cbAdemco", loop)->isEnabled());
                          EXPECT_TRUE(d.ZEdit("meTO", loop)->isEnabled());
                          EXPECT_EQ(d.ZEdit("etType", loop)->text(), "мгновенный");
                      }
                      EXPECT_EQ(d.ZList("cbAdemco", 1)->currentText(), "118: Возможность пожара");
                      EXPECT_EQ(d.ZList("cbAdemco", 2)->currentText(), "110: Пожарная тревога");
                      EXPECT_TRUE(d.PBox("CheckBox", 3)->isEnabled());
                  }},
        TPageRuleCase{"PartnerPutIntoAPlainPartitionTakesThePairAlong",
                  [](TPanelPages& d) {
                      // Fire on partition 2 makes the pairs there fire; moving loop 4 out then
                      // tests the way back.
                      d.PBox("cbFire", 2)->setChecked(true);
                      // Putting loop 4 into plain partition 5 takes loop 3 along, and both lose
                      // the fire mark.
                      d.PickPartition(4, 5);
                  },
                  [](TPanelPages& d) {
                      for (int loop : {3, 4}) {
                          EXPECT_EQ(d.PartitionOf(loop), 5) << loop;
                          EXPECT_FALSE(d.FireMark(loop)) << loop;
                          EXPECT_TRUE(d.ZList("cbNorm", loop)->isEnabled()) << loop;
                      }
                      EXPECT_TRUE(d.FireMark(5) && d.FireMark(6));  // still in fire partition 2
                  }},
        TPageRuleCase{"PartnerPutIntoAnotherFirePartitionStaysFire",
                  [](TPanelPages& d) {
                      // Loops 5 and 6 are put together in partition 4, which turns fire. Partition
                      // 6 is made fire while no loop uses it.
                      d.PickPartition(5, 4);
                      d.PickPartition(6, 4);
                      d.PBox("cbFire", 4)->setChecked(true);
                      d.PBox("cbFire", 6)->setChecked(true);
                      // Moving loop 6 into fire partition 6 takes loop 5 along, and the pair stays
                      // fire in its new partition.
                      d.PickPartition(6, 6);
                  },
                  [](TPanelPages& d) {
                      ExpectFireLoop(d, 5, 6, "118: Возможность пожара");
                      ExpectFireLoop(d, 6, 6, "110: Пожарная тревога");
                  }},
        TPageRuleCase{"EveryPairInAFirePartitionBecomesFire",
                  [](TPanelPages& d) {
                      // Loops 2 and 3 are put in partition 3 while their partners sit in
                      // partitions 1 and 5. Fire on 3 then gathers both pairs there and leaves
                      // partition 5 empty.
                      d.PickPartition(4, 5);
                      d.PickPartition(2, 3);
                      d.PickPartition(3, 3);
                      d.PBox("cbFire", 3)->setChecked(true);
                  },
                  [](TPanelPages& d) {
                      ExpectFireLoop(d, 1, 3, "118: Возможность пожара");
                      ExpectFireLoop(d, 2, 3, "110: Пожарная тревога");
                      ExpectFireLoop(d, 3, 3, "118: Возможность пожара");
                      ExpectFireLoop(d, 4, 3, "110: Пожарная тревога");
                      EXPECT_FALSE(d.FireMark(5) || d.FireMark(6));
                      EXPECT_FALSE(d.PBox("CheckBox", 5)->isEnabled());  // no loop left in partition 5
                  }},
        TPageRuleCase{"PickingAFirePartitionForASecondLoop",
                  [](TPanelPages& d) {
                      // Here fire is set while no loop uses partition 3; picking it for loop 2
                      // still pulls loop 1 along.
                      d.PBox("cbFire", 3)->setChecked(true);
                      d.PickPartition(2, 3);
                  },
                  [](TPanelPages& d) {
                      ExpectFireLoop(d, 1, 3, "118: Возможность пожара");
                      ExpectFireLoop(d, 2, 3, "110: Пожарная тревога");
                  }},
        TPageRuleCase{"TwentyFourHourPartitionWithExitDelay",
                  [](TPanelPages& d) {
                      // Partition 2 gets exit 020 with its exit box checked, and loop 3 gets entry
                      // 015, before partition 2 becomes 24-hour.
                      d.PEdit("meIN", 2)->setText("020");
                      d.PBox("CheckBox", 2)->setChecked(true);
                      d.ZEdit("meTO", 3)->setText("015");
                      d.PBox("cb24h", 2)->setChecked(true);
                  },
                  [](TPanelPages& d) {
                      // Every loop of the 24-hour partition loses its entry delay and the delay
                      // field locks. The type shows выходной while the exit delay still reads 020.
                      for (int loop = 2; loop <= 6; ++loop) {
                          EXPECT_EQ(d.ZEdit("meTO", loop)->text(), "000") << loop;
                          EXPECT_FALSE(d.ZEdit("meTO", loop)->isEnabled()) << loop;
                          EXPECT_EQ(d.ZEdit("etType", loop)->text(), "выходной") << loop;
                          EXPECT_EQ(d.ZEdit("meIN", loop)->text(), "020") << loop;
                      }
                      EXPECT_FALSE(d.PBox("CheckBox", 2)->isChecked());
                      EXPECT_FALSE(d.PBox("CheckBox", 2)->isEnabled());
                      EXPECT_FALSE(d.PEdit("meIN", 2)->isEnabled());
                      // Loop 1, in partition 1, keeps an editable entry delay.
                      EXPECT_TRUE(d.ZEdit("meTO", 1)->isEnabled());
                  }},
        TPageRuleCase{"TwentyFourHourPartitionWithoutExitDelay",
                  [](TPanelPages& d) { d.PBox("cb24h", 1)->setChecked(true); },
                  [](TPanelPages& d) {
                      // With no exit delay, 24-hour partition 1 zeroes loop 1's factory entry 030,
                      // so the type falls to мгновенный.
                      EXPECT_EQ(d.ZEdit("meTO", 1)->text(), "000");
                      EXPECT_EQ(d.ZEdit("etType", 1)->text(), "мгновенный");
                  }},
        TPageRuleCase{"TypesFollowTheDelays",
                  [](TPanelPages& d) {
                      // Loops 3 and 4 share partition 3, which gets exit 045, and loop 5 is alone
                      // in partition 4. Loop 6 stays in partition 2 with exit 000; no exit box is
                      // checked, yet the exit delay still sets the types.
                      d.PickPartition(3, 3);
                      d.PickPartition(4, 3);
                      d.PickPartition(5, 4);
                      d.PEdit("meIN", 3)->setText("045");
                      d.ZEdit("meTO", 3)->setText("030");
                      d.ZEdit("meTO", 5)->setText("030");
                  },
                  [](TPanelPages& d) {
                      EXPECT_EQ(d.ZEdit("etType", 3)->text(), "вход/выход");  // entry 30, exit 45
                      EXPECT_EQ(d.ZEdit("etType", 4)->text(), "выходной");    // exit 45 only
                      EXPECT_EQ(d.ZEdit("etType", 5)->text(), "входной");     // entry 30 only
                      EXPECT_EQ(d.ZEdit("etType", 6)->text(), "мгновенный");  // neither
                      EXPECT_EQ(d.ZEdit("meIN", 3)->text(), "045");
                      EXPECT_EQ(d.ZEdit("meIN", 4)->text(), "045");
                  }},
        TPageRuleCase{"ExitDelayShowsAtOnceOnTheZonesPage",
                  [](TPanelPages& d) { d.PEdit("meIN", 2)->setText("255"); },
                  [](TPanelPages& d) {
                      // The partitions page clamps 255 to 254 like the entry field. Every loop in
                      // partition 2 shows the new value on the zones page at once.
                      EXPECT_EQ(d.PEdit("meIN", 2)->text(), "254");
                      for (int loop = 2; loop <= 6; ++loop) EXPECT_EQ(d.ZEdit("meIN", loop)->text(), "254") << loop;
                      EXPECT_EQ(d.ZEdit("meIN", 1)->text(), "000");
                  }},
        TPageRuleCase{"UnusedPartitionLosesItsExitBox",
                  [](TPanelPages& d) {
                      // The box is checked first so the test can see the rule clear it once loops
                      // 2 to 6 leave partition 2.
                      d.PBox("CheckBox", 2)->setChecked(true);
                      for (int loop = 2; loop <= 6; ++loop) d.PickPartition(loop, 1);
                  },
                  [](TPanelPages& d) {
                      EXPECT_FALSE(d.PBox("CheckBox", 2)->isChecked());
                      EXPECT_FALSE(d.PBox("CheckBox", 2)->isEnabled());
                      EXPECT_FALSE(d.PEdit("meIN", 2)->isEnabled());
                      EXPECT_TRUE(d.PBox("CheckBox", 1)->isEnabled());
                  }}),
    CaseName<TPageRuleCase>);

// The rules reach the codes page: a partition that no loop uses, or a 24-hour one, takes no
// user code; a used one, fire partitions included, may.
TEST_F(ZonesRules, CodePartitionBoxesFollowUseAnd24Hours) {
    // On the codes page each code has one box per partition, named cbRazd followed by the code
    // number and the partition number; code 10 in partition 1 gives cbRazd101.
    TformIncl* codes = d.Window().PageByName(QStringLiteral("formCodes"));
    auto box = [&](int code, int p) { return Ctl<QCheckBox>(codes, QStringLiteral("cbRazd%1%2").arg(code).arg(p)); };
    // Each of the ten codes gets a value and its partition-1 box checked before the rules run.
    for (int c = 1; c <= 10; ++c) {
        Ctl<QLineEdit>(codes, N("etCode", c))->setText(QString::number(1000 + c));
        box(c, 1)->setChecked(true);
    }
    // Loop 1 leaves partition 1, which is unused from now on.
    FirePairInThree(d);
    // Loop 3 goes to partition 4, which is then made 24-hour.
    d.PickPartition(3, 4);
    d.PBox("cb24h", 4)->setChecked(true);
    for (int c = 1; c <= 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(box(c, 1)->isChecked());  // unused now
        EXPECT_FALSE(box(c, 1)->isEnabled());
        EXPECT_TRUE(box(c, 3)->isEnabled());   // fire partition in use
        EXPECT_FALSE(box(c, 4)->isEnabled());  // 24 hours
        EXPECT_TRUE(box(c, 2)->isEnabled());
        EXPECT_FALSE(box(c, 6)->isEnabled());  // unused
    }
}

// The rules switch the loop-threshold page between the security and the fire layout of each
// analogue loop (loops 1-2, 3-4, 5-6).
TEST_F(ZonesRules, LoopThresholdPageShowsTheFireLayoutOfFirePairs) {
    TformIncl* acps = d.Window().PageByName(QStringLiteral("formACPs"));
    // Where the page lacks the layout panels the test is skipped rather than failing on a missing
    // control.
    if (!acps->FindControl(QStringLiteral("p1n1"))) GTEST_SKIP() << "the loop-threshold page has no layout panels yet";
    // Analogue loop n shows its fire layout when panel p1n<n> is hidden and p2n<n> is visible; n =
    // 2 covers loops 3 and 4.
    auto fireLayout = [&](int n) {
        return Ctl<QWidget>(acps, N("p1n", n))->isHidden() && !Ctl<QWidget>(acps, N("p2n", n))->isHidden();
    };
    // Only the pair 3-4 enters fire partition 3 (loop 4 is pulled in), so only analogue loop 2
    // switches.
    d.PickPartition(3, 3);
    d.PBox("cbFire", 3)->setChecked(true);
    EXPECT_FALSE(fireLayout(1));
    EXPECT_TRUE(fireLayout(2));
    EXPECT_FALSE(fireLayout(3));
    // The defaults command is run from the zones page.
    d.Window().ShowPage(d.Zones());
    d.Window().N1Click();  // defaults: loops 3 and 4 back in partition 2
    EXPECT_EQ(d.PartitionOf(3), 2);
    EXPECT_FALSE(d.FireMark(3) || d.FireMark(4));
    EXPECT_FALSE(fireLayout(2));
    // The security panel must be visible again, not merely the fire panel hidden.
    EXPECT_FALSE(Ctl<QWidget>(acps, N("p1n", 2))->isHidden());
}

// --- reading and writing against the panel ---------------------------------------------------

struct TZoneReadCase {
    std::string name;
    // The zone records the emulated panel answers with, one per loop. Per the rows below, each
    // record holds a state digit, a norm digit, a partition digit, a three-character event code
    // and two hex digits of entry delay.
    std::array<std::string, 6> zones;
    // The partition records, nine characters each, as built by kPlainPartitions or Partition().
    std::array<std::string, 6> partitions;
    TZoneRows rows;
    // The fire mark each loop must carry after the read.
    std::array<bool, 6> fire;
};

// Each of the six partitions has state 0, no flags set and exit delay 1E.
const std::array<std::string, 6> kPlainPartitions{"00000001E", "00000001E", "00000001E",
                                                  "00000001E", "00000001E", "00000001E"};

class ZonesRead : public testing::TestWithParam<TZoneReadCase> {};

TEST_P(ZonesRead, PageShowsThePanelsZones) {
    const TZoneReadCase& c = GetParam();
    // The default construction talks to the emulated panel, which answers the read commands.
    TPanelPages d;
    // The panel state is set before the read, so the answers carry the case's records.
    d.Emu().UpdatePanel([&](PanelState& s) {
        s.zones = c.zones;
        s.partitions = c.partitions;
    });
    d.ShowZones();
    d.Run(&TformMain::tbtnReadClick);

    EXPECT_EQ(RowsOf(d), c.rows);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(d.FireMark(i), c.fire[static_cast<size_t>(i - 1)]) << i;
    // Reading the zones page reads the partitions first and the codes after the zones.
    const auto commands = d.Emu().Commands();
    // Gives a command's position in the log, or the log's size if the command was never sent, so
    // the last check holds only if "k" was sent.
    const auto at = [&](const char* command) { return std::find(commands.begin(), commands.end(), command) - commands.begin(); };
    EXPECT_LT(at("p"), at("z"));
    EXPECT_LT(at("z"), at("k"));
    EXPECT_LT(at("k"), static_cast<long>(commands.size()));
}

// "0111301E" gives Нормальное, norm 1, partition 1, code 130 and entry 0x1E = 30, shown "030".
// "1021100F" gives Нарушенное, 0, 2, 110, "015". A delay of 01 shows as 000, and FF (255) shows as
// 254.
INSTANTIATE_TEST_SUITE_P(
    Records, ZonesRead,
    testing::Values(
        TZoneReadCase{"StatesNormsCodesAndDelays",
                      {"0111301E", "1021100F", "20311801", "01412000", "00513100", "016999FF"},
                      kPlainPartitions,
                      {{{"Нормальное", 1, 1, "130", "030"},
                        {"Нарушенное", 0, 2, "110", "015"},
                        {"Аварийное", 0, 3, "118", "000"},
                        {"Нормальное", 1, 4, "120", "000"},
                        {"Нормальное", 0, 5, "131", "000"},
                        // An event code missing from the table is shown as it stands.
                        {"Нормальное", 1, 6, "999", "254"}}},
                      {false, false, false, false, false, false}},
        TZoneReadCase{"FirePartitionPullsThePartnerIn",
                      {"0111301E", "01113000", "01213000", "01213000", "01313014", "01113000"},
                      {"00000001E", "00000001E", Partition("1110001"), "00000001E", "00000001E", "00000001E"},
                      {{{"Нормальное", 1, 1, "130", "030"},
                        {"Нормальное", 1, 1, "130", "000"},
                        {"Нормальное", 1, 2, "130", "000"},
                        {"Нормальное", 1, 2, "130", "000"},
                        {"Нормальное", 0, 3, "118", "000"},
                        {"Нормальное", 0, 3, "110", "000"}}},
                      {false, false, false, false, true, true}},
        // A zone without a partition (digit 0) selects none. Digits out of range make the
        // whole answer no value (see the failed-read tests).
        TZoneReadCase{"ZoneWithoutPartitionSelectsNone",
                      {"01113000", "01213000", "01013000", "01213000", "01113000", "01113000"},
                      kPlainPartitions,
                      {{{"Нормальное", 1, 1, "130", "000"},
                        {"Нормальное", 1, 2, "130", "000"},
                        {"Нормальное", 1, 0, "130", "000"},
                        {"Нормальное", 1, 2, "130", "000"},
                        {"Нормальное", 1, 1, "130", "000"},
                        {"Нормальное", 1, 1, "130", "000"}}},
                      {false, false, false, false, false, false}}),
    CaseName<TZoneReadCase>);

struct TZoneWriteCase {
    std::string name;
    // The edit made on the page after the defaults and before the write.
    std::function<void(TPanelPages&)> edit;
    std::array<std::string, 6> zones;  // as the panel holds them afterwards
    std::vector<int> skipped = {};     // loops that are not written, each named in the log pane
};

// The log pane's lines that name a loop left unwritten.
QStringList SkippedLoopLines(TPanelPages& d) {
    // Keeps, in log order, the lines containing "Шлейф <number> не записан".
    return d.Rig().LogLines().filter(QRegularExpression(QStringLiteral("Шлейф \\d+ не записан")));
}

class ZonesWrite : public testing::TestWithParam<TZoneWriteCase> {};

TEST_P(ZonesWrite, PanelHoldsThePagesZones) {
    const TZoneWriteCase& c = GetParam();
    TPanelPages d;
    d.ShowZones();
    // The defaults give every case the same starting page before its edit.
    d.Window().N1Click();
    c.edit(d);
    // Every zone is filled with 22622222 after the edits and before the write, so a record still
    // equal to it was not written.
    d.Emu().UpdatePanel([](PanelState& s) { s.zones.fill("22622222"); });
    d.Run(&TformMain::tbtnWriteClick);

    EXPECT_EQ(d.Emu().Panel().zones, c.zones);
    const QStringList skipped = SkippedLoopLines(d);
    // The ASSERT keeps the loop below from indexing past the list of found lines.
    ASSERT_EQ(skipped.size(), static_cast<qsizetype>(c.skipped.size())) << skipped.join(u'\n').toStdString();
    for (size_t k = 0; k < c.skipped.size(); ++k)
        EXPECT_TRUE(skipped[static_cast<qsizetype>(k)].contains(QStringLiteral("Шлейф %1 не записан").arg(c.skipped[k])))
            << skipped[static_cast<qsizetype>(k)].toStdString();
    // Writing the zones page writes the partitions and the codes too.
    EXPECT_EQ(d.CommandsStarting("p").size(), 6u);
    // At least one kB= command shows the codes were written too.
    EXPECT_FALSE(d.CommandsStarting("kB=").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ZonesWrite,
    testing::Values(
        TZoneWriteCase{"FactoryValues", [](TPanelPages&) {},
                       {"0111301E", "01213001", "01213001", "01213001", "01213001", "01213001"}},
        TZoneWriteCase{"EditedLoops",
                       [](TPanelPages& d) {
                           // Loop 3 gets norm index 0, partition 4, event 120 and entry 045. Since
                           // 45 is 2D in hex, its record is 0041202D.
                           d.ZList("cbNorm", 3)->setCurrentIndex(0);
                           d.PickPartition(3, 4);
                           SelectEvent(d.ZList("cbAdemco", 3), "120");
                           d.ZEdit("meTO", 3)->setText("045");
                           // 254 is written as FE.
                           d.ZEdit("meTO", 6)->setText("254");
                       },
                       {"0111301E", "01213001", "0041202D", "01213001", "01213001", "012130FE"}},
        TZoneWriteCase{"FirePair",
                       [](TPanelPages& d) {
                           // Loop 5 joins partition 6, and fire on 6 pulls loop 6 in. Both are
                           // written with norm 0, partition 6, codes 118 and 110, and delay 01.
                           d.PickPartition(5, 6);
                           d.PBox("cbFire", 6)->setChecked(true);
                       },
                       {"0111301E", "01213001", "01213001", "01213001", "00611801", "00611001"}},
        TZoneWriteCase{"StatesAsRead",
                       [](TPanelPages& d) {
                           // The state digit follows the shown text: Нарушенное gives 1, Аварийное
                           // 2 and any other text 0, as loop 4 shows.
                           d.ZEdit("etState", 2)->setText("Нарушенное");
                           d.ZEdit("etState", 3)->setText("Аварийное");
                           d.ZEdit("etState", 4)->setText("что-то");
                       },
                       {"0111301E", "11213001", "21213001", "01213001", "01213001", "01213001"}},
        // A loop without a partition 1 to 6 has no record a panel holds: it is left alone, and
        // the other loops are written.
        TZoneWriteCase{"LoopWithoutPartition", [](TPanelPages& d) { d.ZList("cbRazdNum", 3)->setCurrentIndex(-1); },
                       {"0111301E", "01213001", "22622222", "01213001", "01213001", "01213001"},
                       {3}},
        // A loop without an event code is left alone; the other loops are written.
        TZoneWriteCase{"LoopsWithoutEvent",
                       [](TPanelPages& d) {
                           // Index -1 leaves each of the two lists with no selection.
                           d.ZList("cbAdemco", 2)->setCurrentIndex(-1);
                           d.ZList("cbAdemco", 5)->setCurrentIndex(-1);
                       },
                       {"0111301E", "22622222", "01213001", "01213001", "22622222", "01213001"},
                       {2, 5}}),
    CaseName<TZoneWriteCase>);

// What the panel holds comes back unchanged through a read and a write, event codes missing
// from the table included; a delay of 0 comes back as 1, since the page shows both as "000".
TEST(ZonesRoundTrip, ReadThenWriteGivesThePanelItsZonesBack) {
    TPanelPages d;
    // Codes 999 on loop 3 and 9A7 on loop 6 are missing from the table. Loop 4's entry is 0x64 =
    // 100, and loop 5's entry is 00.
    const std::array<std::string, 6> zones{"0111301E", "1021100F", "20399901", "01413064", "00513100", "0169A7FE"};
    d.Emu().UpdatePanel([&](PanelState& s) { s.zones = zones; });
    d.ShowZones();
    const int tableItems = d.ZList("cbAdemco", 1)->count();
    // The second read checks that reading the same missing code again adds no second item.
    for (int read = 0; read < 2; ++read) d.Run(&TformMain::tbtnReadClick);
    // A code missing from the table is shown by its number and a note, as one more item.
    EXPECT_EQ(d.ZList("cbAdemco", 3)->currentText(), QStringLiteral("999: нет в таблице событий"));
    EXPECT_EQ(d.ZList("cbAdemco", 6)->currentText(), QStringLiteral("9A7: нет в таблице событий"));
    // Each of these lists has exactly one extra item.
    for (int loop : {3, 6}) EXPECT_EQ(d.ZList("cbAdemco", loop)->count(), tableItems + 1) << loop;
    // Loop 1's list stays as the table builds it, since the extra items belong only to the loops
    // that need them.
    EXPECT_EQ(d.ZList("cbAdemco", 1)->count(), tableItems);
    EXPECT_EQ(d.ZList("cbAdemco", 1)->currentText(), QStringLiteral("130: Тревога по зоне"));

    // Different records are put on the panel first, so the comparison proves the write.
    d.Emu().UpdatePanel([](PanelState& s) { s.zones.fill("01113001"); });
    d.Run(&TformMain::tbtnWriteClick);
    std::array<std::string, 6> expected = zones;
    // Loop 5's delay 00 shows as 000 and is written back as 01.
    expected[4] = "00513101";
    EXPECT_EQ(d.Emu().Panel().zones, expected);
}

// A code the table does not hold, saved in a settings file or current.ini, comes back as that
// code wherever the file is loaded: in a new session, where the list has no item for it, and on
// another panel, whose own missing code holds that place in the list.
struct TUnlistedFileCase {
    std::string name;
    // After panel A's zones were read (and its file saved, `file` its path): what happens until
    // the page is written.
    std::function<void(TPanelPages&, const QString& file)> then;
};

class ZonesUnlistedCodeInAFile : public testing::TestWithParam<TUnlistedFileCase> {};

TEST_P(ZonesUnlistedCodeInAFile, LoadsBackAsTheSameCode) {
    // Panel A holds codes 999 on loop 3 and 9A7 on loop 6, which the table lacks. Loop 5 holds 131
    // with norm 0.
    const std::array<std::string, 6> panelA{"0111301E", "01211001", "01399901", "01412005", "00513107", "0169A7FE"};
    TPanelPages d;
    d.Emu().UpdatePanel([&](PanelState& s) { s.zones = panelA; });
    d.ShowZones();
    d.Run(&TformMain::tbtnReadClick);
    const QString file = d.Rig().Folder() + QStringLiteral("panelA.ini");
    // The file saved here is what the file cases load back.
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));

    GetParam().then(d, file);
    EXPECT_EQ(d.ZList("cbAdemco", 3)->currentText(), QStringLiteral("999: нет в таблице событий"));
    EXPECT_EQ(d.ZList("cbAdemco", 6)->currentText(), QStringLiteral("9A7: нет в таблице событий"));
    // After the sentinel fill the panel must receive panel A's records exactly, so the loaded
    // codes, not bare list positions, reach the panel.
    d.Emu().UpdatePanel([](PanelState& s) { s.zones.fill("22622222"); });
    d.Run(&TformMain::tbtnWriteClick);
    EXPECT_EQ(d.Emu().Panel().zones, panelA);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ZonesUnlistedCodeInAFile,
    testing::Values(TUnlistedFileCase{"SettingsFileInANewSession",
                                      [](TPanelPages& d, const QString& file) {
                                          // After the restart and reconnection the defaults reset
                                          // the page, so only the loaded file can bring back the
                                          // missing codes.
                                          d.Rig().Restart();
                                          d.Rig().Connect(2);
                                          d.ShowZones();
                                          d.Window().N1Click();
                                          d.Window().LoadSettingsFile(file);
                                      }},
                    TUnlistedFileCase{"CurrentIniAfterARestart",
                                      [](TPanelPages& d, const QString&) {
                                          // No file is loaded; the values must come back from what
                                          // the program reloads at start.
                                          d.Rig().Restart();
                                          d.Rig().Connect(2);
                                          d.ShowZones();
                                      }},
                    TUnlistedFileCase{"SettingsFileOnAnotherPanel",
                                      [](TPanelPages& d, const QString& file) {
                                          // Panel B has missing codes of its own on loops 3 and 5.
                                          d.Emu().UpdatePanel([](PanelState& s) {
                                              // Panel B's loop 3 code 998 and loop 5 code 997
                                              // become extra items of their own lists. Loop 3's
                                              // extra item sits where panel A's 999 was saved.
                                              s.zones = {"0111301E", "01211001", "01399801", "01412000", "00599701", "01613000"};
                                          });
                                          d.Run(&TformMain::tbtnReadClick);
                                          ASSERT_EQ(d.ZList("cbAdemco", 3)->currentText(), QStringLiteral("998: нет в таблице событий"));
                                          d.Window().LoadSettingsFile(file);
                                          // Loop 5 returns to its table item 131 instead of
                                          // staying on panel B's extra 997 item.
                                          EXPECT_EQ(d.ZList("cbAdemco", 5)->currentText().left(3), QStringLiteral("131"));
                                      }}),
    CaseName<TUnlistedFileCase>);

// The code a file keeps beside a loop's list position: a code of the table selects its item, a
// missing one its own item, and a text that is no event code is named in the log pane and the
// position loads as in a file without it.
TEST(ZonesCodeKey, CodeKeptBesideThePositionIsChecked) {
    TPanelPages d(false);
    // The defaults run first so every list holds the table's items before the file is loaded.
    d.Window().N1Click();
    // The position of the 120 item is written for every loop, so a code that differs from it shows
    // whether the code or the position wins.
    const int item120 = d.ZList("cbAdemco", 1)->findText(QStringLiteral("120:"), Qt::MatchStartsWith);
    ASSERT_GE(item120, 0);
    const QString file = d.Rig().Folder() + QStringLiteral("handmade.ini");
    {
        TIniFile ini(file);
        for (int loop = 1; loop <= 6; ++loop) ini.WriteString("formZones", N("cbAdemco", loop), QString::number(item120));
        // Loop 1 gets a table code. The others get lowercase "9a7", a non-hex text, four
        // characters and an empty text; loop 6 gets no code key at all.
        ini.WriteString("formZones", "cbAdemcoCode1", "130");
        ini.WriteString("formZones", "cbAdemcoCode2", "9a7");
        ini.WriteString("formZones", "cbAdemcoCode3", "zz");
        ini.WriteString("formZones", "cbAdemcoCode4", "1300");
        ini.WriteString("formZones", "cbAdemcoCode5", "");
        ASSERT_TRUE(ini.UpdateFile());
    }
    d.Window().LoadSettingsFile(file);
    EXPECT_EQ(d.ZList("cbAdemco", 1)->currentText(), QStringLiteral("130: Тревога по зоне"));
    // The lowercase code is accepted and shown in uppercase as a missing code's own item.
    EXPECT_EQ(d.ZList("cbAdemco", 2)->currentText(), QStringLiteral("9A7: нет в таблице событий"));
    for (int loop : {3, 4, 5, 6}) EXPECT_EQ(d.ZList("cbAdemco", loop)->currentIndex(), item120) << loop;
    for (const char* value : {"«zz»", "«1300»", "«»"})
        EXPECT_TRUE(WaitUntil([&] { return d.Rig().LogLines().filter(QString::fromUtf8(value)).size() == 1; }, 5s)) << value;
    // A valid code is not named in the log.
    EXPECT_TRUE(d.Rig().LogLines().filter(QStringLiteral("«130»")).isEmpty());
}

// --- bad input ---------------------------------------------------------------------------------

struct TBadZonesCase {
    std::string name;
    std::string answer;  // to "z"
};

class ZonesBadAnswer : public testing::TestWithParam<TBadZonesCase> {};

TEST_P(ZonesBadAnswer, PageKeepsWhatItShowedAndTheCodesAreStillRead) {
    TPanelPages d;
    // The panel answers "z" with the case's framed text instead of its zones.
    d.Emu().SetReply("z", DeviceEmulator::Framed(1, GetParam().answer));
    d.ShowZones();
    // The defaults give a known page to compare against after the read.
    d.Window().N1Click();
    const auto shown = RowsOf(d);
    d.Run(&TformMain::tbtnReadClick);

    // The whole answer is dropped: not even the well-formed records change any row.
    EXPECT_EQ(RowsOf(d), shown);
    // The read still goes on to the codes, sending k exactly once.
    EXPECT_EQ(d.CountOf("k"), 1);
}

// The answers have five records instead of six, a seven-character sixth record, delay XY that is
// not hex, and a state that is not a digit.
INSTANTIATE_TEST_SUITE_P(
    Answers, ZonesBadAnswer,
    testing::Values(TBadZonesCase{"FiveRecords", "0111301E 0111301E 0111301E 0111301E 0111301E"},
                    TBadZonesCase{"ShortRecord", "0111301E 0111301E 0111301E 0111301E 0111301E 0111301"},
                    TBadZonesCase{"DelayNotHex", "0111301E 0111301E 0111301E 0111301E 0111301E 011130XY"},
                    TBadZonesCase{"StateNotADigit", "X111301E 0111301E 0111301E 0111301E 0111301E 0111301E"}),
    CaseName<TBadZonesCase>);

// Without an event table the event lists are empty: no loop has an event code, so no zone is
// sent, each loop is named in the log pane, and the panel keeps its zones; the partitions are
// still written.
TEST(ZonesWriteWithoutEvents, NoZoneIsSent) {
    TPanelPages d;
    QFile file(d.Rig().Folder() + QStringLiteral("Messages.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is truncated to zero bytes, so the restarted program has an empty event table.
    file.close();
    d.Rig().Restart();
    d.Rig().Connect(2);
    d.ShowZones();
    d.Window().N1Click();
    // A snapshot of the panel's zones, compared after the write.
    const auto before = d.Emu().Panel().zones;
    d.Run(&TformMain::tbtnWriteClick);
    EXPECT_TRUE(d.CommandsStarting("z").empty());
    EXPECT_EQ(d.Emu().Panel().zones, before);
    // One log line for each of the six loops.
    EXPECT_EQ(SkippedLoopLines(d).size(), 6);
    EXPECT_EQ(d.CommandsStarting("p").size(), 6u);
}

// --- read-all and write-all --------------------------------------------------------------------

TEST(ZonesBatch, ReadAllAndWriteAllHandleZonesAndPartitionsOnceEach) {
    TPanelPages d;
    d.Emu().UpdatePanel([](PanelState& s) {
        // Loop 4 goes into partition 3, and partition 3 becomes a fire partition.
        s.zones[3] = "01313014";
        s.partitions[2] = Partition("1110001");
    });
    d.Run(&TformMain::tbtnReadAllClick);
    // Each of the three read commands goes out once, though read-all covers both the zones and
    // partitions pages.
    EXPECT_EQ(d.CountOf("p"), 1);
    EXPECT_EQ(d.CountOf("z"), 1);
    EXPECT_EQ(d.CountOf("k"), 1);
    // The rules ran after the read: loop 4 in fire partition 3 took loop 3 along.
    EXPECT_EQ(d.PartitionOf(3), 3);
    EXPECT_TRUE(d.FireMark(3) && d.FireMark(4));

    d.Run(&TformMain::tbtnWriteAllClick);
    // Each of these commands is sent once, so write-all writes no record twice.
    for (const char* command : {"p1=", "p6=", "z1=", "z6=", "kB="}) EXPECT_EQ(d.CommandsStarting(command).size(), 1u) << command;
    // Loop 3 is written in fire form: norm 0, partition 3, code 118 and delay 01.
    EXPECT_EQ(d.Emu().Panel().zones[2], "00311801");
}

}  // namespace
