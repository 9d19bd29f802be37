// The codes page: its own rules in the real main window, and its reads and writes end to end
// through the window, offscreen, against the emulated panel.
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "pages/FormCodes.h"
#include "ui/IniFile.h"
#include "ui/FormMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

constexpr int kRows = TformCodes::CodeCount;
constexpr int kParts = TformCodes::PartitionCount;
using Rows = std::vector<std::string>;

template <typename T>
T* Ctl(TformIncl* page, const QString& name)
{
    auto* control = qobject_cast<T*>(page->FindControl(name));
    if (!control)
        throw std::runtime_error("no control " + name.toStdString());
    return control;
}

QLineEdit* CodeEdit(TformIncl* p, int row) { return Ctl<QLineEdit>(p, QStringLiteral("etCode%1").arg(row)); }
QLineEdit* ProgrammingEdit(TformIncl* p) { return Ctl<QLineEdit>(p, QStringLiteral("meMCode")); }
QCheckBox* PartBox(TformIncl* p, int row, int part) { return Ctl<QCheckBox>(p, QStringLiteral("cbRazd%1%2").arg(row).arg(part)); }
QCheckBox* DuressBox(TformIncl* p, int row) { return Ctl<QCheckBox>(p, QStringLiteral("cbForce%1").arg(row)); }

// A row of the page in the panel's own record form: four digits, the partition mask in two
// hexadecimal digits, the duress flag ("1234031" = code 1234, partitions 1 and 2, duress).
std::string RowOf(TformIncl* p, int row)
{
    int mask = 0;
    for (int j = 1; j <= kParts; ++j)
        if (PartBox(p, row, j)->isChecked())
            mask |= 1 << (j - 1);
    return CodeEdit(p, row)->text().toStdString() + QStringLiteral("%1").arg(mask, 2, 16, QLatin1Char('0')).toUpper().toStdString() +
           (DuressBox(p, row)->isChecked() ? "1" : "0");
}

Rows RowsOf(TformIncl* p)
{
    Rows rows;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(RowOf(p, i));
    return rows;
}

// Sets the rows from records as a user would: the code, then the boxes.
void SetRows(TformIncl* p, const Rows& rows)
{
    for (int i = 1; i <= kRows; ++i) {
        const std::string& r = rows[static_cast<size_t>(i - 1)];
        CodeEdit(p, i)->setText(QString::fromStdString(r.substr(0, 4)));
        const int mask = std::stoi(r.substr(4, 2), nullptr, 16);
        for (int j = 1; j <= kParts; ++j)
            PartBox(p, i, j)->setChecked(mask & (1 << (j - 1)));
        DuressBox(p, i)->setChecked(r[6] == '1');
    }
}

