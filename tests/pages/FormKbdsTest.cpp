// The network-number page and its dialog, in the real main window offscreen; the list read and
// write against an emulated RS-485 module.
#include "guisupport/MainWindowRig.h"

#include "engine/MsgFile.h"
#include "engine/OutArray.h"
#include "pages/FormKbdConfig.h"
#include "pages/FormKbds.h"
#include "ui/IniFile.h"
#include "ui/FormMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {

// The write cases use its four-digit form "000A" as the entry that must be dropped. The write
// test's last check expects the common page's etObjN field to show the same text.
constexpr int OwnNumber = 0x0A;  // the emulated module's number, which the rig connects to

// Gives upper-case hexadecimal padded on the left to four digits, as the grid shows numbers: 10
// gives "000A" and 0xA013 gives "A013". rightJustified pads but does not cut, so five-digit values
// would stay five digits.
QString Hex4(int n) { return QString::number(n, 16).toUpper().rightJustified(4, QLatin1Char('0')); }

// A recognisable network number for entry i, letters included.
int NumberOf(int i) { return 0xA000 + i * 0x13; }

// Uses each case's name as the gtest parameter suffix. gtest accepts only letters, digits and
// underscores there, which is why every case name is a single word such as "AboveFull".
template <typename Pred>
std::string TestName(const testing::TestParamInfo<Pred>& info) { return info.param.name; }

// The page and its dialog inside the real window.
class TKbdsDriver {
public:
    // Looks the page up by object name once. static_cast does no check, so "formKbds" must name a
    // TformKbds page. The driver holds only pointers, so it must not outlive the window.
    explicit TKbdsDriver(TformMain& w) : w_(w), page_(static_cast<TformKbds*>(w.PageByName(QStringLiteral("formKbds")))) {}

    TformKbds& Page() { return *page_; }
    // The dialog is reached through the page on every call, so the accessors follow whatever
    // dialog the page holds at that moment.
    TFormKbdConfig& Dialog() { return *page_->KbdConfig(); }
    // Field, Action and Delete search the dialog's children by object name on each call instead of
    // caching widgets.
    QLineEdit& Field() { return *Dialog().findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    QPushButton& Action() { return *Dialog().findChild<QPushButton*>(QStringLiteral("Button1")); }
    QPushButton& Delete() { return *Dialog().findChild<QPushButton*>(QStringLiteral("Button2")); }
    // The count field's raw text is what the page keeps as its count; tests set it directly to "",
    // "x1" or "300".
    QLineEdit& CountEdit() { return *qobject_cast<QLineEdit*>(page_->FindControl(QStringLiteral("etKBSNum"))); }
    QComboBox& Code() { return *qobject_cast<QComboBox*>(page_->FindControl(QStringLiteral("cbACIDcode"))); }

    // Returns the text unparsed, so a test can compare "x1" or an empty field as they stand.
    QString CountText() { return CountEdit().text(); }
    // Column "№ в сети" of rows 1..last.
    QStringList Rows(int last = TformKbds::MaxEntries) {
        QStringList rows;
        // Grid row r holds entry r-1, and the network number is in column 1. Row 0 and column 0
        // are never read.
        for (int r = 1; r <= last; ++r) rows << page_->Cell(1, r);
        return rows;
    }
    // The entries up to the count, the rest of the grid "0000" (as a read or the dialog leaves it).
    void SetList(const QStringList& entries) {
        // Every row up to MaxEntries is written, padded with "0000", so no stale value survives
        // beyond the list. For {"0001","0002"}, rows 1-2 hold those, the rest hold "0000", and the
        // count is 2.
        for (int r = 1; r <= TformKbds::MaxEntries; ++r)
            page_->SetCell(1, r, r <= entries.size() ? entries[r - 1] : QStringLiteral("0000"));
        // The count is set after the cells, so it ends up describing the rows just written.
        page_->SetCount(static_cast<int>(entries.size()));
    }
    // Reads only as many rows as the page's own count, so the result follows the page after a
    // read, a load or a dialog edit.
    QStringList List() { return Rows(page_->Count()); }

    void ShowPage() {
        w_.ShowPage(page_);
        // Clicks and pixel grabs need real on-screen rectangles, so this waits until the grid is
        // visible and its viewport is taller than 60 pixels, for at most two seconds.
        WaitUntil([&] { return page_->Grid()->isVisible() && page_->Grid()->viewport()->height() > 60; }, 2s);
    }
    void PressAdd() { qobject_cast<QPushButton*>(page_->FindControl(QStringLiteral("Button1")))->click(); }
    void PressOnCell(int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        QTableWidget* grid = page_->Grid();
        // An off-screen row would give a rectangle outside the viewport, so the row is scrolled
        // into view before its centre is taken.
        grid->scrollToItem(grid->item(row, col));
        // Only a press is sent, with no release, so these tests rely on the page reacting to the
        // press itself.
        press(grid->viewport(), grid->visualItemRect(grid->item(row, col)).center(), button);
    }
    void PressOnHeader() {
        QHeaderView* header = page_->Grid()->horizontalHeader();
        // Aims 5 pixels into header section 1 at the header's top, which is the heading of the
        // network-number column.
        press(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5), Qt::LeftButton);
    }
    void Type(const QString& keys) {
        // The field is emptied first, so the typed keys replace the proposal instead of appending
        // to it.
        Field().clear();
        for (const QChar c : keys) {
            // Key code 0 with only the text set means the field's own input handling decides what
            // stays. That is how "0z-0a" ends as "00A".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&Field(), &press);
        }
    }
    // The dialog is modal over the window: while it is visible the main window is disabled, as the
    // dialog cases check in pairs.
    bool DialogOpen() { return Dialog().isVisible(); }
    bool WindowEnabled() { return w_.isEnabled(); }

private:
    static void press(QWidget* target, QPoint at, Qt::MouseButton button) {
        // The event carries both the local point and its global position. The pressed button is
        // also the only held button.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    TformMain& w_;
    TformKbds* page_;
};

// A module connection with the network-number page shown.
class KbdsOnModule {
public:
    // The version text is set before Connect so the connection sees it. With "100.004" the page
    // neither reads nor writes the link-loss code.
    explicit KbdsOnModule(const std::string& version = "VER RS485 100.005") : rig_(DeviceEmulator::Kind::Module) {
        rig_.Emulator().UpdateModule([&](ModuleState& s) { s.versionText = version; });
        rig_.Connect(1);
        auto* tree = qobject_cast<QTreeWidget*>(rig_.Window().WindowControl(QStringLiteral("tv1")));
        // The node is matched by exact text anywhere in the tree. An empty result raises an
        // exception, which fails the test before any step runs.
        const auto nodes = tree->findItems(QStringLiteral("Настройки Торвикс"), Qt::MatchExactly | Qt::MatchRecursive);
        if (nodes.isEmpty()) throw std::runtime_error("no network-number node in the module tree");
        tree->setCurrentItem(nodes.front());
        // Selecting the node shows the page only once events are processed, so this waits until
        // the window's current page is this one.
        if (!WaitUntil([&] { return rig_.Window().CurrentPage() == &kbds_.Page(); }))
            throw std::runtime_error("the network-number page was not shown");
    }

