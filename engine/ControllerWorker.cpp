#include "engine/Controller.h"

#include "engine/EngineHost.h"
#include "engine/NotReadMark.h"
#include "engine/OutArray.h"
#include "engine/PagePlans.h"
#include "engine/PageSnapshot.h"
#include "engine/PageCaptions.h"
#include "engine/ReadReport.h"
#include "engine/UiCalls.h"
#include "engine/WriteReport.h"
#include "link/ConvertError.h"
#include "link/DeviceError.h"
#include "link/MsClock.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using TPageRoutine = void (TController::*)();

struct TRoutineStep {
    TPageRoutine Routine;
    bool UnlessBatch = false;  // skipped while a read-all or write-all runs
};

// The routines of one page, by direction and firmware kind, in the order they run.
struct TPageRoutines {
    const char* Page;
    std::vector<TRoutineStep> PanelRead;
    std::vector<TRoutineStep> PanelWrite;
    std::vector<TRoutineStep> ModuleRead;
    std::vector<TRoutineStep> ModuleWrite;
};

// Which routine reads and writes which page. The page routines plug in here, one row per page
// named by its objectName, e.g.
//   {"formZones", {{&TController::ReadPartitions, true}, {&TController::ReadZones}, {&TController::ReadCodes, true}},
//                 {{&TController::WriteZones}, {&TController::WritePartitions, true}, {&TController::WriteCodes, true}}, {}, {}},
// A page without a row, and a page whose row has nothing for the connected firmware kind,
// gets only the busy state.
const std::vector<TPageRoutines>& PageRoutines() {
    static const std::vector<TPageRoutines> table{
        {"formCommon", {{&TController::ReadCommonPanel}}, {{&TController::WriteCommonPanel}},
         {{&TController::ReadCommonDevice}}, {{&TController::WriteCommonDevice}}},
        {"formZones", {{&TController::ReadPartitions, true}, {&TController::ReadZones}, {&TController::ReadCodes, true}},
         {{&TController::WriteZones}, {&TController::WritePartitions, true}, {&TController::WriteCodes, true}}, {}, {}},
        {"formPartitions", {{&TController::ReadPartitions}, {&TController::ReadZones, true}, {&TController::ReadCodes, true}},
         {{&TController::WriteZones, true}, {&TController::WritePartitions}, {&TController::WriteCodes, true}}, {}, {}},
        {"formCodes", {{&TController::ReadCodes}}, {{&TController::WriteCodes}}, {}, {}},
        {"formACPs", {{&TController::ReadACPs}}, {{&TController::WriteACPs}}, {}, {}},
        {"formKbds", {}, {}, {{&TController::ReadKbds}}, {{&TController::WriteKbds}}},
        {"FormHistory", {}, {}, {{&TController::ReadHistoryFirst}}, {}},
    };
    return table;
}

const std::vector<TRoutineStep>* RoutinesFor(const QObject* page, bool write, bool panel, bool module) {
    if (!page) return nullptr;
    for (const TPageRoutines& row : PageRoutines()) {
        if (page->objectName() != QLatin1String(row.Page)) continue;
        if (panel) return write ? &row.PanelWrite : &row.PanelRead;
        if (module) return write ? &row.ModuleWrite : &row.ModuleRead;
        return nullptr;
    }
    return nullptr;
}

// The page whose values a routine reads or writes, and the plan of those values.
struct TRoutineRow {
    TPageRoutine Read, Write;
    const char* Page;
    void (*Plan)(const TController& c, TValueReport& report, bool write);
};

const TRoutineRow* RoutineRow(TPageRoutine routine) {
    static const TRoutineRow rows[]{
        {&TController::ReadCommonPanel, &TController::WriteCommonPanel, "formCommon",
         [](const TController& c, TValueReport& r, bool write) { PlanCommon(c, r, true, write); }},
        {&TController::ReadCommonDevice, &TController::WriteCommonDevice, "formCommon",
         [](const TController& c, TValueReport& r, bool write) { PlanCommon(c, r, false, write); }},
        {&TController::ReadZones, &TController::WriteZones, "formZones",
         [](const TController&, TValueReport& r, bool) { PlanZones(r); }},
        {&TController::ReadPartitions, &TController::WritePartitions, "formPartitions",
         [](const TController& c, TValueReport& r, bool) { PlanPartitions(c, r); }},
        {&TController::ReadCodes, &TController::WriteCodes, "formCodes",
         [](const TController&, TValueReport& r, bool) { PlanCodes(r); }},
        {&TController::ReadACPs, &TController::WriteACPs, "formACPs",
         [](const TController& c, TValueReport& r, bool) { PlanLoops(c, r); }},
        {&TController::ReadKbds, &TController::WriteKbds, "formKbds",
         [](const TController& c, TValueReport& r, bool) { PlanKbds(c, r); }},
        {&TController::ReadHistoryFirst, nullptr, "FormHistory", [](const TController&, TValueReport& r, bool) { PlanHistory(r); }},
    };
    for (const TRoutineRow& row : rows)
        if (routine == row.Read || routine == row.Write) return &row;
    return nullptr;
}

