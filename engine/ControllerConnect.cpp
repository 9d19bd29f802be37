#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/EngineHost.h"
#include "engine/FirmwareVersion.h"
#include "engine/OutArray.h"
#include "link/ComPortWorker.h"
#include "link/ConvertError.h"
#include "link/Hex.h"
#include "link/MsClock.h"

#include <algorithm>

namespace {

// How the device is reached: 1 the RS-485 module, 2 the panel directly, 3 the panel behind the
// module. With no flag set (a hand-edited ini file) the panel is taken as reached directly.
int LinkType(const TController& c) {
    if (c.LinkDeviceViaConverter) return 3;
    if (c.LinkConverter) return 1;
    return 2;
}

// While alive, frames go to the module's RS-485 number (for the panel behind the module); the
// address goes back to the object number however the scope is left.
class TRs485Route {
public:
    TRs485Route(TDevTorvix& dev, bool on) : dev_(dev), on_(on) {
        if (on_) dev_.RouteViaRs485 = true;
    }
    ~TRs485Route() {
        if (on_) dev_.RouteViaRs485 = false;
    }
    TRs485Route(const TRs485Route&) = delete;
    TRs485Route& operator=(const TRs485Route&) = delete;

private:
    TDevTorvix& dev_;
    bool on_;
};

// While alive, the device's answers are not used: the exit commands of a disconnect send at
// once instead of waiting for answers still owed to the commands before them, so that leaving
// costs no more than the exit commands' own time-outs.
class TAnswersUnused {
public:
    explicit TAnswersUnused(TDevTorvix& dev) : worker_(dev.Worker) {
        if (worker_) worker_->SetAnswersUnused(true);
    }
    ~TAnswersUnused() {
        if (worker_) worker_->SetAnswersUnused(false);
    }
    TAnswersUnused(const TAnswersUnused&) = delete;
    TAnswersUnused& operator=(const TAnswersUnused&) = delete;

private:
    TComPortWorker* worker_;
};

// `count` characters from 1-based `position`; positions before the first count as the first.
std::string CopyFrom(const std::string& s, int position, int count) {
    const int start = std::max(position, 1) - 1;
    if (start >= static_cast<int>(s.size())) return {};
    return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// Why a connect failed, for its line in the log pane. The panel and the RS-485 module are named
// as the connection dialogs name them.
QString KeyRefused(bool module) {
    return module ? QStringLiteral("преобразователь RS485 отверг мастер-ключ")
                  : QStringLiteral("Торвикс отверг мастер-ключ");
}

// `text`: what the version query got; empty when no answer came.
QString VersionNotRead(bool module, const std::string& text) {
    if (text.empty())
        return module ? QStringLiteral("преобразователь RS485 не сообщил версию")
                      : QStringLiteral("Торвикс не сообщил версию");
    return module ? QStringLiteral("ответ преобразователя RS485 на запрос версии не является версией")
                  : QStringLiteral("ответ Торвикс на запрос версии не является версией");
}

}  // namespace

TController::TController(TComPortWorker* worker, int objectNumber, IEngineHost* host)
    : Dev(std::make_unique<TDevTorvix>(objectNumber, worker)), LastPoll(MsClock()), host_(host) {}

TController::~TController() = default;

TOutArray* TController::Out() const { return host_->OutArray(); }

QObject* TController::PageControl(QObject* page, const QString& name) const {
    return page ? host_->PageControl(page, name) : nullptr;
}

QObject* TController::PageControl(const QString& pageName, const QString& name) const {
    return PageControl(host_->Page(pageName), name);
}

void TController::QueueControl(QObject* page, const QString& name, const QString& text) {
    if (QObject* control = PageControl(page, name)) Out()->AddControl(control, text);
}

bool TController::IsModule() const { return ModuleFirmware(Major, Minor); }

bool TController::Gate(int n) const { return FeatureGate(n, Major, Minor); }

bool TController::Connect() {
    const int linkType = LinkType(*this);
    // The module answers first behind link types 1 and 3, the panel with link type 2.
    const bool moduleFirst = linkType != 2;
    connectFailure_.clear();
    auto failedAt = [this](const QString& why) {
        if (connectFailure_.isEmpty()) connectFailure_ = why;  // the first failed step is the cause
    };
    Dev->Rs485Number = RS485Number;
    Dev->TransparentState = -1;
    // The first commands of the panel behind the module go to the module.
    TRs485Route route(*Dev, linkType == 3);

    auto fail = [this] {
        Minor = 0;
        Major = 0;
        Connected = false;
        Out()->AddStatus(QString(), 1);
    };

    std::string answer;
    bool ok = Dev->Login(linkType == 3 ? MasterKeyRS485 : MasterKey, answer);
    if (!ok) failedAt(KeyRefused(moduleFirst));
    if (ok && linkType != 2) {
        ok = Dev->SendSp();
        if (!ok) failedAt(QStringLiteral("преобразователь RS485 не ответил на команду sp"));
    }
    if (!ok) {
        fail();
        return false;
    }

    std::string version;
    ok = Dev->GetVersion(version);
    if (!ok) failedAt(VersionNotRead(moduleFirst, version));
    if (linkType == 3 && ok) {
        ok = Dev->TransparentOn();
        if (!ok) failedAt(QStringLiteral("преобразователь RS485 не включил прозрачный режим"));
        Dev->RouteViaRs485 = false;  // from now on frames carry the panel's object number
        const bool loggedIn = Dev->Login(MasterKey, answer);
        if (!loggedIn) failedAt(KeyRefused(false));
        ok = ok && loggedIn;
        if (loggedIn) {
            const bool read = Dev->GetVersion(version);
            if (!read) failedAt(VersionNotRead(false, version));
            ok = read && ok;
        }
    }
    if (ok) {
        Out()->AddStatus(DeviceText(version), 1);
        Connected = true;
    } else {
        Out()->AddStatus(QString(), 1);
    }

    VersionText = TrimText(version);

    if (Contains(VersionText, "BootLdr")) {
        // The boot loader answers: no working firmware, but the update can be offered.
        Connected = false;
        Minor = 0;
        Major = 0;
        Out()->AddStatus(QString(), 1);
        return true;
    }

    // The text ends in three digits of the major number, a separator and three of the minor.
    const int length = static_cast<int>(VersionText.size());
    try {
        Minor = static_cast<int32_t>(DecFieldToInt(CopyFrom(VersionText, length - 2, 3)));
        Major = static_cast<int32_t>(DecFieldToInt(CopyFrom(VersionText, length - 6, 3)));
    } catch (const EConvertError&) {
        failedAt(QStringLiteral("в ответе на запрос версии нет номера версии"));
        fail();
        return false;
    }
    return ok;
}

void TController::ConnectFailed() {
    HistoryPointer = -1;
    Connected = false;
    // A connect ended by a line failure has its error line already; the step is then unknown.
    logLine(connectFailure_.isEmpty() ? QStringLiteral("Подключение не выполнено.")
                                      : QStringLiteral("Подключение не выполнено: ") + connectFailure_ + u'.');
    Out()->AddControl(host_->WindowControl(QStringLiteral("tbtnDisconnect")), QStringLiteral("Click"));
}

// --- exit operations ------------------------------------------------------------------------

void TController::RS485PassThroughOff() {
    TAnswersUnused unused(*Dev);
    TRs485Route route(*Dev, LinkType(*this) == 3);
    Dev->TransparentOff();
}

void TController::RS485Quit() {
    TAnswersUnused unused(*Dev);
    TRs485Route route(*Dev, LinkType(*this) == 3);
    Dev->Quit();
}

void TController::SetExitMode(bool flag) {
    if (!flag) return;
    TAnswersUnused unused(*Dev);
    std::string answer;
    Dev->EnterGrandMode(answer);
}

void TController::Restart(bool pct) {
    TAnswersUnused unused(*Dev);
    Dev->Restart(pct);
}

// --- firmware primitives --------------------------------------------------------------------

bool TController::SendBootCommand(const std::string& command, std::string& answer, bool log) {
    return Dev->BootQuery(command, answer, log);
}

bool TController::SendEraseCommand(const std::string& command, std::string& answer, bool log) {
    return Dev->EraseQuery(command, answer, log);
}

bool TController::SendFlashLine(const std::string& command, std::string& answer, bool log) {
    return Dev->FlashLineQuery(command, answer, log);
}