    TMainWindowRig& Rig() { return rig_; }
    DeviceEmulator& Emu() { return rig_.Emulator(); }
    TKbdsDriver& Kbds() { return kbds_; }

    // Runs a page command and waits until the command whose text starts with `last` has reached
    // the module and the busy state has ended with every queued value applied.
    void Run(void (TformMain::*command)(), const std::string& last) {
        // The emulator log is cleared first, so Commands and CommandsStartingWith afterwards see
        // only this command's traffic.
        Emu().ClearLog();
        (rig_.Window().*command)();
        // The worker calls onto this thread meanwhile, so the wait keeps serving events.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto commands = Emu().Commands();
                // rfind(last, 0) == 0 is a prefix test, so "AF" also matches "AF=..." frames.
                // Reads wait on "AF" and writes on "AF=", each the last step of its command.
                return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return c.rfind(last, 0) == 0; });
            },
            30s))
            << "no " << last;
        // Reaching the module is not enough: the override cursor must be gone and OutArray must
        // have no pending values before the page is checked. A failed ASSERT here only leaves Run,
        // and the caller's checks still run.
        ASSERT_TRUE(WaitUntil([&] {
            return QApplication::overrideCursor() == nullptr && rig_.Window().OutArray()->PendingCount() == 0;
        }));
    }
    // Commands are sorted by their first character, case-sensitive: 'K' for entry reads and writes
    // such as "K01=0202", 'k' for the count such as "k=02".
    std::vector<std::string> CommandsStartingWith(char c) {
        std::vector<std::string> out;
        for (const std::string& command : Emu().Commands())
            if (!command.empty() && command[0] == c) out.push_back(command);
        return out;
    }

private:
    // rig_ is declared before kbds_, so the rig exists when kbds_ is built from rig_.Window().
    TMainWindowRig rig_;
    TKbdsDriver kbds_{rig_.Window()};
};

// --- read ---------------------------------------------------------------------------------

struct ReadCase {
    std::string name;
    // The count the emulated module reports, which may exceed what the grid holds.
    int deviceCount;
};

class KbdsRead : public testing::TestWithParam<ReadCase> {};

// Fills the module, then checks that a read replaces every row, the count and the link-loss code
// selection.
TEST_P(KbdsRead, PageShowsTheModulesList) {
    const ReadCase& c = GetParam();
    KbdsOnModule m;
    m.Emu().UpdateModule([&](ModuleState& s) {
        s.networkCount = c.deviceCount;
        // All 256 slots are filled, so any count reads known values: slot 1 is 0xA000 + 0x13 =
        // 0xA013, shown as "A013".
        for (int i = 0; i < 256; ++i) s.networkNumbers[static_cast<size_t>(i)] = NumberOf(i);
        // The module stores "1307". After the read the combo is expected to select item "3071",
        // and the write test expects "1307" back after selecting "3071".
        s.linkLossCode = "1307";
    });
    // Stale values that the read must not leave behind.
    m.Kbds().SetList(QStringList(TformKbds::MaxEntries, QStringLiteral("FFFF")));
    m.Kbds().Code().setCurrentIndex(5);

    m.Run(&TformMain::tbtnReadClick, "AF");

    // For 255 reported entries only MaxEntries rows can be shown, so shown is 254. For 0 and 5 it
    // equals the count.
    const int shown = std::min(c.deviceCount, TformKbds::MaxEntries);
    // The count text keeps the reported value even above the grid size, so "255" shows for the
    // AboveFull case.
    EXPECT_EQ(m.Kbds().CountText(), QString::number(c.deviceCount));
    QStringList expected;
    // For 5 entries, rows 1-5 expect "A000", "A013", "A026", "A039", "A04C", and every later row
    // "0000".
    for (int r = 1; r <= TformKbds::MaxEntries; ++r) expected << (r <= shown ? Hex4(NumberOf(r - 1)) : QStringLiteral("0000"));
    EXPECT_EQ(m.Kbds().Rows(), expected);
    const auto reads = m.CommandsStartingWith('K');
    // One 'K' read per shown entry, with no retries since the emulator answers normally.
    ASSERT_EQ(reads.size(), static_cast<size_t>(shown));
    if (shown > 0) {
        // The index goes out as two hex digits from Hex4(...).right(2): the fifth entry is "K04",
        // and entry 254 is Hex4(253) = "00FD", so "KFD".
        EXPECT_EQ(reads.back(), "K" + Hex4(shown - 1).right(2).toStdString());
    }
    // The selection is checked by index in MsgFile and by the combo text, which joins code and
    // message with ": ".
    EXPECT_EQ(m.Kbds().Code().currentIndex(), MsgFile.IndexOf(QStringLiteral("3071")));
    EXPECT_EQ(m.Kbds().Code().currentText(), QStringLiteral("3071: Автотест не прошел"));
}