QString RoutinePage(TPageRoutine routine) {
    const TRoutineRow* row = RoutineRow(routine);
    return row ? QLatin1String(row->Page) : QString();
}

constexpr std::array kBusyWindowControls{"tv1",      "tbtnDisconnect", "tbtnRead",    "tbtnWrite",
                                         "tbtnReadAll", "tbtnWriteAll", "tbtnDefault", "tbtnDefaultAll"};
constexpr std::array kBusyMenus{"mnuFile", "mnuConnections", "mnuProperties", "mnuHelp", "mnuUpdate", "N4"};
constexpr std::array kBusyHistoryButtons{"btnBackward", "Button2", "btnClear"};

// A page writer ended by StopWrite; the text is its whole log-pane line.
class EWriteStopped : public EConvertError {
public:
    using EConvertError::EConvertError;
};

QString WriteStoppedLine(QObject* page, const QString& why) {
    return QStringLiteral("Запись страницы «%1» прервана: %2").arg(page ? PageCaption(page->objectName()) : QString(), why);
}

}  // namespace

void TController::ReportNotWritten(QObject* page, const QString& what, const QString& why, bool count) {
    if (count) ++notWritten_;
    logLine(QStringLiteral("Не записано (страница «%1»): %2 — %3")
                .arg(page ? PageCaption(page->objectName()) : QString(), what, why));
}

void TController::ReportNoSelection(QObject* page, const QString& what) {
    ReportNotWritten(page, what, QStringLiteral("не выбрано значение"));
}

bool TController::LeftOutUnread(QObject* page, const TPageSnapshot& snapshot, const QStringList& names) {
    const QStringList values = snapshot.NotRead(names);
    for (const QString& what : values) ReportNotWritten(page, what, QStringLiteral("значение не прочитано"));
    return !values.isEmpty();
}

TController::TRuleSources TController::RuleSourcesNotRead() {
    TRuleSources sources;
    host_->UiCalls()->Run([&] {
        TPageSnapshot partitions;
        partitions.TakeHere(host_, host_->Page(QStringLiteral("formPartitions")), PlanControls::PartitionRecord());
        sources.Partitions = partitions.NotRead(PlanControls::PartitionRecord());
        TPageSnapshot zones;
        zones.TakeHere(host_, host_->Page(QStringLiteral("formZones")), PlanControls::ZoneRecord());
        sources.Zones = zones.NotRead(PlanControls::ZoneRecord());
    });
    return sources;
}

bool TController::LeftOutDerived(QObject* page, const QString& what, const QStringList& sources, bool count) {
    if (sources.isEmpty()) return false;
    ReportNotWritten(page, what, TReadReport::DependsOnNotRead(sources), count);
    return true;
}

std::vector<bool> TController::RecordsToWrite(QObject* page, const TPageSnapshot& snapshot,
                                              const std::vector<QStringList>& records, const QString& oneRecord,
                                              const QString& severalRecords) {
    std::vector<bool> send(records.size(), true);
    QStringList values;    // the values not read, each once
    QStringList leftOut;   // the numbers of the records left out
    for (size_t r = 0; r < records.size(); ++r) {
        const QStringList notRead = snapshot.NotRead(records[r]);
        if (notRead.isEmpty()) continue;
        send[r] = false;
        leftOut << QString::number(r + 1);
        for (const QString& what : notRead)
            if (!values.contains(what)) values << what;
    }
    const bool whole = static_cast<size_t>(leftOut.size()) == records.size();
    const QString which = QStringLiteral(" (%1 %2)").arg(leftOut.size() == 1 ? oneRecord : severalRecords, leftOut.join(QStringLiteral(", ")));
    for (const QString& what : values)
        ReportNotWritten(page, whole ? what : what + which, QStringLiteral("значение не прочитано"));
    return send;
}

