// The panel's access codes between the device and the codes page: the programming code and
// ten user codes, each with the partitions it arms and disarms and its duress flag.
#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/EngineHost.h"
#include "engine/PageSnapshot.h"
#include "engine/OutArray.h"
#include "engine/PagePlans.h"
#include "engine/ReadReport.h"
#include "engine/UiCalls.h"
#include "engine/WriteReport.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int CodeRows = 10;
constexpr int PartitionCount = 6;
// What an unused entry carries to the device; the page marks an empty row with "0000".
const char* const FillerCode = "0001";
// From this panel version on the panel keeps a code count and takes only the used entries.
constexpr int CountGate = 38;

QString PageName() { return QStringLiteral("formCodes"); }
QString ProgrammingCodeEdit() { return QStringLiteral("meMCode"); }
using PlanControls::CodeDuressBox;
using PlanControls::CodeEdit;
using PlanControls::CodePartitionBox;

TCode FillerEntry() {
    TCode entry;
    entry.Code = FillerCode;
    return entry;
}

// The page marks an empty row with the code "0000" (blanks read as zeros).
bool EmptyCode(QString text) {
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    bool number = false;
    const int value = text.toInt(&number);
    return text.isEmpty() || (number && value == 0);
}

// An entry is used when it serves at least one partition.
bool Used(const TCode& entry) {
    return std::any_of(entry.Partitions.begin(), entry.Partitions.end(), [](bool on) { return on; });
}

// The page's values for a write, taken at once on the user-interface thread.
struct TCodesPageValues {
    QString ProgrammingCode;
    // The marks of values a read of this connection could not get, on the programming code and
    // the code rows.
    TPageSnapshot Marks;
    std::array<QString, CodeRows> Codes;
    std::array<bool, CodeRows> Duress{};
    std::array<std::array<bool, PartitionCount>, CodeRows> Checked{};
    std::array<std::array<bool, PartitionCount>, CodeRows> Enabled{};
    std::array<std::array<QObject*, PartitionCount>, CodeRows> Boxes{};
};

bool TakeCodesPage(TController& c, QObject* page, TCodesPageValues& v) {
    return c.Host()->UiCalls()->Run([&] {
        auto text = [&](const QString& name) {
            QObject* control = c.PageControl(page, name);
            return control ? control->property("text").toString() : QString();
        };
        auto checked = [&](const QString& name) {
            QObject* control = c.PageControl(page, name);
            return control && control->property("checked").toBool();
        };
        v.ProgrammingCode = text(ProgrammingCodeEdit());
        v.Marks.TakeHere(c.Host(), page, PlanControls::ProgrammingCode() + PlanControls::CodeRows());
        for (int i = 1; i <= CodeRows; ++i) {
            const auto r = static_cast<std::size_t>(i - 1);
            v.Codes[r] = text(CodeEdit(i));
            v.Duress[r] = checked(CodeDuressBox(i));
            for (int j = 1; j <= PartitionCount; ++j) {
                const auto p = static_cast<std::size_t>(j - 1);
                QObject* box = c.PageControl(page, CodePartitionBox(i, j));
                v.Boxes[r][p] = box;
                v.Checked[r][p] = box && box->property("checked").toBool();
                v.Enabled[r][p] = box && box->property("enabled").toBool();
            }
        }
    });
}

// Empties every later used entry that repeats the code of an earlier used one.
void DropRepeats(TCodes& entries) {
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (!Used(entries[i])) continue;
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (Used(entries[j]) && entries[j].Code == entries[i].Code) entries[j] = FillerEntry();
    }
}

// Moves the used entries to the front, keeping their order; the fillers end up behind them.
void MoveUp(TCodes& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Used(entries[i])) continue;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (!Used(entries[j])) continue;
            entries[i] = entries[j];
            entries[j] = FillerEntry();
            break;
        }
    }
}

QString FlagText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

void TController::ReadCodes() {
    QObject* page = host_->Page(PageName());
    TReadReport report(*this, page);
    const TCodesPlan plan = PlanCodes(report);
    // The programming code and the user codes are values of their own: either that could not
    // be read shows nothing and its controls keep what they showed. The commands go out in the
    // panel's order: the count, the programming code, then the codes.
    int count = 0;
    bool counted = Dev->ReadCodeCount(count);
    // A panel before the code count keeps all ten codes and has no count to give: all ten are
    // read. From the count's version on, a count that could not be read is a failed read.
    if (!counted && !Gate(CountGate)) {
        count = CodeRows;
        counted = true;
    }
    std::string programmingCode;
    if (report.Result(plan.ProgrammingCode, Dev->ReadProgrammingCode(programmingCode)))
        QueueControl(page, ProgrammingCodeEdit(), DeviceText(programmingCode));
    if (!counted) return;
    TCodes codes{};
    for (int i = 1; i <= count; ++i)
        if (!Dev->ReadCode(i, codes[static_cast<std::size_t>(i - 1)])) return;
    report.Done(plan.Entries);

    for (int i = 1; i <= CodeRows; ++i) {
        const bool filled = i <= count;
        const TCode& entry = codes[static_cast<std::size_t>(i - 1)];
        QueueControl(page, CodeEdit(i), filled ? DeviceText(entry.Code) : QStringLiteral("0000"));
        for (int j = 1; j <= PartitionCount; ++j)
            QueueControl(page, CodePartitionBox(i, j), FlagText(filled && entry.Partitions[static_cast<std::size_t>(j - 1)]));
        QueueControl(page, CodeDuressBox(i), FlagText(filled && entry.Duress));
    }
}