INSTANTIATE_TEST_SUITE_P(Counts, KbdsRead,
                         testing::Values(ReadCase{"None", 0}, ReadCase{"Five", 5},
                                         // 254 entries read, the count shown as reported
                                         ReadCase{"AboveFull", 255}),
                         TestName<ReadCase>);

struct ReadFaultCase {
    std::string name;
    // Installed on the emulator after the module's list is set, so its reply overrides the normal
    // answer.
    std::function<void(DeviceEmulator&)> fault;
    // Expected count text and rows 1..3 after the read, and entryReads is how many 'K' commands
    // the read sent.
    QString count;
    QStringList rows;  // rows 1..3
    size_t entryReads;
};

class KbdsReadFault : public testing::TestWithParam<ReadFaultCase> {};

// A bad count stops the list read, while a bad entry costs retries and a "0000" placeholder
// without losing the entries around it.
TEST_P(KbdsReadFault, BadAnswersGivePlaceholders) {
    const ReadFaultCase& c = GetParam();
    KbdsOnModule m;
    m.Emu().UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0101;
        s.networkNumbers[1] = 0x0202;
        s.networkNumbers[2] = 0x0303;
    });
    // The fault goes in after UpdateModule so the replaced reply is not overwritten by the list
    // setup.
    c.fault(m.Emu());
    m.Run(&TformMain::tbtnReadClick, "AF");
    EXPECT_EQ(m.Kbds().CountText(), c.count);
    EXPECT_EQ(m.Kbds().Rows(3), c.rows);
    EXPECT_EQ(m.CommandsStartingWith('K').size(), c.entryReads);
}

// CountNotHex answers "ZZ" to "k": the count shows "0" and no entry is read. EntryGarbage sends
// K00, K01 three times, then K02, so five reads. EntryGoodOnSecondTry gives one bad "12345"
// answer, then the real one: four reads.
INSTANTIATE_TEST_SUITE_P(
    Faults, KbdsReadFault,
    testing::Values(
        ReadFaultCase{"CountNotHex", [](DeviceEmulator& e) { e.SetReply("k", DeviceEmulator::Framed(OwnNumber, "ZZ")); },
                      "0", {"0000", "0000", "0000"}, 0},
        // Three attempts at the second entry, then its placeholder; the third is read as usual.
        ReadFaultCase{"EntryGarbage", [](DeviceEmulator& e) { e.SetReply("K01", DeviceEmulator::Framed(OwnNumber, "Z1Q2")); },
                      "3", {"0101", "0000", "0303"}, 5},
        ReadFaultCase{"EntryGoodOnSecondTry",
                      [](DeviceEmulator& e) { e.SetReply("K01", DeviceEmulator::Framed(OwnNumber, "12345"), 1); },
                      "3", {"0101", "0202", "0303"}, 4}),
    TestName<ReadFaultCase>);

// --- write --------------------------------------------------------------------------------

struct WriteCase {
    std::string name;
    // The list on the page before the write. written is what the module and the page must hold
    // afterwards.
    QStringList page;
    QStringList written;
    // Whether the warning about the own number appears.
    bool message;
};

class KbdsWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(KbdsWrite, OwnNumberIsLeftOut) {
    const WriteCase& c = GetParam();
    KbdsOnModule m;
    m.Kbds().SetList(c.page);
    // "3071" is selected so the module's stored code can be checked as "1307" after the write.
    m.Kbds().Code().setCurrentIndex(MsgFile.IndexOf(QStringLiteral("3071")));
    QString shown;
    // Arms a timer that answers the next QMessageBox, records its text and accepts it so the write
    // can go on. The QPointer tracks whether the timer still exists.
    QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });

    m.Run(&TformMain::tbtnWriteClick, "AF=");
    if (c.message) {
        // The warning arrives asynchronously, so the test waits for its text only in the cases
        // that expect one.
        EXPECT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    }
    // Deleting through the QPointer is a no-op once the timer has gone, because a destroyed
    // QObject leaves the QPointer null.
    delete answer.data();

    EXPECT_EQ(shown, c.message ? QStringLiteral("Номер Торвикс совпадает с номером RS485 и будет удален из списка!")
                               : QString());
    // The page: rewritten only when the own number was there.
    EXPECT_EQ(m.Kbds().CountText(), QString::number(c.written.size()));
    EXPECT_EQ(m.Kbds().List(), c.written);
    // The module: the count, then exactly the numbers of the list, in order.
    const ModuleState s = m.Emu().Module();
    EXPECT_EQ(s.networkCount, c.written.size());
    std::vector<std::string> expectedFrames;
    for (int i = 0; i < c.written.size(); ++i) {
        // Frames carry the index as two hex digits and the number after "=". In OwnNumberThird,
        // "0004" moves up to index 2, so the frame is "K02=0004".
        expectedFrames.push_back("K" + Hex4(i).right(2).toStdString() + "=" + c.written[i].toStdString());
        EXPECT_EQ(Hex4(s.networkNumbers[static_cast<size_t>(i)]), c.written[i]);
    }
    // The exact sequence is compared, so extra, repeated or reordered entry frames all fail.
    EXPECT_EQ(m.CommandsStartingWith('K'), expectedFrames);
    EXPECT_EQ(s.linkLossCode, "1307");
    // The own number also appears on the common page's etObjN field as "000A".
    EXPECT_EQ(m.Rig().Window().PageControl(m.Rig().Window().PageByName(QStringLiteral("formCommon")), QStringLiteral("etObjN"))
                  ->property("text").toString(),
              Hex4(OwnNumber));
}