void TController::watchWrites(QObject* page) {
    if (!Dev) return;
    if (!page) {
        Dev->OnWriteNotTaken = nullptr;
        Dev->OnWriteSkipped = nullptr;
        return;
    }
    Dev->OnWriteNotTaken = [this, page](const std::string& command, bool answered) {
        ReportNotWritten(page, QStringLiteral("команда «%1»").arg(QString::fromStdString(command)),
                         answered ? QStringLiteral("устройство не приняло") : QStringLiteral("устройство не ответило"),
                         countsAsNewValue(command));
    };
    Dev->OnWriteSkipped = [this, page](const std::string& command) {
        ReportNotWritten(page, QStringLiteral("команда «%1»").arg(QString::fromStdString(command)),
                         QStringLiteral("не отправлена: запись остановлена на команде, которую устройство не приняло"),
                         countsAsNewValue(command));
    };
}

void TController::SendAsValues(const std::function<void()>& send, const std::function<int(const std::string&)>& valueOf) {
    struct TRun {
        TController& c;
        ~TRun() {
            c.valueOfCommand_ = nullptr;
            c.valuesCounted_.clear();
        }
    } run{*this};
    valueOfCommand_ = valueOf;
    valuesCounted_.clear();
    send();
}

bool TController::countsAsNewValue(const std::string& command) {
    if (!valueOfCommand_) return true;
    const int value = valueOfCommand_(command);
    if (std::find(valuesCounted_.begin(), valuesCounted_.end(), value) != valuesCounted_.end()) return false;
    valuesCounted_.push_back(value);
    return true;
}

void TController::beginWriteCount() {
    notWritten_ = 0;
    writeCut_ = false;
}

void TController::endWriteCount(bool complete) {
    logLine((complete && !writeCut_ ? QStringLiteral("Запись завершена. Не записано значений: %1")
                                    : QStringLiteral("Запись прервана. Не записано значений: %1"))
                .arg(notWritten_));
}

void TController::StopWrite(QObject* page, const QString& why) {
    throw EWriteStopped(WriteStoppedLine(page, why).toStdString());
}

