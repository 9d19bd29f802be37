#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineHost.h"
#include "link/DevTorvix.h"

class IEngineHost;
class TComPortWorker;
class TPageSnapshot;
class TOutArray;
class TValueReport;
class TWriteReport;

// The settings engine's object per connection: it owns the device command object, knows how
// the device is reached and what firmware it runs, and carries every operation the worker
// thread runs (connect, post-connect layout, page dispatch, batches, live poll, history, page
// readers and writers).
class TController {
public:
    TController(TComPortWorker* worker, int objectNumber, IEngineHost* host);
    ~TController();
    TController(const TController&) = delete;
    TController& operator=(const TController&) = delete;

    // --- connect (worker thread) ----------------------------------------------------------
    bool Connect();
    // Ends a failed connect: one line in the log pane says that it failed and at which step,
    // and the disconnect button gets a click.
    void ConnectFailed();
    // Post-connect layout; user-interface thread.
    void AfterConnect();

    void SetCurrentPage(QObject* page) { CurrentPage.store(page); }
    void Stop() { StopRequested.store(true); }

    // --- exit operations (user-interface thread, after the worker has ended) ------------
    void RS485PassThroughOff();
    void RS485Quit();
    void SetExitMode(bool flag);
    void Restart(bool pct);

    // --- firmware primitives ----------------------------------------------------------------
    bool SendBootCommand(const std::string& command, std::string& answer, bool log);
    bool SendEraseCommand(const std::string& command, std::string& answer, bool log);
    bool SendFlashLine(const std::string& command, std::string& answer, bool log);

    // --- worker operations ------------------------------------------------------------------
    void BeginBusy();
    void EndBusy();
    // The controls of the busy state in the order it switches them; `component` for the menu
    // items (output-queue kind 3), else kind 2. A control the window lacks comes as nullptr.
    static void VisitBusyControls(IEngineHost& host, const std::function<void(QObject* control, bool component)>& visit);
    void ReadPage();
    void WritePage();
    void ReadAll();
    void WriteAll();
    void PollADC();
    // A page command the user gave that did not run (another command took its place in the slot,
    // or the connection ended first); the click had applied its busy state and, for a read,
    // cleared the pages. Every value it would have read or written is named and counted as not
    // read or not written, a read gives the pages back what they showed and marks what it did
    // not read, and the busy state ends.
    void CommandNotRun(bool write, bool all);
    // How long until an idle pass polls the live levels (0 when due now), or nothing while no
    // pass would poll: a panel's loop-threshold page not shown, or the poll suspended.
    std::optional<std::chrono::milliseconds> NextLivePollIn() const;
    void LampTest();

    // --- general page (worker thread, inside the busy state) ---------------------------
    void ReadCommonPanel();
    void WriteCommonPanel();
    // The general page's object number: the number the device is addressed at, which every read of
    // the page shows without asking the device.
    void ShowObjectNumber(QObject* page);
    void ReadCommonDevice();
    void WriteCommonDevice();

    // --- codes page of the panel (worker thread, inside the busy state) --------------------
    void ReadCodes();
    void WriteCodes();

    // --- zones and partitions of the panel (worker thread, inside the busy state) ----------
    void ReadPartitions();
    void WritePartitions();
    void ReadZones();
    void WriteZones();
    // Applies the loop and partition rules again for every loop's partition, once every value
    // queued before has been applied; what they changed from values a read could not get is
    // given back and returned. User-interface thread.
    TRulesOutcome SyncZonePartitions();
    // The value of `page` (as the page's routines plan it for the connected firmware) that the
    // control shows; empty when none does.
    QString PlannedValueOf(QObject* page, const QString& control) const;
    // The pages whose values a routine still to come in the read or write under way reads or
    // writes (worker thread).
    const QStringList& PagesStillToCome() const { return stillToCome_; }

    // --- loop thresholds and resistor nominals of the panel (worker thread, inside the busy state)
    void ReadACPs();
    void WriteACPs();

    // --- history of the RS-485 module (worker thread) --------------------------------------
    void ReadHistoryFirst();
    void HistoryBack();
    void HistoryForward();
    // Fills the history grid with records from up to to - 1 (wrapping), record `from` in the
    // bottom row; false when a stop request ended it early.
    bool ReadHistoryRange(uint16_t from, uint16_t to);
    void ClearHistory();
    // Forgets the records read so far. Any thread (the history page's erase runs it).
    void ClearHistoryCache();
    // Network-number list of the module (page formKbds).
    void ReadKbds();
    void WriteKbds();