// OwnNumberTwice drops both copies. OnlyOwnNumber leaves count 0 and no 'K' frames yet still
// warns. Empty sends a zero count without a warning.
INSTANTIATE_TEST_SUITE_P(
    Lists, KbdsWrite,
    testing::Values(WriteCase{"OwnNumberThird", {"0001", "0002", "000A", "0004", "0005"}, {"0001", "0002", "0004", "0005"}, true},
                    WriteCase{"OwnNumberTwice", {"000A", "0B01", "000A", "0C02"}, {"0B01", "0C02"}, true},
                    WriteCase{"OwnNumberAbsent", {"0001", "A00B", "00A0"}, {"0001", "A00B", "00A0"}, false},
                    WriteCase{"OnlyOwnNumber", {"000A"}, {}, true}, WriteCase{"Empty", {}, {}, false}),
    TestName<WriteCase>);

// Entries that are not four hexadecimal digits never reach the module: each is named in the log
// pane and left out, and the page shows the list as written; lower-case digits go out in upper case.
TEST(KbdsWrite, EntriesThatAreNoNetworkNumberAreNotSent) {
    KbdsOnModule m;
    // Only "0001" and "00a1" are four hex digits. The rest cover letters, length, Cyrillic and
    // full-width digits, signs and a "0x" prefix.
    m.Kbds().SetList({"0001", "zz", "12345", QStringLiteral("Ж001"), "1", "00a1", "-1", "0x12", QStringLiteral("１２３４")});
    m.Run(&TformMain::tbtnWriteClick, "AF=");

    // Rejected entries leave no gap: "00a1", sixth on the page, goes out second as "K01=00A1" in
    // upper case.
    EXPECT_EQ(m.CommandsStartingWith('K'), (std::vector<std::string>{"K00=0001", "K01=00A1"}));
    EXPECT_EQ(m.Emu().Module().networkCount, 2);
    const auto counts = m.CommandsStartingWith('k');
    // The count frame reflects only the sendable entries: two, written as "02".
    EXPECT_EQ(counts, std::vector<std::string>{"k=02"});
    EXPECT_EQ(m.Kbds().CountText(), QStringLiteral("2"));
    EXPECT_EQ(m.Kbds().List(), (QStringList{"0001", "00A1"}));
    const QStringList lines = m.Rig().LogLines();
    // Each rejected value must appear exactly once in the log, quoted between « and ».
    for (const QString& value : {QStringLiteral("zz"), QStringLiteral("12345"), QStringLiteral("Ж001"), QStringLiteral("1"),
                                 QStringLiteral("-1"), QStringLiteral("0x12"), QStringLiteral("１２３４")})
        EXPECT_EQ(lines.filter(QStringLiteral("«") + value + QStringLiteral("»")).size(), 1) << value.toStdString();
}

struct CountTextCase {
    std::string name;
    QString countText;
    int written;
};

class KbdsWriteCount : public testing::TestWithParam<CountTextCase> {};

TEST_P(KbdsWriteCount, CountTextOfThePage) {
    const CountTextCase& c = GetParam();
    KbdsOnModule m;
    // The module starts with 9 so a write that sent no count would be visible.
    m.Emu().UpdateModule([](ModuleState& s) { s.networkCount = 9; });
    // A full grid of valid "0B0B" rows makes the count text alone decide how many entries go out.
    m.Kbds().SetList(QStringList(TformKbds::MaxEntries, QStringLiteral("0B0B")));
    m.Kbds().CountEdit().setText(c.countText);
    m.Run(&TformMain::tbtnWriteClick, "AF=");
    // An empty count or "x1" writes 0 entries. "300" is held to the 254 rows the grid has.
    EXPECT_EQ(m.Emu().Module().networkCount, c.written);
    EXPECT_EQ(m.CommandsStartingWith('K').size(), static_cast<size_t>(c.written));
    EXPECT_EQ(m.Kbds().CountText(), c.countText);  // not rewritten: no own number in the list
}

INSTANTIATE_TEST_SUITE_P(Texts, KbdsWriteCount,
                         testing::Values(CountTextCase{"Empty", "", 0}, CountTextCase{"NotANumber", "x1", 0},
                                         CountTextCase{"AboveFull", "300", 254}),
                         TestName<CountTextCase>);

// Older firmware must see no "AF" command in either direction, while the list itself still reads
// and writes.
TEST(KbdsFirmware, Module1004NeitherReadsNorWritesTheLinkLossCode) {
    KbdsOnModule m("VER RS485 100.004");
    m.Emu().UpdateModule([](ModuleState& s) {
        s.networkCount = 1;
        s.networkNumbers[0] = 0x0777;
    });
    auto noLinkLossCommand = [&] {
        for (const std::string& command : m.Emu().Commands()) EXPECT_NE(command.rfind("AF", 0), 0u) << command;
    };
    // Index 7 must survive the read untouched, since nothing about the code is read.
    m.Kbds().Code().setCurrentIndex(7);
    // With one entry and no link-loss step, the read ends on "K00" and the write on "K00=".
    m.Run(&TformMain::tbtnReadClick, "K00");
    noLinkLossCommand();
    EXPECT_EQ(m.Kbds().List(), QStringList{"0777"});
    EXPECT_EQ(m.Kbds().Code().currentIndex(), 7);  // as it was: nothing read
    m.Run(&TformMain::tbtnWriteClick, "K00=");
    noLinkLossCommand();
    // The module keeps the "1355" it had, because nothing wrote the code.
    EXPECT_EQ(m.Emu().Module().linkLossCode, "1355");
}

