#pragma once

#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class TController;
class TformUpdateIns;
class TUiCalls;

// The flashing thread of the offered update: it writes one firmware image into the connected
// device through the device's boot loader. It switches the device into the boot loader ("BL",
// unless the device already answers from it), erases the flash ("EE"), writes the image in
// groups of up to four records from image line 5 on, writes the group of lines 1 to 4 last, and
// gives the device 15 s before it reports success.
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
    // Sends one group of image lines [first, last] with its record number; false when no
    // attempt of three was good.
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

    TformUpdateIns* dialog_;
    TUiCalls* uiCalls_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
};
