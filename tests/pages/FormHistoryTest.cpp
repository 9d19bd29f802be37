// The history page end to end: the real main window offscreen, connected to an emulated RS-485
// module whose event history the tests fill.
#include "guisupport/FileNames.h"
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/MsgFile.h"
#include "engine/OutArray.h"
#include "pages/FormHistory.h"
#include "pages/GridXls.h"
#include "ui/IniFile.h"
#include "ui/FormMain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QStringList Headers{"№", "Объект", "Код", "Т\\В", "Событие", "Раздел", "Шлейф", "Посылка", "КС CID", "Передано"};

std::string Hex4(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", n & 0xFFFF);
    return text;
}

// An alarm record whose account is the record's own number, so each row tells where it came from.
std::string NumberedRecord(int n) { return MakeHistoryRecord(MakeContactId(Hex4(n), '1', "130", "01", "015")); }

// The raw answer of the module to "fer": the record from the sixth character on.
std::string RecordAnswer(const std::string& rec) { return "+000A" + rec + "OK\r\n"; }

// A connected module with the history page shown.
class HistoryRig {
public:
    HistoryRig() : rig_(DeviceEmulator::Kind::Module) {
        rig_.Connect(1);
        // The worker empties its command slot once after the post-connect calls; wait for that.
        EXPECT_TRUE(WaitUntil([this] { return Window().MainThread()->Idle(); }));
        auto* tree = qobject_cast<QTreeWidget*>(Window().WindowControl(QStringLiteral("tv1")));
        tree->setCurrentItem(tree->topLevelItem(2));  // "История"
    }

    TformMain& Window() { return rig_.Window(); }
    DeviceEmulator& Emulator() { return rig_.Emulator(); }
    TMainWindowRig& Rig() { return rig_; }
    TFormHistory& Page() { return *qobject_cast<TFormHistory*>(Window().PageByName(QStringLiteral("FormHistory"))); }
    QString Cell(int row, int col) { return Page().Grid()->item(row, col)->text(); }
    QPushButton* Button(const char* name) { return Page().findChild<QPushButton*>(QString::fromUtf8(name)); }

    // Presses "read page", "Назад" or "Вперед" and waits until the worker is idle again and every
    // queued cell is on the grid. Returns the record commands the device received meanwhile.
    std::vector<std::string> Press(const std::string& action) {
        Emulator().ClearLog();
        if (action == "read")
            Window().tbtnReadClick();
        else
            Button(action == "back" ? "btnBackward" : "Button2")->click();
        EXPECT_TRUE(WaitWorkerDone()) << action;
        return Emulator().Commands();
    }

    bool WaitWorkerDone(std::chrono::milliseconds timeout = 20s) {
        TMainThread* worker = Window().MainThread();
        return WaitUntil([&] {
            return worker->Command.load() == wcIdle && worker->Idle() && Window().OutArray()->PendingCount() == 0;
        }, timeout);
    }

    // Fills the history with numbered records in the `count` slots below the pointer.
    void FillBelowPointer(int pointer, int count) {
        Emulator().UpdateModule([&](ModuleState& m) {
            m.historyPointer = static_cast<uint16_t>(pointer);
            for (int k = 1; k <= count; ++k) {
                const auto n = static_cast<uint16_t>(pointer - k);
                m.history[n] = NumberedRecord(n);
            }
        });
    }

private:
    TMainWindowRig rig_;
};

int CountRecordReads(const std::vector<std::string>& commands, std::optional<int> number = std::nullopt) {
    int count = 0;
    for (const std::string& c : commands)
        if (c.rfind("fer", 0) == 0 && (!number || c == "fer" + Hex4(*number))) ++count;
    return count;
}

// --- paging -----------------------------------------------------------------------------

struct PagingStep {
    const char* action;  // "read", "back" or "forward"
    int firstShown;      // record expected in the bottom row; -1: the grid stays empty
    int recordReads;     // "fer" transactions the step costs
    const char* pointerAnswer = nullptr;  // forced answer to "FP" from this step on; "" ends it
};

struct PagingCase {
    const char* name;
    int pointer;
    std::vector<PagingStep> steps;
};

const char* const BadPointer = "+000A:PXYZWOK\r\n";  // a pointer that is no hexadecimal number

class HistoryPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(HistoryPaging, ShowsTheRightRecordsAndReadsOnlyWhatIsNotCached) {
    const PagingCase& c = GetParam();
    HistoryRig h;
    constexpr int filled = 96;  // three pages below the pointer hold events; the rest is erased
    h.FillBelowPointer(c.pointer, filled);
    std::set<int> filledSlots;
    for (int k = 1; k <= filled; ++k) filledSlots.insert((c.pointer - k) & 0xFFFF);

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const PagingStep& step = c.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " " << step.action);
        if (step.pointerAnswer && *step.pointerAnswer)
            h.Emulator().SetReply("FP", step.pointerAnswer);
        else if (step.pointerAnswer)
            h.Emulator().ClearReply("FP");
        const std::vector<std::string> commands = h.Press(step.action);
        EXPECT_EQ(CountRecordReads(commands), step.recordReads);
        EXPECT_TRUE(h.Button("btnBackward")->isEnabled());  // the busy state has ended
        for (int k = 0; k < 32; ++k) {
            const int row = 32 - k;
            if (step.firstShown < 0) {
                EXPECT_EQ(h.Cell(row, 0), QString()) << row;
                continue;
            }
            const int n = (step.firstShown + k) & 0xFFFF;
            EXPECT_EQ(h.Cell(row, 0), QString::number(n)) << row;
            EXPECT_EQ(h.Cell(row, 1), filledSlots.count(n) ? QString::fromStdString(Hex4(n)) : QString()) << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HistoryPaging,
    ::testing::Values(
        PagingCase{"NewestPageThenCache", 300,
                   {{"read", 268, 32}, {"back", 236, 32}, {"back", 204, 32}, {"forward", 236, 0},
                    {"forward", 268, 0}, {"forward", 300, 32}, {"back", 268, 0}}},
        PagingCase{"PointerZeroWrapsToTheTop", 0,
                   {{"read", 65504, 32}, {"forward", 0, 32}, {"back", 65504, 0}}},
        PagingCase{"BackAcrossZero", 42, {{"read", 10, 32}, {"back", 65514, 32}, {"forward", 10, 0}}},
        PagingCase{"ForwardAcrossZero", 16, {{"read", 65520, 32}, {"forward", 16, 32}, {"back", 65520, 0}}},
        // Without a pointer paging does nothing; a failed pointer read leaves the grid as it
        // was but has already emptied the cache.
        PagingCase{"PointerNotReadYetOrUnreadable", 100,
                   {{"back", -1, 0}, {"forward", -1, 0}, {"read", -1, 0, BadPointer}, {"back", -1, 0},
                    {"read", 68, 32, ""}, {"back", 36, 32}, {"read", 36, 0, BadPointer}, {"forward", 68, 32}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryPage, FullPageCostsOnePointerAndThirtyTwoRecordReads) {
    HistoryRig h;
    h.FillBelowPointer(0x1234, 32);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> commands = h.Press("read");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    std::vector<std::string> expected{"FP"};
    for (int n = 0x1234 - 32; n < 0x1234; ++n) expected.push_back("fer" + Hex4(n));
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(h.Cell(1, 0), QString::number(0x1233));  // the newest record at the top
    EXPECT_EQ(h.Cell(32, 0), QString::number(0x1214));
    std::cout << "[ timing ] full history page (1 pointer + 32 record reads): " << ms.count() << " ms\n";
    ::testing::Test::RecordProperty("page_read_ms", static_cast<int>(ms.count()));
}

// --- record judgement ---------------------------------------------------------------------

struct RecordCase {
    const char* name;
    std::string record;         // what the module returns for the slot (through its answer)
    std::vector<QString> cells; // columns 0..9; "#" stands for the record number
    int reads;                  // "fer" transactions for the slot
    const char* colourKey;      // event-table key of the row's colours; "" for the usual look
};

std::vector<RecordCase> RecordCases() {
    const std::string alarm = MakeContactId("1234", '1', "130", "01", "015");
    const std::string restore = MakeContactId("00AB", '3', "130", "1A", "002");
    std::string wrongCheck = MakeContactId("1234", '1', "602", "01", "003");
    wrongCheck.back() = wrongCheck.back() == '1' ? '2' : '1';
    const std::string other = MakeContactId("1234", '6', "130", "01", "015");
    const std::string badPartition = "1234181130/:0150";
    const QString alarmText = MsgFile.TextOf("1301");
    const QString restoreText = MsgFile.TextOf("1303");
    return {
        {"Alarm", MakeHistoryRecord(alarm), {"#", "1234", "130", "Тревога", alarmText, "1", "015", QString::fromStdString(alarm), "Да", "Да"}, 1, "1301"},
        {"RestoreNotPassedOn", MakeHistoryRecord(restore, false),
         {"#", "00AB", "130", "Восстановление", restoreText, "26", "002", QString::fromStdString(restore), "Да", "Нет"}, 1, "1303"},
        {"WrongCheckDigit", MakeHistoryRecord(wrongCheck),
         {"#", "1234", "602", "Тревога", MsgFile.TextOf("6021"), "1", "003", QString::fromStdString(wrongCheck), "Нет", "Да"}, 1, "6021"},
        {"NeitherAlarmNorRestore", MakeHistoryRecord(other),
         {"#", "1234", "130", "", "", "1", "015", QString::fromStdString(other), "Да", "Да"}, 1, ""},
        {"Empty", EmptyHistoryRecord(), {"#", "", "", "", "", "", "", "", "", ""}, 1, ""},
        {"PartitionNotHex", MakeHistoryRecord(badPartition),
         {"#", "Ошибка", "130", "Тревога", alarmText, "", "015", QString::fromStdString(badPartition), "", ""}, 1, "1301"},
        {"NoBlanks", std::string(36, '1'), {"#", "Ошибка", "", "", "", "", "", "", "", ""}, 1, ""},
        {"ShortRecord", MakeHistoryRecord(alarm).substr(0, 30), {"", "Ошибка", "", "", "", "", "", "", "", ""}, 3, ""},
        {"LowerCase", MakeHistoryRecord("1234181130010a5b"), {"", "Ошибка", "", "", "", "", "", "", "", ""}, 3, ""},
    };
}

QColor TableColor(int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

TEST(HistoryPage, RecordsAreJudgedShownAndPainted) {
    HistoryRig h;
    const std::vector<RecordCase> cases = RecordCases();
    constexpr int pointer = 100;
    // Case i stands in row i + 1 (slot pointer - 1 - i); readable ones are stored, the others
    // are answered by a forced reply.
    h.FillBelowPointer(pointer, 32);
    auto slotOf = [](size_t i) { return pointer - 1 - static_cast<int>(i); };
    std::set<int> unreadable;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int slot = slotOf(i);
        if (cases[i].reads > 1) {
            h.Emulator().SetReply("fer" + Hex4(slot), RecordAnswer(cases[i].record));
            unreadable.insert(slot);
        } else {
            h.Emulator().UpdateModule([&](ModuleState& m) { m.history[static_cast<uint16_t>(slot)] = cases[i].record; });
        }
    }

    auto checkRows = [&] {
        QTableWidget* grid = h.Page().Grid();
        const QImage shot = grid->viewport()->grab().toImage();
        for (size_t i = 0; i < cases.size(); ++i) {
            const RecordCase& c = cases[i];
            const int row = static_cast<int>(i) + 1;
            for (int col = 0; col < 10; ++col) {
                const QString expected = c.cells[col] == "#" ? QString::number(slotOf(i)) : c.cells[col];
                EXPECT_EQ(h.Cell(row, col), expected) << c.name << " column " << col;
            }
            // A point of the row's first cell clear of its text shows the row's background.
            const QRect cell = grid->visualRect(grid->model()->index(row, 0));
            const QColor expected = *c.colourKey ? TableColor(MsgFile.ColorOf(c.colourKey))
                                                 : grid->palette().color(QPalette::Base);
            EXPECT_EQ(shot.pixelColor(cell.right() - 2, cell.bottom() - 2), expected) << c.name;
        }
        // Row 0 keeps the headers.
        for (int col = 0; col < 10; ++col) EXPECT_EQ(h.Cell(0, col), Headers[col]);
    };

    const std::vector<std::string> first = h.Press("read");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(CountRecordReads(first, slotOf(i)), cases[i].reads) << cases[i].name;
    checkRows();

    // Back and forward again: the page comes from the cache, except the records that were
    // never readable; the rows next to those are shown normally.
    h.Press("back");
    const std::vector<std::string> again = h.Press("forward");
    EXPECT_EQ(CountRecordReads(again), 3 * static_cast<int>(unreadable.size()));
    for (int slot : unreadable) EXPECT_EQ(CountRecordReads(again, slot), 3) << slot;
    checkRows();
}

// --- erase ----------------------------------------------------------------------------------

struct EraseCase {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;
    bool erased;
};

class HistoryErase : public ::testing::TestWithParam<EraseCase> {};

// Answers the boxes one after another, recording their texts.
void AnswerBoxes(std::vector<QMessageBox::StandardButton> answers, QStringList* texts) {
    if (answers.empty()) return;
    AnswerNextModal("QMessageBox", [answers, texts](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        texts->append(box->text());
        AnswerBoxes({answers.begin() + 1, answers.end()}, texts);
        box->button(answers.front())->click();
    });
}

TEST_P(HistoryErase, OnlyThreeConsentsEraseTheDevice) {
    const EraseCase& c = GetParam();
    HistoryRig h;
    h.FillBelowPointer(40, 40);
    h.Press("read");
    ASSERT_EQ(h.Cell(1, 0), "39");
    h.Emulator().ClearLog();
    if (c.erased) h.Emulator().SetDelayMs(300);  // long enough to see the waiting window

    QStringList texts;
    AnswerBoxes(c.answers, &texts);
    h.Button("btnClear")->click();
    const QStringList all{"Вы уверены, что хотите стереть историю?", "Её невозможно будет восстановить!", "Точно?"};
    EXPECT_EQ(texts, all.mid(0, static_cast<qsizetype>(c.answers.size())));

    if (!c.erased) {
        EXPECT_TRUE(h.WaitWorkerDone());
        EXPECT_TRUE(h.Emulator().Commands().empty());
        EXPECT_EQ(h.Cell(1, 0), "39");
        EXPECT_EQ(h.Emulator().Module().historyPointer, 40);
        h.Press("back");
        EXPECT_EQ(CountRecordReads(h.Press("forward")), 0);  // the cache is still there
        return;
    }

    // The page empties at once, whatever the device does.
    for (int row = 1; row <= 32; ++row) EXPECT_EQ(h.Cell(row, 0), QString()) << row;
    for (int col = 0; col < 10; ++col) EXPECT_EQ(h.Cell(0, col), Headers[col]);
    auto waiting = [&] { return h.Window().findChild<QWidget*>(QStringLiteral("FormWaiting")); };
    EXPECT_TRUE(WaitUntil([&] { return waiting() && waiting()->isVisible(); }));
    EXPECT_TRUE(h.WaitWorkerDone());
    EXPECT_EQ(waiting(), nullptr);
    EXPECT_EQ(h.Emulator().Commands(), std::vector<std::string>{"FH"});
    EXPECT_EQ(h.Emulator().Module().historyPointer, 0);
    EXPECT_TRUE(h.Emulator().Module().history.empty());
    EXPECT_TRUE(h.Window().LogPane()->toPlainText().contains("Удаление истории"));
    EXPECT_FALSE(h.Window().LogPane()->toPlainText().contains("Ошибка при удалении истории!"));

    // The cache went with the erase: paging back reads from the device again.
    h.Emulator().SetDelayMs(0);
    EXPECT_EQ(CountRecordReads(h.Press("back")), 32);
    EXPECT_EQ(h.Cell(32, 0), QString::number(65536 + 8 - 32));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryErase,
    ::testing::Values(EraseCase{"NoAtFirst", {QMessageBox::No}, false},
                      EraseCase{"CancelAtSecond", {QMessageBox::Yes, QMessageBox::Cancel}, false},
                      EraseCase{"NoAtThird", {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No}, false},
                      EraseCase{"YesOkYes", {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- disconnect -----------------------------------------------------------------------------

TEST(HistoryPage, DisconnectDoesNotWaitForTheRestOfThePage) {
    HistoryRig h;
    h.FillBelowPointer(64, 64);
    h.Emulator().SetDelayMs(150);
    h.Emulator().ClearLog();
    h.Window().tbtnReadClick();
    ASSERT_TRUE(WaitUntil([&] { return CountRecordReads(h.Emulator().Commands(), 0x20) > 0; }));
    const auto start = std::chrono::steady_clock::now();
    h.Rig().Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_LE(CountRecordReads(h.Emulator().Commands()), 2);
    EXPECT_FALSE(h.Window().Connected());
}

// --- export ---------------------------------------------------------------------------------

QByteArray Le16(int v) {
    QByteArray bytes;
    bytes.append(static_cast<char>(v & 0xFF));
    bytes.append(static_cast<char>((v >> 8) & 0xFF));
    return bytes;
}

// The worksheet a grid of `texts` (column-major: texts[col][row]) must give.
QByteArray ExpectedWorksheet(const std::vector<QStringList>& texts) {
    QByteArray out = Le16(0x0809) + Le16(8) + Le16(0) + Le16(0x10) + Le16(0) + Le16(0);
    QStringEncoder cp1251("windows-1251");
    for (int col = 0; col < static_cast<int>(texts.size()); ++col)
        for (int row = 0; row < texts[col].size(); ++row) {
            const QByteArray bytes = cp1251.encode(texts[col][row]);
            out += Le16(0x0204) + Le16(static_cast<int>(bytes.size()) + 8) + Le16(row) + Le16(col) + Le16(0) +
                   Le16(static_cast<int>(bytes.size())) + bytes;
        }
    return out + Le16(0x0A) + Le16(0);
}

QByteArray ExportThroughTheButton(TFormHistory& page, const QString& file) {
    AnswerNextModal("QFileDialog", [file](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    page.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(HistoryPage, ExportWritesTheMinimalWorksheetWithoutAConnection) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    auto& page = *qobject_cast<TFormHistory*>(rig.Window().PageByName(QStringLiteral("FormHistory")));
    ASSERT_TRUE(page.findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled());

    // A fresh page: the headers and 330 empty labels, 4028 bytes.
    std::vector<QStringList> texts(10);
    for (int col = 0; col < 10; ++col) {
        texts[col] = QStringList(33, QString());
        texts[col][0] = Headers[col];
    }
    const QByteArray fresh = ExportThroughTheButton(page, rig.Folder() + "fresh.xls");
    EXPECT_EQ(fresh.size(), 4028);
    EXPECT_EQ(fresh, ExpectedWorksheet(texts));
    EXPECT_TRUE(fresh.contains(QByteArray("\xD2\x5C\xC2", 3)));  // "Т\В"

    // A cell "Да" (row 5, column 8): length field 10, text as its two Windows-1251 bytes.
    page.Grid()->item(5, 8)->setText("Да");
    texts[8][5] = "Да";
    const QByteArray filled = ExportThroughTheButton(page, rig.Folder() + "filled.xls");
    EXPECT_EQ(filled, ExpectedWorksheet(texts));
    EXPECT_TRUE(filled.contains(Le16(0x0204) + Le16(10) + Le16(5) + Le16(8) + Le16(0) + Le16(2) + QByteArray("\xC4\xE0")));

    // A file that cannot be created: the box says why, in Russian, as the rest of the program.
    QString caption;
    QString text;
    AnswerNextModal("QMessageBox", [&](QWidget* w) {
        caption = w->windowTitle();
        text = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->accept();
    });
    const QString missing = rig.Folder() + "no/such/folder/x.xls";
    EXPECT_TRUE(ExportThroughTheButton(page, missing).isEmpty());
    EXPECT_EQ(caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(text.contains(missing)) << text.toStdString();
    QString reason = text;
    reason.remove(missing).remove(rig.Folder() + QStringLiteral("no/such/folder"));
    EXPECT_TRUE(reason.contains(QStringLiteral("не существует"))) << text.toStdString();
    EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[a-z]{2,}")))) << text.toStdString();
}

// The export replaces a file already there under the longest name the file system takes, 255
// bytes (a Cyrillic letter takes two), and leaves nothing beside it.
TEST(HistoryPage, ExportReplacesAFileOfTheLongestName) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    auto& page = *qobject_cast<TFormHistory*>(rig.Window().PageByName(QStringLiteral("FormHistory")));
    page.Grid()->item(5, 8)->setText("Да");
    const QString name = NameOfBytes(255, u'я', QStringLiteral(".xls"));
    const QString file = rig.Folder() + name;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older export");
    }
    QString error;
    EXPECT_TRUE(SaveGridAsXls(*page.Grid(), file, &error)) << error.toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), GridXlsBytes(*page.Grid()));
    EXPECT_EQ(QDir(rig.Folder()).entryList({QStringLiteral("*я*")}, QDir::Files | QDir::Hidden), QStringList{name});
}

// --- column widths --------------------------------------------------------------------------

TEST(HistoryPage, ColumnWidthsLiveInTheIniFile) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module, false);
    auto page = [&] { return qobject_cast<TFormHistory*>(rig.Window().PageByName(QStringLiteral("FormHistory"))); };
    // Without width keys every column has its default width (which fits the column's texts in
    // the desktop's font).
    std::vector<int> defaults;
    for (int col = 0; col < 10; ++col) defaults.push_back(page()->Grid()->columnWidth(col));

    for (int col = 0; col < 10; ++col) page()->Grid()->horizontalHeader()->resizeSection(col, 33 + 7 * col);
    rig.Restart();  // the old window writes current.ini at its end
    TIniFile ini(rig.Folder() + "current.ini");
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(ini.ReadInteger("FormHistory", QStringLiteral("width%1").arg(col), -1), 33 + 7 * col) << col;
        // The event column ("Событие") never loads narrower than its longest text.
        const int expected = col == 4 ? defaults[4] : 33 + 7 * col;
        EXPECT_EQ(page()->Grid()->columnWidth(col), expected) << col;
    }

    rig.Window().ShowPage(page());
    rig.Window().N1Click();  // defaults of the page shown
    for (int col = 0; col < 10; ++col) EXPECT_EQ(page()->Grid()->columnWidth(col), defaults[static_cast<size_t>(col)]) << col;
}

}  // namespace