// A settings file whose link-loss code has no selection: the write sends the list and no code,
// and the log pane names the code. (An item number the list does not have is not loaded at all.)
TEST(KbdsFileValues, LinkLossCodeWithoutSelectionIsNotWrittenAndNamed) {
    KbdsOnModule m;
    const QString file = m.Rig().Folder() + QStringLiteral("foreign.ini");
    m.Kbds().SetList({QStringLiteral("0B01")});
    // The settings are saved from the page first, so only the code key differs from a valid file.
    ASSERT_TRUE(m.Rig().Window().SaveSettingsFile(file));
    // Each stored value is traced separately; "-1" loads as no selection.
    for (const char* stored : {"-1"}) {
        SCOPED_TRACE(stored);
        {
            TIniFile ini(file);
            ini.WriteString(QStringLiteral("formKbds"), QStringLiteral("cbACIDcode"), QLatin1String(stored));
            // The ini object is scoped so it goes out of scope before LoadSettingsFile reads the
            // file.
            ASSERT_TRUE(ini.UpdateFile());
        }
        m.Rig().Window().LoadSettingsFile(file);
        ASSERT_EQ(m.Kbds().Code().currentIndex(), -1);
        // Log lines are counted before the write, so only lines the write adds are searched.
        const auto linesBefore = m.Rig().LogLines().size();
        m.Run(&TformMain::tbtnWriteClick, "K00=");
        EXPECT_EQ(m.CommandsStartingWith('K'), std::vector<std::string>{"K00=0B01"});
        const std::vector<std::string> commands = m.Emu().Commands();
        EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("AF", 0) == 0; }));
        EXPECT_EQ(m.Emu().Module().linkLossCode, "1355");
        const QStringList lines = m.Rig().LogLines().mid(linesBefore);
        // Exactly one new line names both the page title and the alarm code.
        EXPECT_EQ(lines.filter(QStringLiteral("Настройки Торвикс")).filter(QStringLiteral("код тревоги")).size(), 1)
            << lines.join(u'\n').toStdString();
    }
}

// --- the dialog ---------------------------------------------------------------------------

struct DialogCase {
    std::string name;
    QStringList before;
    // The action runs on the shown page. stillOpen states whether the dialog should remain open
    // afterwards.
    std::function<void(TKbdsDriver&)> act;
    QStringList after;
    bool stillOpen = false;
};

class KbdsDialog : public testing::TestWithParam<DialogCase> {};

TEST_P(KbdsDialog, EditsTheList) {
    const DialogCase& c = GetParam();
    // The rig is built without a module connection: the dialog works only on the page.
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    TKbdsDriver kbds(rig.Window());
    // The page is shown before the list is set, so the cells have real positions for the presses.
    kbds.ShowPage();
    kbds.SetList(c.before);

    c.act(kbds);

    EXPECT_EQ(kbds.List(), c.after);
    EXPECT_EQ(kbds.CountText(), QString::number(c.after.size()));
    if (c.after.size() < TformKbds::MaxEntries) {
        // The first row after the list must hold "0000", so a delete must clear the row it
        // vacates.
        EXPECT_EQ(kbds.Rows()[c.after.size()], QStringLiteral("0000"));  // the row after the list
    }
    EXPECT_EQ(kbds.DialogOpen(), c.stillOpen);
    // The window is disabled exactly while the dialog is open, and the open dialog itself stays
    // usable.
    EXPECT_EQ(kbds.WindowEnabled(), !c.stillOpen);
    if (c.stillOpen) {
        EXPECT_TRUE(kbds.Dialog().isEnabled());
    }
}

