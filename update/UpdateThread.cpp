#include "update/UpdateThread.h"

#include "engine/Controller.h"
#include "engine/UiCalls.h"
#include "link/ComPortWorker.h"
#include "link/DeviceError.h"
#include "link/DevTorvix.h"
#include "link/Hex.h"
#include "update/BootLine.h"
#include "update/FormUpdateIns.h"
#include "update/HexImageCheck.h"

TUpdateThread::TUpdateThread(TformUpdateIns* dialog, TUiCalls* uiCalls) : dialog_(dialog), uiCalls_(uiCalls) {}

TUpdateThread::~TUpdateThread() {
    Stop();
    Join();
}

void TUpdateThread::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Execute(); });
}

void TUpdateThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TUpdateThread::checkStop() const {
    if (stopRequested_.load()) throw TStopped{};
}

void TUpdateThread::report(const std::function<void()>& fn) {
    checkStop();
    // A dropped call means nobody serves the user-interface thread any more: end as if stopped.
    if (!uiCalls_->Run(fn)) throw TStopped{};
}

qint64 TUpdateThread::elapsedSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - StartTime).count();
}

void TUpdateThread::Execute() {
    try {
        checkStop();
        report([this] { dialog_->MarkFailed(); });
        try {
            flash();
        } catch (const TStopped&) {
            throw;
        } catch (const EDeviceError&) {
            // The line itself failed (the device unplugged, the port gone): the flashing failed,
            // and the dead port is closed, so that the exit sequence of the disconnect that
            // follows sends nothing over it.
            if (Controller && Controller->Dev && Controller->Dev->Worker) Controller->Dev->Worker->ClosePortIfOpen();
            report([this] { dialog_->MarkFailed(); });
        } catch (...) {
            // A malformed record: the flashing failed.
            report([this] { dialog_->MarkFailed(); });
        }
        // Shows the failure text only while the mode still says failed, so not after success.
        report([this] { dialog_->ShowFailure(); });
    } catch (const TStopped&) {
        // Stopped: no further command, no text; the dialog decides what follows.
    } catch (...) {
        // A report that raised: the dialog keeps its state; nothing may escape the thread.
    }
    finished_.store(true);
}

void TUpdateThread::flash() {
    if (!Controller || !Image) return;
    const QStringList& image = *Image;
    const int lineCount = static_cast<int>(image.size());
    // The whole image is checked before the first command: an image the boot loader's record
    // numbering does not suit is refused while the device still holds its firmware.
    std::vector<std::string> lines;
    for (int k = 1; k < lineCount; ++k) lines.push_back(image.at(k).toLatin1().toStdString());
    THexImageCheck check = CheckHexImage(lines, 2);
    if (!check.Ok()) {
        const QString fault = QString::fromStdString(check.Fault);
        report([this, fault] { dialog_->ShowImageFault(fault); });
        return;
    }
    records_ = std::move(check.DataRecords);
    const int last = static_cast<int>(records_.size());
    report([this, lineCount] { dialog_->SetProgressTotal(lineCount); });
    showElapsed();
    {
        const qint64 elapsed = elapsedSeconds();
        report([this, elapsed] { dialog_->ShowElapsedInRemaining(elapsed); });
    }

    std::string answer;
    if (VersionText.find("BootLdr") == std::string::npos) {
        report([this] { dialog_->ShowEnteringBoot(); });
        checkStop();
        Controller->SendBootCommand("BL", answer, false);  // the erase decides
        report([this] { dialog_->StepProgress(); });
        showElapsed();
        showRemaining();
    }

    report([this] { dialog_->ShowErasing(); });
    report([this] { dialog_->StepProgress(); });
    bool erased = false;
    for (int attempt = 0; attempt < 3 && !erased; ++attempt) {
        checkStop();
        erased = Controller->SendEraseCommand("EE", answer, false);
        showElapsed();
    }
    showRemaining();
    if (!erased) return;

    report([this] { dialog_->StepProgress(); });
    showRemaining();

    for (int i = 5; i <= last; i += 4)
        if (!sendGroup(i, std::min(i + 3, last))) return;

    report([this] { dialog_->StepProgress(); });
    showRemaining();
    // The group of lines 1 to 4 (record number 0000) goes last: until it is written the device
    // stays in its boot loader.
    if (!sendGroup(1, std::min(4, last))) return;

    report([this] { dialog_->DisableExit(); });
    const auto waitStart = TClock::now();
    auto lastStep = waitStart;
    while (TClock::now() - waitStart <= std::chrono::milliseconds(FinalWaitMs)) {
        checkStop();
        if (TClock::now() - lastStep >= std::chrono::milliseconds(FinalStepMs)) {
            lastStep = TClock::now();
            report([this] { dialog_->StepProgress(); });
            showElapsed();
            showRemaining();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    report([this] { dialog_->CompleteProgress(); });
    showElapsed();
    showRemaining();
    report([this] { dialog_->ShowSuccess(); });
}

bool TUpdateThread::sendGroup(int first, int last) {
    report([this] { dialog_->ShowLoading(); });
    std::string data;
    for (int k = first; k <= last; ++k) data += RecordData(records_.at(static_cast<std::size_t>(k - 1)));
    const TBootLine line = BootLineCommand(HexN(static_cast<uint64_t>(first - 1), 4), data);

    bool good = false;
    for (int attempt = 0; attempt < 3 && !good; ++attempt) {
        checkStop();
        std::string answer;
        const bool sent = Controller->SendFlashLine(line.Command, answer, false);
        good = GoodEcho(line.Command, sent, answer);
        showElapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(LinePauseMs));
    }
    if (!good) return false;
    report([this] { dialog_->StepProgress(); });
    showRemaining();
    return true;
}

void TUpdateThread::showElapsed() {
    const qint64 elapsed = elapsedSeconds();
    report([this, elapsed] { dialog_->ShowElapsed(elapsed); });
}

void TUpdateThread::showRemaining() {
    const qint64 elapsed = elapsedSeconds();
    report([this, elapsed] { dialog_->ShowRemaining(elapsed); });
}