void TController::WriteCodes() {
    QObject* page = host_->Page(PageName());
    TWriteReport report(*this, page);
    const TCodesPlan plan = PlanCodes(report);
    TCodesPageValues v;
    if (!TakeCodesPage(*this, page, v)) return;

    // A value a read could not get is left out: the panel keeps its own. The rules uncheck the
    // partition boxes of partitions no zone uses, and of 24-hour ones: with the partitions or
    // the zones not read, the codes' partitions are not the panel's.
    const TRuleSources rules = RuleSourcesNotRead();
    const bool writeProgrammingCode = !LeftOutUnread(page, v.Marks, PlanControls::ProgrammingCode());
    const bool writeCodes = !LeftOutUnread(page, v.Marks, PlanControls::CodeRows()) &&
                            !LeftOutDerived(page, QStringLiteral("коды постановки/снятия"), rules.Partitions + rules.Zones);
    if (!writeProgrammingCode) report.Done(plan.ProgrammingCode);
    if (!writeCodes) report.Done(plan.Entries);

    TCodes entries;
    entries.fill(FillerEntry());
    bool conflict = false;
    for (std::size_t r = 0; writeCodes && r < entries.size(); ++r) {
        TCode& entry = entries[r];
        // Only a box the page enables counts; a disabled one is written off and unchecked. An
        // empty code serves no partition, whatever its boxes hold: its row is unused.
        const bool empty = EmptyCode(v.Codes[r]);
        for (std::size_t p = 0; p < entry.Partitions.size(); ++p) {
            if (v.Enabled[r][p] && !empty)
                entry.Partitions[p] = v.Checked[r][p];
            else if (v.Boxes[r][p])
                Out()->AddControlBool(v.Boxes[r][p], false);
        }
        if (Used(entry)) {
            entry.Code = v.Codes[r].toStdString();
            entry.Duress = v.Duress[r];
        }
        // The filler counts too: a programming code of "0001" refuses any page with an empty row.
        // Only a programming code that goes out with the codes can clash with them.
        if (writeProgrammingCode && QString::fromStdString(entry.Code) == v.ProgrammingCode) conflict = true;
    }

    if (conflict) {
        host_->UiCalls()->Run([this] {
            host_->ShowMessageBox(
                QStringLiteral("Внимание! \"Коды\" не записаны."),
                QStringLiteral("Код для программирования совпадает с кодом постановки/снятия.\n\r"
                               "Измените код постановки/снятия или код для программирования\n\r"
                               "и перезапишите \"Коды\"."));
        });
        report.Stop({plan.ProgrammingCode, plan.Entries},
                    QStringLiteral("код для программирования совпадает с кодом постановки/снятия"));
    }

    int used = 0;
    if (writeCodes) {
        DropRepeats(entries);
        MoveUp(entries);
        for (int i = 1; i <= CodeRows; ++i) {
            const TCode& entry = entries[static_cast<std::size_t>(i - 1)];
            QueueControl(page, CodeEdit(i), QString::fromStdString(entry.Code));
            for (int j = 1; j <= PartitionCount; ++j)
                QueueControl(page, CodePartitionBox(i, j), FlagText(entry.Partitions[static_cast<std::size_t>(j - 1)]));
            QueueControl(page, CodeDuressBox(i), FlagText(entry.Duress));
            if (Used(entry)) ++used;
        }
    }

    // The programming code goes first and the codes follow it only when it was taken, in one run:
    // a command the panel does not take stops it, and what follows is named as not sent. A
    // failed write is not otherwise reported: the page already shows the rows as written.
    std::vector<std::string> commands;
    if (writeProgrammingCode) commands.push_back(TDevTorvix::ProgrammingCodeCommand(v.ProgrammingCode.toStdString()));
    if (writeCodes)
        for (std::string& command : TDevTorvix::CodeEntryCommands(entries, used, Gate(CountGate)))
            commands.push_back(std::move(command));
    // Two values in one run: the programming code, and the codes after it; each counts once.
    const std::string programmingCode = writeProgrammingCode ? commands.front() : std::string();
    SendAsValues([&] { Dev->SendInOrder(commands); },
                 [&](const std::string& command) { return command == programmingCode ? 0 : 1; });
    report.Done(plan.ProgrammingCode);
    report.Done(plan.Entries);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