QStringList Numbered(int n) {
    QStringList list;
    // Numbered(9) gives "0001" to "0009", and Numbered(254) fills the grid.
    for (int i = 1; i <= n; ++i) list << Hex4(i);
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KbdsDialog,
    testing::Values(
        DialogCase{"AddFirst", {},
                   [](TKbdsDriver& k) {
                       k.PressAdd();
                       // The title counts entries from 1, and an add proposes the next entry
                       // number as the value.
                       EXPECT_EQ(k.Dialog().windowTitle(), QStringLiteral("Добавление Торвикс №1"));
                       EXPECT_EQ(k.Field().text(), QStringLiteral("0001"));
                       EXPECT_EQ(k.Action().text(), QStringLiteral("Добавить"));
                       EXPECT_FALSE(k.Delete().isVisible());
                       EXPECT_FALSE(k.WindowEnabled());
                       k.Action().click();
                   },
                   {"0001"}},
        // The proposal's decimal digits are taken as hexadecimal: "0010" is network number 16.
        DialogCase{"AddTenth", Numbered(9),
                   [](TKbdsDriver& k) {
                       k.PressAdd();
                       // For the tenth entry the proposal is "0010", not "000A".
                       EXPECT_EQ(k.Field().text(), QStringLiteral("0010"));
                       k.Action().click();
                   },
                   Numbered(9) << "0010"},
        DialogCase{"TypedLowerCaseAndFiltered", {"0001"},
                   [](TKbdsDriver& k) {
                       k.PressAdd();
                       // "z" and "-" are refused and "a" becomes "A", leaving "00A", which the
                       // list stores padded as "000A".
                       k.Type(QStringLiteral("0z-0a"));
                       EXPECT_EQ(k.Field().text(), QStringLiteral("00A"));
                       k.Action().click();
                   },
                   {"0001", "000A"}},
        DialogCase{"AddDuplicateRefused", {"0001", "0002", "00C1"},
                   [](TKbdsDriver& k) {
                       k.PressAdd();
                       k.Type(QStringLiteral("0c1"));
                       QString shown;
                       // The duplicate check answers with a message box, which is accepted so the
                       // click returns.
                       AnswerNextModal("QMessageBox", [&](QWidget* box) {
                           shown = static_cast<QMessageBox*>(box)->text();
                           static_cast<QMessageBox*>(box)->accept();
                       });
                       k.Action().click();
                       EXPECT_EQ(shown, QStringLiteral("Клавиатура с таким № сети уже используется!"));
                       // After the refusal the field is reset to "0000" and the dialog stays open.
                       EXPECT_EQ(k.Field().text(), QStringLiteral("0000"));
                   },
                   {"0001", "0002", "00C1"}, true},
        DialogCase{"ChangeToItsOwnValue", {"0001", "0002", "0003"},
                   [](TKbdsDriver& k) {
                       // A right-button press also opens the change dialog, with the row number in
                       // the title and Delete shown.
                       k.PressOnCell(2, 1, Qt::RightButton);
                       EXPECT_EQ(k.Dialog().windowTitle(), QStringLiteral("Изменение Торвикс №2"));
                       EXPECT_EQ(k.Action().text(), QStringLiteral("Изменить"));
                       EXPECT_TRUE(k.Delete().isVisible());
                       EXPECT_EQ(k.Field().text(), QStringLiteral("0002"));
                       // Keeping an entry's own value is not refused as a duplicate of itself.
                       k.Type(QStringLiteral("2"));
                       k.Action().click();
                   },
                   {"0001", "0002", "0003"}},
        DialogCase{"ChangeToAnother", {"0001", "0002", "0003"},
                   [](TKbdsDriver& k) {
                       k.PressOnCell(2, 1);
                       k.Type(QStringLiteral("fffe"));
                       k.Action().click();
                   },
                   {"0001", "FFFE", "0003"}},
        DialogCase{"DeleteMiddle", {"0001", "0002", "0003"},
                   [](TKbdsDriver& k) {
                       k.PressOnCell(2, 1);
                       // Deleting row 2 moves "0003" up and lowers the count to 2.
                       k.Delete().click();
                   },
                   {"0001", "0003"}},
        DialogCase{"DeleteLast", {"0001", "0002"},
                   [](TKbdsDriver& k) {
                       k.PressOnCell(2, 1);
                       k.Delete().click();
                   },
                   {"0001"}},
        DialogCase{"PressesOutsideTheEntriesOpenNothing", {"0001", "0002"},
                   [](TKbdsDriver& k) {
                       // Row 3 lies beyond the count, column 0 is not the number column, and the
                       // header is no entry, so none of these opens the dialog.
                       k.PressOnCell(3, 1);
                       k.PressOnCell(1, 0);
                       k.PressOnHeader();
                   },
                   {"0001", "0002"}},
        DialogCase{"AddAtFullListDoesNothing", Numbered(254), [](TKbdsDriver& k) { k.PressAdd(); }, Numbered(254)},
        DialogCase{"CloseBoxStoresNothing", {"0001"},
                   [](TKbdsDriver& k) {
                       k.PressOnCell(1, 1);
                       k.Type(QStringLiteral("7"));
                       // Closing the window box discards the typed "7".
                       k.Dialog().close();
                   },
                   {"0001"}},
        DialogCase{"EscStoresNothing", {},
                   [](TKbdsDriver& k) {
                       k.PressAdd();
                       QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                       // Escape goes to the field and closes the add dialog without storing an
                       // entry.
                       QApplication::sendEvent(&k.Field(), &esc);
                   },
                   {}}),
    TestName<DialogCase>);

// --- page operations ----------------------------------------------------------------------

TEST(KbdsPage, SettingsFileRoundTrip) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    TKbdsDriver kbds(rig.Window());
    const QStringList list{"0001", "00C1", "FFFE", "0004", "0005", "0006", "0777"};
    kbds.SetList(list);
    kbds.Code().setCurrentIndex(11);
    const QString file = rig.Folder() + QStringLiteral("settings.ini");
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));

    TIniFile saved(file);
    // All 254 keys are saved even for a seven-entry list, with unused rows as "0000".
    EXPECT_EQ(saved.Keys(QStringLiteral("KBDNUMS")).size(), TformKbds::MaxEntries);
    // Keys are row numbers from 1: key "2" is the second entry.
    EXPECT_EQ(saved.ReadString(QStringLiteral("KBDNUMS"), QStringLiteral("2"), {}), QStringLiteral("00C1"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("KBDNUMS"), QStringLiteral("254"), {}), QStringLiteral("0000"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("formKbds"), QStringLiteral("etKBSNum"), {}), QStringLiteral("7"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("formKbds"), QStringLiteral("cbACIDcode"), {}), QStringLiteral("11"));

    // ClearPage keeps the list and the count (see ClearingAndDefaults), so the checks below show
    // the load restores exactly what was saved.
    kbds.Page().ClearPage();
    rig.Window().LoadSettingsFile(file);
    EXPECT_EQ(kbds.CountText(), QStringLiteral("7"));
    EXPECT_EQ(kbds.List(), list);
    EXPECT_EQ(kbds.Code().currentIndex(), 11);

    // A section without key "7": that row loads "0000".
    saved.DeleteKey(QStringLiteral("KBDNUMS"), QStringLiteral("7"));
    ASSERT_TRUE(saved.UpdateFile());
    rig.Window().LoadSettingsFile(file);
    EXPECT_EQ(kbds.List(), QStringList(list.mid(0, 6)) << "0000");
}

