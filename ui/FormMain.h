#pragma once

#include <QHash>
#include <QList>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineHost.h"
#include "link/OwedAnswers.h"
#include "ui/FormIncl.h"
#include "ui/HeldRequests.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class IFirmwareUpdate;
class TComboBoxPatch;
class TComPortWorker;
class TController;
class TFormAbout;
class TIniFile;
class TLogMemoWriter;
class TMainThread;
class TOutArray;
class TReadClearings;
class TUiCalls;

// The page pane: every settings page is a child that fills it.
class TPagePane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The main window: page tree, page pane, log pane, tool bar, menus and status bar. It owns the
// output queue and the pages for the whole run, and the objects of one connection while it lasts.
class TformMain : public QMainWindow, public IEngineHost {
    Q_OBJECT
public:
    // Creates the seven settings pages, in their order, as children of the page pane.
    using TPageFactory = std::function<QList<TformIncl*>(QWidget* pane)>;

    // `folder` holds current.ini, windows.ini, install.ini and Messages.txt (the program's folder).
    TformMain(const QString& folder, TPageFactory pageFactory, QWidget* parent = nullptr);
    ~TformMain() override;

    // --- IEngineHost -----------------------------------------------------------------------
    TOutArray* OutArray() override { return FOutArray.get(); }
    TUiCalls* UiCalls() override { return uiCalls_; }
    QObject* WindowControl(const QString& name) override;
    QList<QObject*> Pages() override;
    QObject* PageControl(QObject* page, const QString& name) override;
    QObject* ShownPage() const override { return FCurrentPage.load(); }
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

    // --- page display --------------------------------------------------------------------
    void EmbedPage(TformIncl* page);
    void ShowPage(TformIncl* page);
    TformIncl* CurrentPage() const { return FCurrentPage.load(); }
    TformIncl* PageByName(const QString& name) const;

    // --- connection ------------------------------------------------------------------------
    bool Connected() const { return FComPortWorker != nullptr; }
    bool OpenPort(const QString& portName, int speedItem);
    void ClosePort();
    // The text of the box that reports a port that did not open; a port the user may not open
    // also names the group the device belongs to.
    static QString OpenPortErrorText(const std::exception& error, const QString& portName);
    TController* Controller() const { return FController.get(); }
    TMainThread* MainThread() const { return FMainThread.get(); }

    // Lists the machine's serial ports for the connection dialog (the device paths).
    std::function<void(std::vector<std::string>&)> ListPorts;

    // The firmware-update dialog's state; 3 (flashed) makes the connect command skip its dialogs.
    int UpdateMode = 0;
    // The firmware-update windows (not owned); nullptr leaves the update out.
    void SetFirmwareUpdate(IFirmwareUpdate* update) { firmwareUpdate_ = update; }
    IFirmwareUpdate* FirmwareUpdate() const { return firmwareUpdate_; }

    // Holds the window's close and the disconnect until the returned hold ends, for work that
    // keeps using the connection (or, the connect command, is making one) across a wait that
    // lets window events through; `until` names what they wait for (see THeldRequests::Hold).
    // Either, asked for meanwhile, is put off and runs once the last hold has ended.
    // CloseRequested: a close is put off and has not run yet.
    [[nodiscard]] THeldRequests::THold HoldConnection(const QString& until) { return heldRequests_->Hold(until); }
    bool CloseRequested() const { return heldRequests_->Pending(THeldRequests::Close); }

    // The line taken by work on this thread that must be its only user (the engineering flash),
    // from TakeLine() until the hold is destroyed.
    class TLineHold {
    public:
        TLineHold(TLineHold&& other) noexcept
            : window_(std::exchange(other.window_, nullptr)), lampEnabled_(other.lampEnabled_) {}
        TLineHold(const TLineHold&) = delete;
        TLineHold& operator=(const TLineHold&) = delete;
        TLineHold& operator=(TLineHold&&) = delete;
        ~TLineHold();

    private:
        friend class TformMain;
        TLineHold(TformMain* window, bool lampEnabled) : window_(window), lampEnabled_(lampEnabled) {}
        QPointer<TformMain> window_;
        bool lampEnabled_;  // the lamp-test button's enabled state when the line was taken
    };
    // Takes the line once the worker is idle: until the hold ends, no command reaches the
    // worker. What the output queue holds is applied first (the end of a command's busy state
    // among it), then every control that gives the worker a command is disabled, the lamp-test
    // button too, and nothing enables them meanwhile; a command given all the same is refused
    // and said in the log pane. When the hold ends the lamp-test button gets back the enabled
    // state it had; the page commands come back with the end of the holder's busy state.
    [[nodiscard]] TLineHold TakeLine();

    // Writes the pages into current.ini; false when the file could not be written.
    bool SavePagesToCurrentIni();

    void DisableControls();
    void EnableControls();

    // The window's bounds as windows.ini keeps them (Right and Bottom one past the last pixel)
    // brought onto the available area of a screen: at most its size, moved inside it. None when
    // they are no rectangle or there is no area. The design bounds are fitted the same way when
    // none are stored or the stored ones are no rectangle.
    static std::optional<QRect> FitBounds(qint64 left, qint64 top, qint64 right, qint64 bottom, const QRect& available);

