#pragma once

#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TController;
class TformUpdateIns;
class TUiCalls;

// The flashing thread of the offered update: it writes one firmware image into the connected
// device through the device's boot loader. It checks the whole image first (an image that does
// not suit the boot loader's record numbering is refused before any command), switches the
// device into the boot loader ("BL", unless the device already answers from it), erases the
// flash ("EE"), writes the data records in groups of up to four from the fifth record on, writes
// the group of records 1 to 4 last, and gives the device 15 s before it reports success.
//
// It touches no control: every report is a call that runs on the user-interface thread while
// this thread waits. Once a stop is requested it sends no further command, makes no further
// report and ends without a success or failure text.
class TUpdateThread {
public:
    using TClock = std::chrono::steady_clock;

    TUpdateThread(TformUpdateIns* dialog, TUiCalls* uiCalls);
    ~TUpdateThread();  // asks the thread to stop and joins it; see Join
    TUpdateThread(const TUpdateThread&) = delete;
    TUpdateThread& operator=(const TUpdateThread&) = delete;

    void SetVersionText(const std::string& text) { VersionText = text; }
    void SetController(TController* controller) { Controller = controller; }
    void SetImage(const QStringList* image) { Image = image; }
    void SetStartTime(TClock::time_point start) { StartTime = start; }

    void Start();
    // Asks the thread to stop; returns at once.
    void Stop() { stopRequested_.store(true); }
    bool Finished() const { return finished_.load(); }
    // Joins the ended thread. A thread that may still report must first be waited for with
    // TUiCalls::WaitServing until Finished(), or both threads wait for each other.
    void Join();

    // Pause after every line-group attempt, and the device's time after the last group.
    static constexpr int LinePauseMs = 40;
    static constexpr int FinalWaitMs = 15000;
    static constexpr int FinalStepMs = 150;

private:
    struct TStopped {};

    void Execute();
    void flash();
    // Sends the group of data records first to last (counted from 1) with its record number;
    // false when no attempt of three was good.
    bool sendGroup(int first, int last);
    // Runs a report on the user-interface thread; raises TStopped after a stop request.
    void report(const std::function<void()>& fn);
    void checkStop() const;
    qint64 elapsedSeconds() const;
    void showElapsed();
    void showRemaining();

    TController* Controller = nullptr;
    const QStringList* Image = nullptr;
    TClock::time_point StartTime = TClock::now();
    std::string VersionText;
    // The image's data records in address order, once the image has passed its check.
    std::vector<std::string> records_;

    TformUpdateIns* dialog_;
    TUiCalls* uiCalls_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
};
