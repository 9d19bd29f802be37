#include "engine/MainThread.h"

#include "engine/Controller.h"
#include "engine/EngineHost.h"
#include "engine/OutArray.h"
#include "engine/UiCalls.h"
#include "link/ComPortWorker.h"

#include <QVariant>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

namespace {

// Marks the thread as ended however its body is left.
class TFinishedMark {
public:
    explicit TFinishedMark(std::atomic<bool>& flag) : flag_(flag) {}
    ~TFinishedMark() { flag_.store(true); }
    TFinishedMark(const TFinishedMark&) = delete;
    TFinishedMark& operator=(const TFinishedMark&) = delete;

private:
    std::atomic<bool>& flag_;
};

// Lets the port worker see the controller's stop flag while this thread runs its transactions,
// so that a disconnect ends its wait for late answers at once. The exit sequence that follows
// on another thread runs without it.
class TStopCheckScope {
public:
    TStopCheckScope(TComPortWorker* worker, const std::atomic<bool>& stop) : worker_(worker) {
        if (worker_) worker_->SetStopCheck([&stop] { return stop.load(); });
    }
    ~TStopCheckScope() {
        if (worker_) worker_->SetStopCheck({});
    }
    TStopCheckScope(const TStopCheckScope&) = delete;
    TStopCheckScope& operator=(const TStopCheckScope&) = delete;

private:
    TComPortWorker* worker_;
};

QString ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Ошибка: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Ошибка: неизвестная ошибка");
    }
}

}  // namespace

TMainThread::TMainThread(TController* controller, IEngineHost* host) : Controller(controller), host_(host) {}

TMainThread::~TMainThread() {
    Stop();
    Join();
}

void TMainThread::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { execute(); });
}

void TMainThread::Stop() {
    if (Controller) Controller->Stop();
    terminated_.store(true);
    Wake();
}

void TMainThread::SetCommand(uint8_t code, int clearing) {
    {
        std::lock_guard guard(slotLock_);
        const uint8_t waiting = Command.load();
        if (!HasBusyState(code) && HasBusyState(waiting) && !taken_) {
            // A command without a busy state (the lamp test) never takes the place of a page
            // command the user is waiting for: it runs after it, once for each click.
            ++lampTestsAfter_;
        } else {
            // Any other command still waiting in the slot does not run: it is replaced. The worker
            // accounts for it (a read gives back what its clearing took, the busy state of the
            // click ends).
            setAsideWaiting();
            Command.store(code);
            clearing_ = clearing;
            taken_ = false;
        }
        // A command stored is work: the worker is not idle from here on, also before it takes it.
        if (code != wcIdle) idle_.store(false);
    }
    Wake();
}

bool TMainThread::HasBusyState(uint8_t code) {
    switch (code) {
    case wcReadPage:
    case wcWritePage:
    case wcReadAll:
    case wcWriteAll:
    case wcHistoryBack:
    case wcHistoryForward:
    case wcClearHistory: return true;
    default: return false;
    }
}

void TMainThread::Wake() {
    {
        std::lock_guard guard(wakeLock_);
        woken_ = true;
    }
    wakeUp_.notify_one();
}

void TMainThread::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(wakeLock_);
    wakeUp_.wait_for(lock, timeout, [this] { return woken_; });
    woken_ = false;
}

void TMainThread::Join() {
    if (!thread_.joinable()) return;
    // A worker may be waiting for a call on the user-interface thread: keep serving those
    // while waiting, or neither thread could go on.
    TUiCalls* ui = host_->UiCalls();
    if (ui && ui->IsUiThread()) ui->WaitServing([this] { return finished_.load(); });
    thread_.join();
}

void TMainThread::ResetUpdateMode() { host_->ResetUpdateMode(); }

void TMainThread::CheckFirmware() {
    int imageMajor = 0;
    int imageMinor = 0;
    const TController& c = *Controller;
    const bool bootLoader = c.VersionText.find("BootLdr") != std::string::npos;
    if (!host_->PanelImageVersion(imageMajor, imageMinor)) {
        if (bootLoader) LeaveBootLoaderWayOut();
        return;
    }
    if (bootLoader) {
        // A device without working firmware must be flashed: no way out of the window.
        host_->ShowUpdateWindow(false);
        return;
    }
    const bool older = c.Major < imageMajor || (c.Major == imageMajor && c.Minor < imageMinor);
    const bool updatable = c.Major > 0 || (c.Major == 0 && c.Minor >= 26);
    if (older && updatable) host_->ShowUpdateWindow(true);
}

void TMainThread::LeaveBootLoaderWayOut() {
    // The post-connect layout enabled nothing for a device in its boot loader, and no update can
    // be offered: without the disconnect command only closing the program would help.
    for (const char* name : {"tbtnDisconnect", "mnuDisconnect"})
        if (QObject* control = host_->WindowControl(QString::fromLatin1(name))) control->setProperty("enabled", true);
    // The service menu is named only while it is shown (a configured service phrase reveals it).
    const QObject* update = host_->WindowControl(QStringLiteral("mnuUpdate"));
    const bool serviceMenu = update && update->property("visible").toBool();
    host_->OutArray()->AddMemo(host_->WindowControl(QStringLiteral("Memo1")),
                               serviceMenu ? QStringLiteral("Устройство находится в режиме загрузчика: рабочей прошивки в нём нет. "
                                                            "Запишите прошивку через сервисное меню (пункт «Обновление версии "
                                                            "прошивки») или отключитесь.")
                                           : QStringLiteral("Устройство находится в режиме загрузчика и ожидает записи "
                                                            "прошивки: рабочей прошивки в нём нет. Соединение можно "
                                                            "завершить: отключитесь."),
                               true, true);
}