    // The log pane's lines as the "Сохранить" button writes them (Windows-1251, CR LF).
    static QByteArray LogFileBytes(const QString& text);
    bool SaveLogFile(const QString& fileName);
    // Saves every page into a settings file (its other sections stay) / loads them from one. An
    // existing file that cannot be read whole is not written: a message box says so. A file
    // that cannot be read whole, is not there, or holds no page's section is not loaded, and no
    // page changes: a message box says so. False when the file was not saved / loaded.
    bool SaveSettingsFile(const QString& fileName);
    bool LoadSettingsFile(const QString& fileName);
    QPlainTextEdit* LogPane() const { return Memo1; }
    // A time-stamped line for the log pane, through the output queue as the engine's lines go.
    void LogLine(const QString& text);
    QString StatusText(int panel) const;
    // Gives the worker a command from a click. A command whose operation runs inside the busy
    // state applies it here already, so that no other page command is given while it waits for
    // the worker. Nothing without a connection. `clearing`: a read's clearing (clearForRead).
    void StoreCommand(uint8_t code, int clearing = 0);

public slots:
    void tbtnConnectClick();
    void tbtnDisconnectClick();
    void tbtnReadClick();
    void tbtnWriteClick();
    void tbtnReadAllClick();
    void tbtnWriteAllClick();
    void N1Click();
    void N2Click();
    void mnuSaveClick();
    void mnuLoadClick();
    void mnuAboutClick();
    void mnuUpdateClick();
    void RzBitBtn1Click();
    void RzButton1Click();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildLayout();
    void buildStatusBar();
    void buildTrees();
    void createPages();
    void applyServicePhrase(const QString& phrase);
    // A current.ini that could not be read whole is moved beside it ("current.ini.unreadable"),
    // and the log pane says why and where; the run then starts from an empty one.
    void setAsideUnreadableCurrentIni();
    void restoreBounds();
    void saveBounds();
    void resetAfterDisconnect();
    // The general page's lamp-test button; nullptr without one.
    QObject* lampTestButton() const;
    // The busy state at once, without the queue: the hourglass, and the controls of the busy
    // state disabled.
    void applyBusyNow();
    // Clears the pages a read is about to fill, remembering what every page showed before and
    // what the clearing left; returns the read's clearing, which the read's end gives back.
    int clearForRead(const QList<TformIncl*>& pages);
    // Stops the worker thread of the connection and waits for it to end, serving its calls onto
    // this thread meanwhile; nothing when there is none.
    void stopWorker();
    void tv1Changing(QTreeWidgetItem* node);
    QAction* makeAction(const QString& name, const QString& text, const QString& hint, const QIcon& icon);
    void registerControl(QObject* control);
    void drain();
    // Applies every element waiting in the output queue now; nothing when it is empty.
    void drainPending();
    // Starts the 50 ms drain timer unless it runs or the window is shutting down.
    void startDrainTimer();
    void applyTriSlider(QObject* slider, const QString& text, int value);
    // A modal box with an OK button, opened for a command (the engine's or the queue's).
    void showMessageBox(const QString& caption, const QString& text);
    void shutdown();
    QString askFileName(const QString& name, QFileDialog::AcceptMode mode, const QString& filter,
                        const QString& defaultSuffix);

    QString folder_;
    std::unique_ptr<TIniFile> FIniFile;
    std::unique_ptr<TOutArray> FOutArray;
    std::unique_ptr<TLogMemoWriter> FLogWriter;
    std::unique_ptr<TComPortWorker> FComPortWorker;
    // What the line of the last connection still owed when its port closed, for the next one.
    TOwedAnswers FLineOwes;
    std::unique_ptr<TController> FController;
    std::unique_ptr<TMainThread> FMainThread;
    bool draining_ = false;  // Timer1Timer is applying the queue
    std::atomic<TformIncl*> FCurrentPage{nullptr};
    // The clearings of the reads clicked and not ended yet.
    std::unique_ptr<TReadClearings> readClearings_;
    TComboBoxPatch* FComboBoxPatch = nullptr;
    TUiCalls* uiCalls_ = nullptr;
    THeldRequests* heldRequests_ = nullptr;
    TFormAbout* FormAbout = nullptr;
    IFirmwareUpdate* firmwareUpdate_ = nullptr;

    QList<TformIncl*> pages_;
    QHash<QString, QObject*> controls_;  // window controls by lower-case name
    bool boundsRestored_ = false;
    bool shutDown_ = false;
    bool disconnecting_ = false;  // a disconnect is under way
    bool lineTaken_ = false;      // TakeLine: no command reaches the worker

    QTreeWidget* tv1 = nullptr;
    QTreeWidget* tv2 = nullptr;
    QTreeWidget* tv3 = nullptr;
    TPagePane* pagePane_ = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    QSplitter* RzSplitter2 = nullptr;
    QLabel* statusPanels_[4] = {};
    QProgressBar* RzProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuConnections = nullptr;
    QMenu* N4 = nullptr;
    QMenu* mnuProperties = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* tbtnConnect = nullptr;
    QAction* tbtnDisconnect = nullptr;
    QAction* tbtnRead = nullptr;
    QAction* tbtnReadAll = nullptr;
    QAction* tbtnWrite = nullptr;
    QAction* tbtnWriteAll = nullptr;
    QAction* tbtnDefault = nullptr;
    QAction* tbtnDefaultAll = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuConnect = nullptr;
    QAction* mnuDisconnect = nullptr;
    QAction* mnuUpdate = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* mnuAbout = nullptr;
};