// Which partition boxes of each row are enabled: "110000" = partitions 1 and 2.
Rows EnabledOf(TformIncl* p)
{
    Rows rows;
    for (int i = 1; i <= kRows; ++i) {
        std::string row;
        for (int j = 1; j <= kParts; ++j)
            row += PartBox(p, i, j)->isEnabled() ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

Rows Repeat(const std::string& row, int n) { return Rows(static_cast<size_t>(n), row); }

Rows Concat(std::initializer_list<Rows> parts)
{
    Rows all;
    for (const Rows& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void TypeKeys(QWidget* edit, const QString& keys)
{
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// The main window with its real pages; the zones page's loops are put into partitions as the
// test needs, the codes page shown.
class CodesWindow {
public:
    explicit CodesWindow(DeviceEmulator::Kind kind = DeviceEmulator::Kind::Panel, bool startEmulator = false)
        : rig_(kind, startEmulator)
    {
        page_ = rig_.Window().PageByName(QStringLiteral("formCodes"));
        if (!qobject_cast<TformCodes*>(page_))
            throw std::runtime_error("the codes page is not a TformCodes");
    }

    TMainWindowRig& Rig() { return rig_; }
    DeviceEmulator& Emu() { return rig_.Emulator(); }
    TformCodes* Page() { return static_cast<TformCodes*>(page_); }

    // Loop i into partition loops[i - 1], selected as the engine's read selects it (no handler).
    void SetLoops(const std::array<int, 6>& loops)
    {
        TformIncl* zones = rig_.Window().PageByName(QStringLiteral("formZones"));
        for (int i = 1; i <= 6; ++i)
            Ctl<QComboBox>(zones, QStringLiteral("cbRazdNum%1").arg(i))->setCurrentIndex(loops[static_cast<size_t>(i - 1)] - 1);
    }
    void Set24h(int partition, bool on)
    {
        TformIncl* partitions = rig_.Window().PageByName(QStringLiteral("formPartitions"));
        Ctl<QCheckBox>(partitions, QStringLiteral("cb24h%1").arg(partition))->setChecked(on);
    }
    // Shows the codes page anew, hidden by the general page in between, so that its show rule
    // runs (after start-up every page is shown behind the general page).
    void ShowCodes()
    {
        TformMain& w = rig_.Window();
        w.ShowPage(page_);
        w.ShowPage(w.PageByName(QStringLiteral("formCommon")));
        if (page_->isVisible())
            throw std::runtime_error("the codes page was not hidden");
        w.ShowPage(page_);
        if (!page_->isVisible())
            throw std::runtime_error("the codes page was not shown");
    }

    void Run(void (TformMain::*click)()) { ASSERT_TRUE(rig_.RunPageCommand(click)); }

private:
    TMainWindowRig rig_;
    TformIncl* page_ = nullptr;
};

// --- the page's own rules ----------------------------------------------------------------

TEST(FormCodesPage, CodeFieldsKeepFourDigits)
{
    struct Case {
        const char* name;
        bool programming;
        std::function<void(QLineEdit*)> act;
        const char* shown;
    };
    const auto typed = [](const char* keys) {
        return [keys](QLineEdit* e) {
            e->selectAll();
            TypeKeys(e, QString::fromLatin1(keys));
        };
    };
    const auto set = [](const char* text) { return [text](QLineEdit* e) { e->setText(QString::fromUtf8(text)); }; };
    const std::vector<Case> cases{
        {"Typed12", false, typed("12"), "0012"},
        {"Typed1234", false, typed("1234"), "1234"},
        {"TypedFiveDigitsKeepsTheLastFour", false, typed("98765"), "8765"},
        {"TypedOverTheFirstDigit", false, [](QLineEdit* e) { e->setCursorPosition(0); TypeKeys(e, "56"); }, "5621"},
        {"Cleared", false, set(""), "0000"},
        {"DigitsOnlyFromCode", false, set("4a7"), "0047"},
        {"ProgrammingTyped7", true, typed("7"), "0007"},
        {"ProgrammingCleared", true, set(""), "0000"},
    };
    CodesWindow w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* edit = c.programming ? ProgrammingEdit(w.Page()) : CodeEdit(w.Page(), 3);
        edit->setText("4321");
        c.act(edit);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
    }
}

TEST(FormCodesPage, PartitionBoxesFollowCodesLoopsAnd24HourPartitions)
{
    struct Case {
        const char* name;
        std::function<void(CodesWindow&)> act;
        Rows enabled;
        Rows rows;  // after the act, compared when not empty
    };
    const std::string none = "000000", p12 = "110000";
    // Before each case: loop 1 in partition 1, loops 2 to 6 in partition 2, no 24-hour
    // partition; code 1 "1111" with partitions 1, 2 and 3 and duress, code 4 "4444" with partition
    // 2, the rest empty; every box enabled by hand, so that each rule must decide for itself.
    const Rows before = Concat({{"1111071", "0000000", "0000000", "4444020"}, Repeat("0000000", 6)});
    const std::vector<Case> cases{
        {"ShowingThePage", [](CodesWindow& w) { w.ShowCodes(); },
         Concat({{p12, none, none, p12}, Repeat(none, 6)}), before},
        {"ClearingACodeDisablesItsRowAndKeepsTheChecks",
         [](CodesWindow& w) { CodeEdit(w.Page(), 1)->setText(""); },
         Concat({{none}, Repeat("111111", 9)}), Concat({{"0000071", "0000000", "0000000", "4444020"}, Repeat("0000000", 6)})},
        {"EnteringACode", [](CodesWindow& w) { CodeEdit(w.Page(), 2)->setText("2222"); },
         Concat({{"111111", p12}, Repeat("111111", 8)}), {}},
        {"A24HourPartitionTakesNoCode",
         [](CodesWindow& w) {
             w.Set24h(2, true);
             w.ShowCodes();
         },
         Concat({{"100000", none, none, "100000"}, Repeat(none, 6)}), {}},
        {"LoopMovedToPartition5", [](CodesWindow& w) {
             w.SetLoops({1, 2, 2, 2, 2, 5});
             w.ShowCodes();
         },
         Concat({{"110010", none, none, "110010"}, Repeat(none, 6)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodesWindow w;
        w.SetLoops({1, 2, 2, 2, 2, 2});
        SetRows(w.Page(), before);
        for (int i = 1; i <= kRows; ++i)
            for (int j = 1; j <= kParts; ++j)
                PartBox(w.Page(), i, j)->setEnabled(true);
        c.act(w);
        EXPECT_THAT(EnabledOf(w.Page()), ElementsAreArray(c.enabled));
        if (!c.rows.empty()) {
            EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(c.rows));
        }
        // The duress boxes are never disabled.
        for (int i = 1; i <= kRows; ++i)
            EXPECT_TRUE(DuressBox(w.Page(), i)->isEnabled()) << i;
    }
}

TEST(FormCodesPage, DefaultsClearingAndLoading)
{
    struct Case {
        const char* name;
        std::function<void(CodesWindow&)> act;
        const char* programming;
        Rows rows;
        Rows enabled;
    };
    const std::string none = "000000", p12 = "110000";
    const Rows held = Concat({{"1111071", "0000010", "3333201"}, Repeat("5555000", 7)});
    const std::vector<Case> cases{
        // The factory codes; the columns of partitions 1 and 2 enabled in the rows of the two
        // codes, every box of an empty code disabled, partitions 3 to 6 unchecked and disabled.
        {"Defaults", [](CodesWindow& w) { w.Page()->SetDefaults(); }, "9563",
         Concat({{"9471030", "9358031"}, Repeat("0000000", 8)}), Concat({{p12, p12}, Repeat(none, 8)})},
        {"DefaultsThenShown", [](CodesWindow& w) {
             w.Page()->SetDefaults();
             w.ShowCodes();
         },
         "9563", Concat({{"9471030", "9358031"}, Repeat("0000000", 8)}), Concat({{p12, p12}, Repeat(none, 8)})},
        // Masked edits keep their text; every box is unchecked; the enabled states stay.
        {"ClearPage", [](CodesWindow& w) { w.Page()->ClearPage(); }, "2468",
         Concat({{"1111000", "0000000", "3333000"}, Repeat("5555000", 7)}),
         Concat({{p12, none, p12}, Repeat(p12, 7)})},
        // Stored values come back; then the columns of unused partitions are unchecked and
        // disabled whatever was stored, the used ones enabled except for empty codes.
        {"LoadFromIni",
         [](CodesWindow& w) {
             TIniFile ini(QString{});
             ini.SetText(QStringLiteral("[FORMCODES]\nmeMCode=1357\netcode1=2222\ncbRazd11=1\ncbRazd13=1\ncbForce1=1\n"
                                        "etCode2=0000\ncbRazd22=2\netCode3=\ncbRazd31=true\n"));
             w.Page()->LoadFromIni(ini);
         },
         // Row 3's empty text is no code and leaves the code as it was; "true" is no integer and
         // loads unchecked; the rows without keys keep their codes and lose their checks.
         "1357", Concat({{"2222011", "0000020", "3333000"}, Repeat("5555000", 7)}),
         Concat({{p12, none, p12}, Repeat(p12, 7)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodesWindow w;
        w.SetLoops({1, 2, 2, 2, 2, 2});
        w.ShowCodes();
        ProgrammingEdit(w.Page())->setText("2468");
        SetRows(w.Page(), held);
        c.act(w);
        EXPECT_EQ(ProgrammingEdit(w.Page())->text().toStdString(), c.programming);
        EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(c.rows));
        EXPECT_THAT(EnabledOf(w.Page()), ElementsAreArray(c.enabled));
    }
}

TEST(FormCodesPage, SavedPageLoadsBackExactly)
{
    CodesWindow w;
    w.SetLoops({1, 2, 3, 4, 5, 6});
    const Rows rows = Concat({{"1111071", "2222000", "0000021", "44443F0"}, Repeat("9999101", 6)});
    ProgrammingEdit(w.Page())->setText("8642");
    SetRows(w.Page(), rows);
    TIniFile ini(QString{});
    w.Page()->SaveToIni(ini);
    EXPECT_EQ(ini.ReadString("formCodes", "cbRazd105", "?"), "1");
    EXPECT_EQ(ini.ReadString("formCodes", "cbRazd106", "?"), "0");
    EXPECT_EQ(ini.ReadString("formCodes", "etCode10", "?"), "9999");

    ProgrammingEdit(w.Page())->setText("0000");
    SetRows(w.Page(), Repeat("5555000", 10));
    w.Page()->LoadFromIni(ini);
    EXPECT_EQ(ProgrammingEdit(w.Page())->text(), "8642");
    EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(rows));
}

// --- reading and writing the panel ----------------------------------------------------------

// A panel connected and the codes page shown, with every loop in a partition of its own.
class CodesOnPanel : public CodesWindow {
public:
    explicit CodesOnPanel(const std::string& version) : CodesWindow(DeviceEmulator::Kind::Panel, true)
    {
        Emu().UpdatePanel([&](PanelState& s) { s.versionText = version; });
        Rig().Connect(2);
        SetLoops({1, 2, 3, 4, 5, 6});
        ShowCodes();
    }
};

struct ReadCase {
    const char* name;
    int count;                // the panel's code count
    const char* countReply;   // a raw count answer in its place, or nullptr
    const char* k2Reply;      // a raw answer to the second record's query, or nullptr
    std::vector<std::string> commands;
    bool filled;              // the page shows what was read (else what it showed before)
};

class CodesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CodesRead, PageShowsWhatThePanelHolds)
{
    const ReadCase& c = GetParam();
    CodesOnPanel w("VER Torvix 000.038");
    const std::array<std::string, 10> codes{"1234030", "5678051", "4321201", "1111000", "2222010",
                                            "3333020", "4444040", "5555080", "6666100", "7777201"};
    w.Emu().UpdatePanel([&](PanelState& s) {
        s.codesCount = c.count;
        s.codes = codes;
        s.programmingCode = "8642";
    });
    if (c.countReply)
        w.Emu().SetReply("k", DeviceEmulator::Framed(1, c.countReply));
    if (c.k2Reply)
        w.Emu().SetReply("k2", DeviceEmulator::Framed(1, c.k2Reply));
    const Rows held = Repeat("9999011", 10);
    ProgrammingEdit(w.Page())->setText("1357");
    SetRows(w.Page(), held);
    w.Emu().ClearLog();

    w.Run(&TformMain::tbtnReadClick);

    EXPECT_THAT(w.Emu().Commands(), ElementsAreArray(c.commands));
    if (c.filled) {
        const int shown = c.count;
        Rows expected;
        for (int i = 0; i < kRows; ++i)
            expected.push_back(i < shown ? codes[static_cast<size_t>(i)] : "0000000");
        EXPECT_EQ(ProgrammingEdit(w.Page())->text(), "8642");
        EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(expected));
    } else {
        // The programming code is a value of its own and is shown; no code is: the rows, boxes
        // included, show what they showed before the read.
        EXPECT_EQ(ProgrammingEdit(w.Page())->text(), "8642");
        EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(held));
    }
}

const std::vector<std::string> kReadThree{"k", "kB", "k1", "k2", "k3"};
const std::vector<std::string> kReadAll{"k", "kB", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "kA"};

INSTANTIATE_TEST_SUITE_P(
    Cases, CodesRead,
    ::testing::Values(ReadCase{"Count3", 3, nullptr, nullptr, kReadThree, true},
                      ReadCase{"Count0", 0, nullptr, nullptr, {"k", "kB"}, true},
                      ReadCase{"Count10", 10, nullptr, nullptr, kReadAll, true},
                      // A count the panel cannot hold is no count: no code is asked.
                      ReadCase{"CountAbove10", 3, "C", nullptr, {"k", "kB"}, false},
                      ReadCase{"CountNotHex", 3, "X1", nullptr, {"k", "kB"}, false},
                      ReadCase{"ShortRecord", 3, nullptr, "123403", {"k", "kB", "k1", "k2"}, false},
                      ReadCase{"MaskNotHex", 3, nullptr, "1234G31", {"k", "kB", "k1", "k2"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    const char* version;
    bool countSent;
};

class CodesWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CodesWrite, UsedRowsAreWrittenFirstWithoutRepeats)
{
    const WriteCase& c = GetParam();
    CodesOnPanel w(c.version);
    const std::array<std::string, 10> old{"1010010", "2020020", "3030040", "4040080", "5050100",
                                          "6060200", "7070010", "8080020", "9090040", "1212080"};
    w.Emu().UpdatePanel([&](PanelState& s) {
        s.codes = old;
        s.codesCount = 10;
    });
    // Loop 4 joins partition 3, so partition 4 takes no code.
    w.SetLoops({1, 2, 3, 3, 5, 6});
    ProgrammingEdit(w.Page())->setText("5555");
    SetRows(w.Page(), Concat({{"12340B0",    // partition 4 checked but disabled: not written
                               "0000040",    // empty code: its checked box is disabled
                               "4321001",    // no partition: a filler, its duress dropped
                               "1234040",    // repeats row 1: emptied
                               "7777301"},
                              Repeat("0000000", 4),
                              {"8888010"}}));
    w.Emu().ClearLog();

    w.Run(&TformMain::tbtnWriteClick);

    const Rows written{"1234030", "7777301", "8888010"};
    const Rows page = Concat({written, Repeat("0001000", 7)});
    EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(page));

    std::vector<std::string> commands{"kB=5555000"};
    if (c.countSent)
        commands.push_back("k=3");
    const Rows sent = c.countSent ? written : page;
    for (size_t i = 0; i < sent.size(); ++i)
        commands.push_back("k" + std::string(1, "123456789A"[i]) + "=" + sent[i]);
    EXPECT_THAT(w.Emu().Commands(), ElementsAreArray(commands));

    const PanelState after = w.Emu().Panel();
    EXPECT_EQ(after.programmingCode, "5555");
    EXPECT_EQ(after.codesCount, c.countSent ? 3 : 10);
    Rows stored(after.codes.begin(), after.codes.end());
    EXPECT_THAT(stored, ElementsAreArray(c.countSent ? Concat({written, Rows(old.begin() + 3, old.end())}) : page));
}

INSTANTIATE_TEST_SUITE_P(Versions, CodesWrite,
                         ::testing::Values(WriteCase{"V0_37", "VER Torvix 000.037", false},
                                           WriteCase{"V0_38", "VER Torvix 000.038", true},
                                           WriteCase{"V1_00", "VER Torvix 001.000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodesWriteRefusal, ProgrammingCodeEqualToACodeSendsNothing)
{
    struct Case {
        const char* name;
        const char* programming;
        Rows rows;
        bool refused;
        Rows after;  // the page after the command
    };
    const std::vector<Case> cases{
        {"EqualsAUsedCode", "1234", Concat({{"1234010", "0000040"}, Repeat("0000000", 8)}), true,
         // Only the disabled box of the empty row is unchecked.
         Concat({{"1234010", "0000000"}, Repeat("0000000", 8)})},
        {"FillerOfAnEmptyRow", "0001", Concat({{"1234010"}, Repeat("0000000", 9)}), true,
         Concat({{"1234010"}, Repeat("0000000", 9)})},
        // A row without partitions goes out as the filler, so its code does not count.
        {"EqualsACodeWithoutPartitions", "5555", Concat({{"1234010", "5555001"}, Repeat("0000000", 8)}), false,
         Concat({{"1234010"}, Repeat("0001000", 9)})},
    };
    CodesOnPanel w("VER Torvix 000.038");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammingEdit(w.Page())->setText(QString::fromUtf8(c.programming));
        SetRows(w.Page(), c.rows);
        w.Emu().ClearLog();
        QString caption, text;
        int shown = 0;
        QMessageBox::Icon icon = QMessageBox::Warning;
        QMessageBox::StandardButtons buttons;
        QWidget* owner = nullptr;
        QTimer* answer = AnswerNextModal("QMessageBox", [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ++shown;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });

        const auto linesBefore = w.Rig().LogLines().size();
        w.Run(&TformMain::tbtnWriteClick);

        EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(c.after));
        if (!c.refused) {
            delete answer;
            EXPECT_EQ(shown, 0);
            EXPECT_EQ(w.Emu().Commands().front(), "kB=" + std::string(c.programming) + "000");
            continue;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(w.Emu().Commands().empty());
        // The write ended early: the log pane says why, once.
        EXPECT_EQ(w.Rig().LogLines().mid(linesBefore).filter(QStringLiteral("Коды")).filter(QStringLiteral("совпадает")).size(), 1)
            << w.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();
        EXPECT_EQ(caption, "Внимание! \"Коды\" не записаны.");
        EXPECT_EQ(text, "Код для программирования совпадает с кодом постановки/снятия.\n\r"
                        "Измените код постановки/снятия или код для программирования\n\r"
                        "и перезапишите \"Коды\".");
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(buttons, QMessageBox::Ok);
        EXPECT_EQ(owner, &w.Rig().Window());
    }
}

// A code or programming code in a settings file that is not four decimal digits is not taken:
// the field stays as it was, the log pane names it, and the write keeps the code on the panel
// (read as "0000" it would make its row unused and the write would delete it).
TEST(CodesFromFile, CodeThatIsNoFourDigitsLeavesTheField)
{
    CodesOnPanel w("VER Torvix 000.038");
    const QString file = w.Rig().Folder() + "foreign.ini";
    const Rows rows = Concat({{"4321010", "6789020"}, Repeat("0000000", 8)});
    ProgrammingEdit(w.Page())->setText("5555");
    SetRows(w.Page(), rows);
    ASSERT_TRUE(w.Rig().Window().SaveSettingsFile(file));
    struct Case {
        const char* key;
        const char* word;  // how the log line names the value
    };
    for (const Case& c : {Case{"etCode1", "код 1"}, Case{"meMCode", "код для программирования"}}) {
        for (const char* stored : {"abcd", "1A2B", "12", "sb2:xyz", "12345"}) {
            SCOPED_TRACE(std::string(c.key) + "=" + stored);
            {
                TIniFile ini(file);
                ini.WriteString("formCodes", c.key, QString::fromUtf8(stored));
                ASSERT_TRUE(ini.UpdateFile());
            }
            const auto linesBefore = w.Rig().LogLines().size();
            w.Rig().Window().LoadSettingsFile(file);
            EXPECT_EQ(ProgrammingEdit(w.Page())->text(), "5555");
            EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(rows));
            EXPECT_TRUE(WaitUntil([&] {
                return w.Rig().LogLines().mid(linesBefore).filter(QStringLiteral("Коды")).filter(QString::fromUtf8(c.word)).size() == 1;
            }, 5s)) << w.Rig().LogLines().mid(linesBefore).join(u'\n').toStdString();
        }
        TIniFile ini(file);
        ini.WriteString("formCodes", c.key, c.key == std::string("meMCode") ? "5555" : "4321");
        ASSERT_TRUE(ini.UpdateFile());
    }
    w.Emu().ClearLog();
    w.Run(&TformMain::tbtnWriteClick);
    EXPECT_THAT(w.Emu().Commands(), ElementsAreArray({"kB=5555000", "k=2", "k1=4321010", "k2=6789020"}));
}

// An empty code ("0000") serves no partition: after read-all its partition boxes are disabled
// (the codes page, once shown by a batch, is not shown anew by the next one), and a row that
// holds "0000" is written as unused whatever its boxes hold.
TEST(CodesEmptyRow, NeverReachesThePanelAsALiveCode)
{
    CodesOnPanel w("VER Torvix 000.038");
    w.Emu().UpdatePanel([](PanelState& s) {
        s.codesCount = 1;
        s.codes = {"1234030", "0000000", "0000000", "0000000", "0000000",
                   "0000000", "0000000", "0000000", "0000000", "0000000"};
    });
    TformMain& window = w.Rig().Window();
    window.ShowPage(window.PageByName(QStringLiteral("formCommon")));
    for (int batch = 0; batch < 2; ++batch)
        w.Run(&TformMain::tbtnReadAllClick);
    window.ShowPage(w.Page());
    EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(Concat({{"1234030"}, Repeat("0000000", 9)})));
    // The panel's zones put the loops into partitions 1 to 3.
    EXPECT_THAT(EnabledOf(w.Page()), ElementsAreArray(Concat({{"111000"}, Repeat("000000", 9)})));

    // However a box of an empty row comes to be ticked, the row goes out as unused.
    PartBox(w.Page(), 2, 1)->setEnabled(true);
    PartBox(w.Page(), 2, 1)->setChecked(true);
    DuressBox(w.Page(), 2)->setChecked(true);
    w.Emu().ClearLog();
    w.Run(&TformMain::tbtnWriteAllClick);
    for (const std::string& command : w.Emu().Commands())
        EXPECT_NE(command.rfind("k2=", 0), 0u) << command;
    const PanelState after = w.Emu().Panel();
    EXPECT_EQ(after.codesCount, 1);
    EXPECT_EQ(after.codes[0], "1234030");
    EXPECT_FALSE(PartBox(w.Page(), 2, 1)->isChecked());
}

// The codes belong to the panel: on the RS-485 module the page's commands only switch the busy
// state (the module's "k" means something else).
TEST(CodesOnModule, ReadAndWriteSendNothing)
{
    CodesWindow w(DeviceEmulator::Kind::Module, true);
    w.Rig().Connect(1);
    w.ShowCodes();
    ProgrammingEdit(w.Page())->setText("1357");
    SetRows(w.Page(), Concat({{"1234010"}, Repeat("0000000", 9)}));
    for (auto command : {&TformMain::tbtnReadClick, &TformMain::tbtnWriteClick}) {
        w.Emu().ClearLog();
        w.Run(command);
        EXPECT_TRUE(w.Emu().Commands().empty());
    }
    // Nothing was read and nothing is named as not read: what the read's clearing changed shows
    // again what it showed, the code texts and their boxes.
    EXPECT_EQ(ProgrammingEdit(w.Page())->text(), "1357");
    EXPECT_THAT(RowsOf(w.Page()), ElementsAreArray(Concat({{"1234010"}, Repeat("0000000", 9)})));
}

}  // namespace