void TMainThread::execute() {
    TFinishedMark finished(finished_);
    TStopCheckScope stopCheck(Controller->Dev ? Controller->Dev->Worker : nullptr, Controller->StopRequested);
    TUiCalls& ui = *host_->UiCalls();
    auto report = [this](std::exception_ptr error) {
        host_->OutArray()->AddMemo(host_->WindowControl(QStringLiteral("Memo1")), ErrorText(error), true, true);
    };

    bool connected = false;
    try {
        connected = Controller->Connect();
    } catch (...) {
        // A line failure during the connect ends it like a refused login.
        report(std::current_exception());
    }
    try {
        if (!connected) {
            Controller->ConnectFailed();
            ui.Run([this] { ResetUpdateMode(); });
            return;
        }
        // The slot is idle before the post-connect layout enables the page commands, so a
        // command the user stores from then on is kept and runs.
        {
            std::lock_guard guard(slotLock_);
            Command.store(wcIdle);
        }
        if (!ui.Run([this] { Controller->AfterConnect(); })) return;
        if (!ui.Run([this] { ResetUpdateMode(); })) return;
        if (!ui.Run([this] { CheckFirmware(); })) return;
    } catch (...) {
        report(std::current_exception());
    }

    while (!terminated_.load()) {
        runNotRun();
        const uint8_t code = takeCommand();
        if (code == wcIdle) {
            idle_.store(false);
            try {
                Controller->PollADC();
            } catch (...) {
                // The poll shows nothing when it fails; the next idle pass tries again.
            }
            {
                // Under the slot's lock, so that a command stored meanwhile is never hidden.
                std::lock_guard guard(slotLock_);
                idle_.store(Command.load() == wcIdle);
            }
            // Without a poll to run the thread sleeps until it is needed; with one, until the
            // poll is due, and after a failed poll one pass interval before it tries again.
            std::chrono::milliseconds wait = IdleWait;
            try {
                if (const auto due = Controller->NextLivePollIn()) wait = std::clamp(*due, PollPassWait, IdleWait);
            } catch (...) {
                wait = PollPassWait;
            }
            if (Command.load() == wcIdle && !terminated_.load()) waitIdle(wait);
            continue;
        }
        idle_.store(false);
        runCommand(code);
        // A command stored while this one ran stays in the slot and runs next, and the lamp tests
        // held behind it stay held; else a lamp test held behind this one runs next.
        std::lock_guard guard(slotLock_);
        if (taken_) {
            Command.store(lampTestsAfter_ > 0 ? wcLampTest : wcIdle);
            if (lampTestsAfter_ > 0) --lampTestsAfter_;
            clearing_ = 0;
        }
        taken_ = false;
    }
    idle_.store(false);
    // A command the user gave that the end of the connection leaves unrun is accounted for as
    // one that did not run.
    {
        std::lock_guard guard(slotLock_);
        setAsideWaiting();
        Command.store(wcIdle);
        lampTestsAfter_ = 0;
    }
    runNotRun();
}

void TMainThread::setAsideWaiting() {
    if (const uint8_t waiting = Command.load(); waiting != wcIdle && !taken_) notRun_.push_back({waiting, clearing_});
    clearing_ = 0;
}

uint8_t TMainThread::takeCommand() {
    std::lock_guard guard(slotLock_);
    const uint8_t code = Command.load();
    taken_ = code != wcIdle;
    if (taken_) Controller->ReadClearing = clearing_;
    return code;
}

void TMainThread::runNotRun() {
    std::vector<TNotRun> commands;
    {
        std::lock_guard guard(slotLock_);
        commands.swap(notRun_);
    }
    for (const TNotRun& command : commands) {
        try {
            Controller->ReadClearing = command.Clearing;
            switch (command.Code) {
            case wcReadPage: Controller->CommandNotRun(false, false); break;
            case wcWritePage: Controller->CommandNotRun(true, false); break;
            case wcReadAll: Controller->CommandNotRun(false, true); break;
            case wcWriteAll: Controller->CommandNotRun(true, true); break;
            case wcHistoryBack:
            case wcHistoryForward:
            case wcClearHistory: Controller->EndBusy(); break;
            default: break;  // the lamp test has no busy state
            }
        } catch (...) {
            // Accounting for a command that did not run never ends the worker.
        }
    }
}

void TMainThread::runCommand(uint8_t code) {
    try {
        switch (code) {
        case wcReadPage: Controller->ReadPage(); break;
        case wcWritePage: Controller->WritePage(); break;
        case wcReadAll: Controller->ReadAll(); break;
        case wcWriteAll: Controller->WriteAll(); break;
        case wcLampTest: Controller->LampTest(); break;
        case wcHistoryBack: Controller->HistoryBack(); break;
        case wcHistoryForward: Controller->HistoryForward(); break;
        case wcClearHistory: Controller->ClearHistory(); break;
        default: break;
        }
    } catch (...) {
        // Nothing is left disabled with no worker to enable it again: report and go on.
        host_->OutArray()->AddMemo(host_->WindowControl(QStringLiteral("Memo1")), ErrorText(std::current_exception()),
                                   true, true);
        try {
            Controller->EndBusy();
        } catch (...) {
            // The queued enabled states are what matters; a failed cursor change is not.
        }
    }
}