template <typename Fn>
bool TController::guarded(Fn&& fn, bool write) {
    try {
        fn();
    } catch (const EWriteStopped& stop) {
        writeCut_ = true;
        logLine(QString::fromStdString(stop.what()));
    } catch (const EConvertError& error) {
        // A value that does not convert ends the routine here; what it did so far stays.
        if (write) {
            writeCut_ = true;
            logLine(WriteStoppedLine(CurrentPage.load(),
                                     QStringLiteral("значение не преобразуется в число (%1)").arg(QString::fromUtf8(error.what()))));
        }
    } catch (const EDeviceError& error) {
        // The line failed: the routine ends here too, and the caller sends nothing more, so
        // the error is reported once.
        logLine(QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// --- busy state ---------------------------------------------------------------------------

namespace {

void QueueBusy(IEngineHost& host, TOutArray& out, bool enabled) {
    const QString text = enabled ? QStringLiteral("true") : QStringLiteral("false");
    TController::VisitBusyControls(host, [&](QObject* control, bool component) {
        if (component)
            out.AddComp(control, text);
        else
            out.AddControl(control, text);
    });
}

}  // namespace

void TController::VisitBusyControls(IEngineHost& host, const std::function<void(QObject*, bool)>& visit) {
    for (const char* name : kBusyWindowControls) visit(host.WindowControl(QLatin1String(name)), false);
    for (const char* name : kBusyMenus) visit(host.WindowControl(QLatin1String(name)), true);
    QObject* history = host.Page(QStringLiteral("FormHistory"));
    for (const char* name : kBusyHistoryButtons) visit(history ? host.PageControl(history, QLatin1String(name)) : nullptr, false);
}

void TController::BeginBusy() {
    host_->UiCalls()->Run([this] { host_->SetBusyCursor(true); });
    QueueBusy(*host_, *Out(), false);
}

void TController::EndBusy() {
    QueueBusy(*host_, *Out(), true);
    host_->UiCalls()->Run([this] { host_->SetBusyCursor(false); });
}

// --- page dispatch ------------------------------------------------------------------------

bool TController::runPage(bool write) {
    // A read-all or write-all is busy from its click to the end of its last page: its pages run
    // inside its busy state, with nothing enabled between them.
    if (!Batch) BeginBusy();
    // A read-all or write-all counts the values not read or written over all its pages.
    const bool count = !write && !Batch;
    if (count) beginUnreadCount();
    const bool countWrites = write && !Batch;
    if (countWrites) beginWriteCount();
    bool lineOk = true;
    bool routinesRan = false;  // a page without routines only switches the busy state
    // A stop that came before the page's first command: nothing of it is read or written.
    const bool stopped = StopRequested.load();
    QObject* page = CurrentPage.load();
    try {
        if (stopped)
            accountUnreached(page, write);
        else if (const auto* steps = RoutinesFor(page, write, IsPanel(), IsModule()))
            for (size_t i = 0; i < steps->size(); ++i) {
                const TRoutineStep& step = (*steps)[i];
                if (step.UnlessBatch && Batch) continue;
                routinesRan = true;
                stillToCome_ = batchTail_ + routinePages(page, write, i + 1);
                if (write) watchWrites(host_->Page(RoutinePage(step.Routine)));
                lineOk = guarded([&] { (this->*step.Routine)(); }, write);
                watchWrites(nullptr);
                if (!lineOk) {
                    accountUnreached(page, write, i + 1);
                    break;
                }
            }
    } catch (...) {
        watchWrites(nullptr);
        stillToCome_.clear();
        // What the clearing of a page read changed shows again what it showed; a read-all does
        // this as it ends.
        if (count) restoreAfterRead();
        if (!Batch) EndBusy();
        throw;
    }
    stillToCome_.clear();
    if (count) {
        endUnreadCount(lineOk && !StopRequested.load());
        restoreAfterRead();
    }
    if (countWrites && (routinesRan || stopped)) endWriteCount(lineOk && !StopRequested.load());
    if (!Batch) EndBusy();
    return lineOk;
}

void TController::CommandNotRun(bool write, bool all) {
    QList<QObject*> pages;
    if (all)
        pages = batchPages();
    else if (QObject* page = CurrentPage.load())
        pages << page;
    Batch = all;
    if (write)
        beginWriteCount();
    else
        beginUnreadCount();
    for (QObject* page : pages) accountUnreached(page, write);
    if (write) {
        endWriteCount(false);
    } else {
        // The line stands also when no page had a value to read.
        readReported_ = true;
        endUnreadCount(false);
        restoreAfterRead();
    }
    EndBusy();
    Batch = false;
}

void TController::accountUnreached(QObject* page, bool write, size_t from) {
    const auto* steps = RoutinesFor(page, write, IsPanel(), IsModule());
    if (!steps) return;
    for (size_t i = from; i < steps->size(); ++i) {
        const TRoutineStep& step = (*steps)[i];
        if (step.UnlessBatch && Batch) continue;
        const TRoutineRow* row = RoutineRow(step.Routine);
        if (!row) continue;
        QObject* routinePage = host_->Page(QLatin1String(row->Page));
        // The report names and counts, as it ends here, every value it has planned.
        std::unique_ptr<TValueReport> report;
        if (write)
            report = std::make_unique<TWriteReport>(*this, routinePage);
        else
            report = std::make_unique<TReadReport>(*this, routinePage);
        row->Plan(*this, *report, write);
    }
    // A read of the general page shows the object number without asking the device: a read
    // that never got there shows it too, rather than what the clearing left or the number of
    // another device.
    if (!write && from == 0 && page && page->objectName() == QLatin1String("formCommon") && Dev) ShowObjectNumber(page);
}

QStringList TController::routinePages(QObject* page, bool write, size_t from) const {
    QStringList names;
    if (const auto* steps = RoutinesFor(page, write, IsPanel(), IsModule()))
        for (size_t i = from; i < steps->size(); ++i)
            if (!((*steps)[i].UnlessBatch && Batch))
                if (const QString name = RoutinePage((*steps)[i].Routine); !name.isEmpty() && !names.contains(name)) names << name;
    return names;
}

QString TController::PlannedValueOf(QObject* page, const QString& control) const {
    for (const bool write : {false, true}) {
        const auto* steps = RoutinesFor(page, write, IsPanel(), IsModule());
        if (!steps) continue;
        for (const TRoutineStep& step : *steps) {
            const TRoutineRow* row = RoutineRow(step.Routine);
            if (!row || page->objectName() != QLatin1String(row->Page)) continue;
            TValueReport plan(const_cast<TController&>(*this), page);
            row->Plan(*this, plan, write);
            if (const QString what = plan.ValueOf(control); !what.isEmpty()) return what;
        }
    }
    return {};
}

void TController::logLine(const QString& text) {
    Out()->AddMemo(host_->WindowControl(QStringLiteral("Memo1")), text, true, true);
}

// A read cleared pages before it ran, and through the page rules changed others: once every value
// and mark the read queued has been applied, its clearing gives back what the pages showed before
// to the controls of the values the read could not get and to those the read did not set.
void TController::restoreAfterRead() {
    if (ReadClearing != 0) Out()->AddControl(nullptr, RestoreClearedText + QString::number(ReadClearing));
    ReadClearing = 0;
}

void TController::ReportUnread(const QString& line) {
    ++unread_;
    logLine(line);
}

void TController::beginUnreadCount() {
    unread_ = 0;
    readReported_ = false;
}

void TController::endUnreadCount(bool complete) {
    // A read cut short counts the values of the routines it did not reach as well; a page without
    // values of its own (the history) writes no line.
    if (readReported_)
        logLine((complete ? QStringLiteral("Чтение завершено. Не прочитано значений: %1")
                          : QStringLiteral("Чтение прервано. Не прочитано значений: %1"))
                    .arg(unread_));
    readReported_ = false;
}

void TController::ReadPage() { runPage(false); }

void TController::WritePage() { runPage(true); }

void TController::ReadAll() { batch(false); }

void TController::WriteAll() { batch(true); }

QList<QObject*> TController::batchPages() {
    int nodes = 0;
    host_->UiCalls()->Run([&] { nodes = host_->PageTreeNodeCount(); });
    // The module tree has three nodes; its pages are the only ones a module has.
    const bool moduleTree = nodes == 3;
    const QStringList modulePages{QStringLiteral("formCommon"), QStringLiteral("formKbds"), QStringLiteral("FormHistory")};
    QList<QObject*> pages;
    for (QObject* page : host_->Pages())
        if (page && !(moduleTree && !modulePages.contains(page->objectName()))) pages << page;
    return pages;
}

void TController::batch(bool write) {
    TUiCalls& ui = *host_->UiCalls();
    BeginBusy();
    Batch = true;
    if (!write) beginUnreadCount();
    if (write) beginWriteCount();
    bool complete = true;
    QList<QObject*> unreached;  // the pages the walk does not get to
    try {
        ui.Run([&] { host_->SetTreeHideSelection(true); });
        const QList<QObject*> pages = batchPages();
        qsizetype next = 0;  // the first page the walk has not run
        for (; next < pages.size(); ++next) {
            QObject* page = pages[next];
            if (StopRequested.load()) {
                complete = false;
                break;
            }
            SetCurrentPage(page);
            Out()->AddControl(page, QStringLiteral("Show"));
            batchTail_.clear();
            for (QObject* later : pages.mid(next + 1)) batchTail_ += routinePages(later, write);
            // A failed line ends the walk: the pages after it would only fail again.
            const bool pageOk = runPage(write);
            batchTail_.clear();
            if (!pageOk) {
                complete = false;
                ++next;
                break;
            }
        }
        unreached = pages.mid(next);
    } catch (...) {
        batchTail_.clear();
        endBatch(write, false, {});
        throw;
    }
    endBatch(write, complete, unreached);
}

void TController::endBatch(bool write, bool complete, const QList<QObject*>& unreached) {
    TUiCalls& ui = *host_->UiCalls();
    QObject* common = host_->Page(QStringLiteral("formCommon"));
    SetCurrentPage(common);
    Out()->AddControl(common, QStringLiteral("Show"));
    ui.Run([this] {
        host_->SetTreeHideSelection(false);
        host_->SelectFirstTreeNode();
    });
    // The values of the pages the walk did not reach are named and counted too.
    for (QObject* page : unreached) accountUnreached(page, write);
    if (!write) {
        endUnreadCount(complete);
        restoreAfterRead();
    } else {
        endWriteCount(complete);
    }
    EndBusy();
    Batch = false;
}

// --- live poll and lamp test ----------------------------------------------------------------

void TController::PollADC() {
    const auto due = NextLivePollIn();
    if (!due || due->count() > 0) return;
    QObject* loopPage = host_->Page(QStringLiteral("formACPs"));
    try {
        std::array<int, 3> levels{};
        if (!Dev->ReadLoopLevels(levels)) return;  // tried again on the next idle pass
        for (int i = 1; i <= 3; ++i)
            for (const QString& slider : {QStringLiteral("tsn%1").arg(i), QStringLiteral("ts2n%1").arg(i)})
                if (QObject* control = PageControl(loopPage, slider))
                    Out()->AddTriSlider(control, levels[static_cast<size_t>(i - 1)], QStringLiteral("position"));
        LastPoll = MsClock();
    } catch (...) {
        // The live levels are shown again after the next successful poll.
    }
}

std::optional<std::chrono::milliseconds> TController::NextLivePollIn() const {
    // Measured on the monotonic clock: setting the time of day back does not hold up the poll.
    QObject* loopPage = host_->Page(QStringLiteral("formACPs"));
    if (PollSuspended.load() || !loopPage || host_->ShownPage() != loopPage || Major >= 100) return std::nullopt;
    const uint32_t since = MsElapsed(LastPoll, MsClock());
    return std::chrono::milliseconds(since >= PollPeriodMs ? 0 : PollPeriodMs - since);
}

void TController::LampTest() { Dev->LampTest(); }
