#pragma once

#include "engine/EngineHost.h"
#include "engine/LogMemoWriter.h"
#include "engine/OutArray.h"
#include "engine/UiCalls.h"

#include "link/ComPortWorker.h"
#include "support/DeviceEmulator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
class QTreeWidget;

// Creates the application object once for the whole test program (offscreen platform).
void EnsureTestApplication();

// Polls `done` until it holds or the time is up, serving nothing; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// One element taken from the output queue, reduced to what a test compares.
struct QueuedElement {
    int Kind = 0;
    QString Target;  // objectName of the control, component, slider or memo; empty for none
    QString Text;
    int Value = 0;   // slider value (kind 6) or status-bar panel (kind 10)
};

// The engine's window as real named widgets and actions made offscreen: the tool buttons,
// menu items, page tree and log memo of the main window, and the seven pages with the
// controls the post-connect layout, the busy state and the live poll touch. Records every
// user-interface call the engine makes and whether it came on the user-interface thread.
class StandInHost : public IEngineHost {
public:
    StandInHost();
    ~StandInHost() override;

    // --- IEngineHost -----------------------------------------------------------------
    TOutArray* OutArray() override { return &out_; }
    TUiCalls* UiCalls() override { return ui_.get(); }
    QObject* WindowControl(const QString& name) override;
    QList<QObject*> Pages() override { return pages_; }
    QObject* PageControl(QObject* page, const QString& name) override;
    QObject* ShownPage() const override {
        shownReads_.fetch_add(1);
        return shown_.load();
    }
    void SetPageTree(bool module) override;
    int PageTreeNodeCount() override;
    void SetTreeHideSelection(bool hide) override;
    void SelectFirstTreeNode() override;
    void SetBusyCursor(bool busy) override;
    void HidePage(QObject* page) override;
    void ClearHistoryGrid() override;
    TRulesOutcome ApplyLoopAndPartitionRules() override;
    bool KeepReadNumber(QObject* page, const QString& control, int value) override;
    int UnlistedEventItem(int loop, const QString& code) override;
    void ShowWaitWindow(bool show) override;
    void ShowMessageBox(const QString& caption, const QString& text) override;
    bool PanelImageVersion(int& major, int& minor) override;
    void ShowUpdateWindow(bool exitEnabled) override;
    void ResetUpdateMode() override;

    // --- for the tests -------------------------------------------------------------------
    QObject* Control(const QString& page, const QString& name) { return PageControl(Page(page), name); }
    void SetShownPage(const QString& page) { shown_.store(Page(page)); }
    // How often the engine asked for the page shown (every idle pass of the worker does).
    int ShownPageReads() const { return shownReads_.load(); }
    QTreeWidget* Tree() const { return tree_; }

    // Takes every element waiting in the output queue.
    std::vector<QueuedElement> Drain();
    // Serves the engine's calls onto this (the user-interface) thread until `done` holds or
    // the time is up; returns `done()`.
    bool Serve(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // The user-interface calls made so far, e.g. "SetPageTree(module)", "HidePage(formKbds)".
    QStringList Calls() const;
    int CallCount(const QString& call) const { return static_cast<int>(Calls().count(call)); }
    // Calls of the user-interface-only operations that came on another thread.
    int OffThreadCalls() const { return offThread_.load(); }

    // The embedded panel image's version; none when unset.
    std::optional<std::pair<int, int>> ImageVersion;
    // Runs inside ResetUpdateMode (on the user-interface thread, right after the post-connect
    // layout), before it is recorded.
    std::function<void()> OnResetUpdateMode;
    // Runs inside SetBusyCursor (on the user-interface thread), before it is recorded.
    std::function<void(bool busy)> OnBusyCursor;
    // Runs inside ApplyLoopAndPartitionRules (on the user-interface thread), before it is recorded.
    std::function<void()> OnLoopRules;

private:
    void record(const QString& call);
    QWidget* addPage(const QString& name, const QStringList& controls);

    std::unique_ptr<QWidget> window_;
    QTreeWidget* tree_ = nullptr;
    TOutArray out_;
    std::unique_ptr<TUiCalls> ui_;
    QList<QObject*> pages_;
    QHash<QString, QObject*> windowControls_;
    QHash<QObject*, QHash<QString, QObject*>> pageIndex_;  // page -> lower-case name -> control
    std::atomic<QObject*> shown_{nullptr};
    mutable std::atomic<int> shownReads_{0};
    mutable std::mutex callsLock_;
    QStringList calls_;
    std::atomic<int> offThread_{0};
};

// A device emulator on a pseudo-terminal with the real port worker opened on it; the worker
// logs into the host's output queue like the program's own log writer.
class EmulatedLine {
public:
    EmulatedLine(StandInHost& host, DeviceEmulator::Kind kind, const std::string& panelKey = "9471",
                 const std::string& moduleKey = "9471");
    ~EmulatedLine();

    DeviceEmulator Device;
    TLogMemoWriter Log;
    std::unique_ptr<TComPortWorker> Worker;
};