    // --- helpers for the page routines --------------------------------------------------
    TOutArray* Out() const;
    IEngineHost* Host() const { return host_; }
    // A control of a page by name (ignoring case); nullptr when absent.
    QObject* PageControl(QObject* page, const QString& name) const;
    QObject* PageControl(const QString& pageName, const QString& name) const;
    // Queues a text (kind 2) for a page control found by name; absent controls are skipped.
    void QueueControl(QObject* page, const QString& name, const QString& text);
    bool IsModule() const;
    bool IsPanel() const { return Major < 100; }
    bool Gate(int n) const;
    // A value of a page that could not be read: its line goes to the log pane, time-stamped,
    // and it counts towards the number of values not read that ends a read or read-all.
    void ReportUnread(const QString& line);
    // A page reader that accounts for its values has run (see TReadReport).
    void ReadReportStarted() { readReported_ = true; }
    // A value of a page that a writer leaves out (a drop-down without a selection, a text that
    // is no number): its line goes to the log pane, time-stamped, naming the page and the value
    // and why; the writer goes on with the rest of the page.
    void ReportNotWritten(QObject* page, const QString& what, const QString& why, bool count = true);
    // The same for a drop-down list without a selected item (a settings file or current.ini can
    // leave one so): it has no value the device takes.
    void ReportNoSelection(QObject* page, const QString& what);
    // A value whose controls (any of `names`) show values a read could not get from the device:
    // the writer leaves it out, and the log pane names each of those values. True when it is so.
    bool LeftOutUnread(QObject* page, const TPageSnapshot& snapshot, const QStringList& names);
    // A value sent as one command per record (the partitions, the zones), `records` holding each
    // record's fields: a record goes out only when none of its fields shows a value a read could
    // not get. The log pane names the values not read with the records left out (all of them: the
    // value alone), each value counted once. Returns for each record whether it goes out.
    std::vector<bool> RecordsToWrite(QObject* page, const TPageSnapshot& snapshot, const std::vector<QStringList>& records,
                                     const QString& oneRecord, const QString& severalRecords);
    // The page rules derive the zones, the EXIT-button partitions and the codes' partitions from
    // the partitions and the zones. These are the values of the two records (partitions, zones)
    // that a read could not get, as their pages are marked now; taken on the user-interface
    // thread.
    struct TRuleSources {
        QStringList Partitions;
        QStringList Zones;
    };
    TRuleSources RuleSourcesNotRead();
    // A value the rules derive from values a read could not get (`sources`): the writer leaves it
    // out, and the log pane names it with them. True when it is so.
    bool LeftOutDerived(QObject* page, const QString& what, const QStringList& sources, bool count = true);
    // A value a writer left out and reported in a line of its own: it counts towards the number
    // of values not written that ends a write or write-all.
    void CountNotWritten() { ++notWritten_; }
    // Runs `send`, which sends the commands of one value as one run (a loop's thresholds): each
    // command the device does not take or the run leaves unsent is named in a line of its own,
    // but the value counts once towards the number of values not written, as it does when the
    // write stops before the run.
    void SendAsOneValue(const std::function<void()>& send) {
        SendAsValues(send, [](const std::string&) { return 0; });
    }
    // The same for a run that carries several values: `valueOf` tells the value of each command,
    // and each value counts once.
    void SendAsValues(const std::function<void()>& send, const std::function<int(const std::string&)>& valueOf);
    // Ends a page writer here: the page routines' guard puts one line in the log pane saying
    // why; what the writer sent before stays sent.
    [[noreturn]] void StopWrite(QObject* page, const QString& why);