// [KBDNUMS] from a settings file or from current.ini at start: the list is taken whole, each
// entry of four hexadecimal digits in upper case, or not at all. One entry that is no network
// number leaves the count and the list as the page showed them and is named in the log pane:
// leaving it out alone would move the entries after it up, and a write would drop a panel.
TEST(KbdsPage, EntriesFromAFileAreChecked) {
    const struct {
        QString value;
        // The form the page stores the value in, in upper case. Empty means the value is no
        // network number.
        QString taken;  // empty: no network number
    } entries[] = {
        {"0001", "0001"},
        {"zz", {}},
        {"12345", {}},
        {QStringLiteral("Ж001"), {}},
        {"1", {}},
        {"00a1", "00A1"},
        {"-1", {}},
        {"FfFe", "FFFE"},
        {"0x12", {}},
        {"+123", {}},
        {QStringLiteral("１２３４"), {}},
        {"", {}},
        {"0000", "0000"},
    };
    QStringList kept;
    QStringList dropped;
    // Splits the table: kept gets the upper-case forms "0001", "00A1", "FFFE", "0000", and dropped
    // gets the raw rejected values, including the empty string.
    for (const auto& e : entries) (e.taken.isEmpty() ? dropped : kept) << (e.taken.isEmpty() ? e.value : e.taken);
    // The list of the file: every entry, or only those that are network numbers.
    auto writeEntries = [&](TIniFile& ini, const QString& count, bool onlyNumbers = false) {
        ini.WriteString(QStringLiteral("formKbds"), QStringLiteral("etKBSNum"), count);
        // Rows are numbered from 1 consecutively. With onlyNumbers the four valid entries become
        // keys 1 to 4.
        int row = 0;
        for (const auto& e : entries)
            if (!onlyNumbers || !e.taken.isEmpty()) ini.WriteString(QStringLiteral("KBDNUMS"), QString::number(++row), e.value);
    };
    // The log pane's lines that quote a value.
    auto linesNaming = [](TMainWindowRig& rig, const QString& value) {
        // Matches values quoted between « and », so the empty value looks for "«»".
        return rig.LogLines().filter(QStringLiteral("«") + value + QStringLiteral("»"));
    };
    // All 13 entries count, so the file claims "13".
    const QString countText = QString::number(std::size(entries));

    // Covers a file loaded at run time and current.ini read at start, with the same entries.
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "current.ini" : "settings file");
        TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
        QString file = rig.Folder() + QStringLiteral("settings.ini");
        if (!atStart) {
            // The page's own list, which a file with a bad entry leaves as it is.
            TKbdsDriver(rig.Window()).SetList({"0B01", "0B02"});
        } else {
            // The window is closed before current.ini is written, and Restart then starts from
            // that file.
            rig.Window().close();
            file = rig.Folder() + QStringLiteral("current.ini");
        }
        {
            TIniFile ini(file);
            writeEntries(ini, countText);
            ASSERT_TRUE(ini.UpdateFile());
        }
        if (atStart)
            rig.Restart();
        else
            rig.Window().LoadSettingsFile(file);
        TKbdsDriver kbds(rig.Window());
        // At start no list existed, so the page shows count 0 and no rows. A run-time load keeps
        // "0B01", "0B02".
        const QStringList before = atStart ? QStringList{} : QStringList{"0B01", "0B02"};
        EXPECT_EQ(kbds.CountText(), QString::number(before.size()));
        EXPECT_EQ(kbds.List(), before);
        // The last dropped value is waited for before counting, because the log lines arrive
        // asynchronously.
        EXPECT_TRUE(WaitUntil([&] { return !linesNaming(rig, dropped.back()).isEmpty(); }, 5s));
        for (const QString& value : dropped) {
            const QStringList lines = linesNaming(rig, value);
            ASSERT_EQ(lines.size(), 1) << value.toStdString();
            // Each rejection names the file it came from.
            EXPECT_TRUE(lines.front().contains(QFileInfo(file).fileName())) << lines.front().toStdString();
        }
        for (const auto& e : entries) {
            if (!e.taken.isEmpty()) {
                // Valid values, even the lower-case "00a1", are never quoted as rejected.
                EXPECT_TRUE(linesNaming(rig, e.value).isEmpty()) << e.value.toStdString();
            }
        }

        // A list of network numbers only is taken whole.
        if (atStart) rig.Window().close();
        {
            TIniFile ini(file);
            // The section is erased first, so none of the 13 earlier keys remain above row 4.
            ini.EraseSection(QStringLiteral("KBDNUMS"));
            writeEntries(ini, QString::number(kept.size()), true);
            ASSERT_TRUE(ini.UpdateFile());
        }
        if (atStart)
            rig.Restart();
        else
            rig.Window().LoadSettingsFile(file);
        TKbdsDriver again(rig.Window());
        EXPECT_EQ(again.CountText(), QString::number(kept.size()));
        // The list is taken whole in upper case: "0001", "00A1", "FFFE", "0000".
        EXPECT_EQ(again.List(), kept);
    }

    // A count that is no number: nothing is an entry, the count shows 0 and the log pane says why.
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    const QString file = rig.Folder() + QStringLiteral("settings.ini");
    {
        TIniFile ini(file);
        // With a count of "x1" the entries are not checked at all, so none of the bad values is
        // named, only "x1".
        writeEntries(ini, QStringLiteral("x1"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    rig.Window().LoadSettingsFile(file);
    TKbdsDriver kbds(rig.Window());
    EXPECT_EQ(kbds.CountText(), QStringLiteral("0"));
    EXPECT_TRUE(WaitUntil([&] { return !linesNaming(rig, QStringLiteral("x1")).isEmpty(); }, 5s));
    for (const QString& value : dropped) EXPECT_TRUE(linesNaming(rig, value).isEmpty()) << value.toStdString();
}

// A count from a file that the three-character field cannot hold, or beyond the list, is not
// taken, neither cut ("1000" as 100) nor held at the list's end ("300" as 254): the page keeps
// its count and its list, the log pane names the count, and the next write sends the page's
// count and numbers.
TEST(KbdsFileValues, CountTheFieldCannotHoldLeavesCountAndList) {
    KbdsOnModule m;
    const QStringList list{"0B01", "0B02"};
    m.Kbds().SetList(list);
    const QString file = m.Rig().Folder() + QStringLiteral("foreign.ini");
    ASSERT_TRUE(m.Rig().Window().SaveSettingsFile(file));
    // "1000" and "2541" are too long for three characters, "300" is above 254, "0254" has four
    // characters, and "-1" is no count.
    for (const char* count : {"1000", "2541", "300", "0254", "-1"}) {
        SCOPED_TRACE(count);
        {
            TIniFile ini(file);
            ini.WriteString(QStringLiteral("formKbds"), QStringLiteral("etKBSNum"), QLatin1String(count));
            // Every row holds a valid number ("0101" to "01FE"), so only the count can be
            // rejected.
            for (int r = 1; r <= TformKbds::MaxEntries; ++r)
                ini.WriteString(QStringLiteral("KBDNUMS"), QString::number(r), Hex4(0x100 + r));
            ASSERT_TRUE(ini.UpdateFile());
        }
        const auto linesBefore = m.Rig().LogLines().size();
        m.Rig().Window().LoadSettingsFile(file);
        EXPECT_EQ(m.Kbds().CountText(), QStringLiteral("2"));
        // The page's two entries stay, and the rows after them stay "0000" instead of taking the
        // file's numbers.
        EXPECT_EQ(m.Kbds().Rows(4), QStringList(list) << "0000" << "0000");
        EXPECT_TRUE(WaitUntil([&] {
            return m.Rig().LogLines().mid(linesBefore).filter(QStringLiteral("количество Торвикс «%1»").arg(QLatin1String(count))).size() == 1;
        }, 5s)) << m.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();
        m.Run(&TformMain::tbtnWriteClick, "K01=");
        // The write still uses the page's count 2 and its two numbers.
        EXPECT_EQ(m.CommandsStartingWith('k'), std::vector<std::string>{"k=02"});
        EXPECT_EQ(m.CommandsStartingWith('K'), (std::vector<std::string>{"K00=0B01", "K01=0B02"}));
    }
}

TEST(KbdsPage, ClearingAndDefaults) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    TKbdsDriver kbds(rig.Window());
    const QStringList list{"0001", "0002"};
    // The full-grid form of the list, which ClearPage must leave as it is.
    QStringList listRows = list;
    while (listRows.size() < TformKbds::MaxEntries) listRows << QStringLiteral("0000");
    // Clearing before a read keeps the list: a read that cannot get the module's list must
    // not leave an empty one for the next write.
    const struct {
        const char* name;
        std::function<void()> op;
        QString count;
        QStringList rows;
        int codeIndex;
    } cases[] = {
        {"ClearPage", [&] { kbds.Page().ClearPage(); }, QStringLiteral("2"), listRows, 9},
        {"SetDefaults", [&] { kbds.Page().SetDefaults(); }, QStringLiteral("0"),
         QStringList(TformKbds::MaxEntries, QStringLiteral("0000")), MsgFile.IndexOf(QStringLiteral("3071"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kbds.SetList(list);
        // Index 9 before each operation shows whether the operation changes the selection.
        kbds.Code().setCurrentIndex(9);
        c.op();
        EXPECT_EQ(kbds.CountText(), c.count);
        EXPECT_EQ(kbds.Rows(), c.rows);
        EXPECT_EQ(kbds.Code().currentIndex(), c.codeIndex);
    }
    // The combo holds one item per MsgFile row, each as code, ": " and message.
    EXPECT_EQ(kbds.Code().count(), MsgFile.RowCount());
    EXPECT_EQ(kbds.Code().itemText(0), MsgFile.Cell(0, 0) + QStringLiteral(": ") + MsgFile.Cell(0, 1));
}

// Rows beyond the count are drawn in the button-face colour; without a number in the count
// nothing is blanked.
TEST(KbdsPage, RowsBeyondTheCountAreBlank) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    TKbdsDriver kbds(rig.Window());
    kbds.ShowPage();
    kbds.SetList({"0001", "0002"});
    QTableWidget* grid = kbds.Page().Grid();
    const QColor face = grid->palette().color(QPalette::Button);
    auto pixelOf = [&](int row) {
        const QRect cell = grid->visualItemRect(grid->item(row, 1));
        // Samples a pixel 3 pixels in from the cell's right edge, away from any text, in a fresh
        // grab of the viewport.
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    const struct {
        const char* count;
        int row;
        bool blank;
    } cases[] = {{"2", 2, false}, {"2", 3, true}, {"1", 2, true}, {"x", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " row " + std::to_string(c.row));
        // Only the count text changes, so each case shows the painting follows it directly.
        kbds.CountEdit().setText(QString::fromLatin1(c.count));
        EXPECT_EQ(pixelOf(c.row) == face, c.blank);
    }
}

} // namespace