    std::atomic<bool> StopRequested{false};
    std::unique_ptr<TDevTorvix> Dev;
    std::atomic<QObject*> CurrentPage{nullptr};
    // When the live levels were last read (MsClock); the poll waits PollPeriodMs after it.
    uint32_t LastPoll;
    static constexpr uint32_t PollPeriodMs = 3000;
    bool Connected = false;
    bool Batch = false;
    // The clearing of the read the worker runs or accounts for (the click's, see TMainThread);
    // 0 for none. Worker thread.
    int ReadClearing = 0;
    int32_t Minor = 0;
    int32_t Major = 0;
    std::string VersionText;
    std::string MasterKey;
    std::string MasterKeyRS485;
    std::atomic<bool> PollSuspended{false};
    bool LinkConverter = false;
    bool LinkDevice = false;
    bool LinkDeviceViaConverter = false;
    int32_t RS485Number = 0;
    bool ForwardPaging = false;
    int32_t HistoryPointer = -1;
    uint16_t FirstShown = 0;  // number of the oldest history record of the page shown

private:
    // Runs one page routine under the guard of the page routines: a conversion error ends
    // the routine at that point; what it queued or sent before stays. A writer that ends so
    // puts one line in the log pane saying why (a reader's values not read are reported by
    // its TReadReport). A failed line (EDeviceError) ends it too and is reported in the log
    // pane; false then.
    template <typename Fn>
    bool guarded(Fn&& fn, bool write);
    void putPageList(bool module);
    // Read-all or write-all; its ending (endBatch) runs however the walk ends.
    void batch(bool write);
    // The pages a read-all or write-all visits, in order: the module tree's three, or all.
    QList<QObject*> batchPages();
    // The general page current and shown, the tree's selection shown and its first node
    // selected, the values of the pages the walk did not reach (`unreached`) accounted for, the
    // count of values not read or written (`complete`: every page was visited), the busy state
    // ended, Batch cleared.
    void endBatch(bool write, bool complete, const QList<QObject*>& unreached);
    // Runs the current page's routines for the connected firmware kind inside the busy state,
    // which ends however they end: a page of its own has one, a page of a read-all or write-all
    // runs inside the batch's, which lasts from its click to the end of its last page. False when the line failed (the remaining routines are not
    // run, and their values are accounted for as not reached).
    bool runPage(bool write);
    // The values of the routines of `page` from step `from` on, which a read or write did not
    // reach: each is named in the log pane and counted as not read or not written, and a value
    // not read is marked on its page.
    void accountUnreached(QObject* page, bool write, size_t from = 0);
    // Counting of the values not read over one read or read-all; the end writes one line
    // with the number when a settings page was read.
    void beginUnreadCount();
    void endUnreadCount(bool complete);
    // Counting of the values not written over one write or write-all (left out by a writer, or
    // a command the device did not take); the end writes one line with the number.
    void beginWriteCount();
    void endWriteCount(bool complete);
    // Has the device command object tell every value command the device did not take, as a
    // value of `page` not written; nullptr stops the telling.
    void watchWrites(QObject* page);
    // After a read, once every value and mark it queued has been applied: the read's clearing
    // (ReadClearing) gives every page back what it showed to the controls of values not read and
    // to those the clearing changed that the read did not set.
    void restoreAfterRead();
    // The network list of the module's page (value `item` of `report`): the entries `cells`
    // (rows from 1) less the module's own number, the count first.
    void writeNetworkList(TWriteReport& report, int item, QObject* grid, const QString& ownNumber, const QStringList& cells);
    void logLine(const QString& text);

    // One history record into its grid row; unusable parts are marked "Ошибка".
    void showHistoryRecord(QObject* grid, uint16_t number, int row, const std::string& rec);

    // The pages of the routines that come after the one running: of the pages after the current
    // one in a read-all or write-all (batchTail_), and of the current page's later routines.
    QStringList routinePages(QObject* page, bool write, size_t from = 0) const;
    QStringList batchTail_;
    QStringList stillToCome_;

    IEngineHost* host_;
    QString connectFailure_;  // the step at which the last connect failed; empty when unknown
    int unread_ = 0;
    bool readReported_ = false;
    int notWritten_ = 0;
    // While a run of SendAsValues goes: the value of a command, and the values counted so far.
    std::function<int(const std::string&)> valueOfCommand_;
    std::vector<int> valuesCounted_;
    // A command of the run not written counts unless its value has counted already.
    bool countsAsNewValue(const std::string& command);
    bool writeCut_ = false;  // a page writer ended early
    // The history records already read (the 36 characters) and their numbers in decimal, from
    // the newest to the oldest; only valid records enter.
    std::mutex historyLock_;
    QStringList RecordNumbers;
    QStringList RecordCache;
};
