#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TController;
class IEngineHost;

enum TWorkerCommand : uint8_t {
    wcIdle = 0,
    wcReadPage = 3,
    wcWritePage = 4,
    wcReadAll = 5,
    wcWriteAll = 6,
    wcHistoryBack = 16,
    wcHistoryForward = 17,
    wcLampTest = 18,
    wcClearHistory = 19,
};

// The worker thread of one connection: connects, runs the post-connect calls on the
// user-interface thread, then loops on its command slot; idle passes poll the live levels.
//
// Between idle passes the thread waits until a command is stored, it is asked to end or woken,
// or the next live poll is due, so an idle connection costs next to nothing; without a poll to
// run it looks again once a second, and after a failed poll it tries again one pass interval
// (50 ms) later. A command stored while it waits starts at once.
class TMainThread {
public:
    TMainThread(TController* controller, IEngineHost* host);
    ~TMainThread();  // asks the thread to end and joins it
    TMainThread(const TMainThread&) = delete;
    TMainThread& operator=(const TMainThread&) = delete;

    void Start();
    // Stores a command in the slot. A command still waiting there is replaced and does not run:
    // the worker accounts for it as a command that did not run (see TController::CommandNotRun).
    // A command without a busy state (the lamp test) takes no waiting page command's place: it is
    // held and runs after that command, once for each click, also when the command is still
    // waiting behind one that runs. `clearing`: a read's clearing (TController::ReadClearing), which goes with the
    // command to its end, however it ends.
    void SetCommand(uint8_t code, int clearing = 0);
    // The command's operation runs inside the busy state, which the window applies from the
    // click on.
    static bool HasBusyState(uint8_t code);
    // Ends the current wait between idle passes early, e.g. when the page shown changes.
    void Wake();
    // Sets the controller's stop flag and asks the thread to end; the caller then waits.
    void Stop();
    bool Finished() const { return finished_.load(); }
    void Join();
    // True while the slot holds wcIdle and no operation or poll pass is under way.
    bool Idle() const { return idle_.load(); }

    // Runs on the user-interface thread: offers the firmware update when the device needs it.
    // A device in its boot loader that no update can be offered to gets the disconnect command
    // enabled and a line in the log pane instead.
    void CheckFirmware();
    void ResetUpdateMode();

    TController* Controller;
    std::atomic<uint8_t> Command{wcIdle};

    // The shortest and the longest wait between idle passes.
    static constexpr std::chrono::milliseconds PollPassWait{50};
    static constexpr std::chrono::milliseconds IdleWait{1000};

private:
    void LeaveBootLoaderWayOut();

    void execute();
    // A command waiting in the slot, not taken to run, goes to the commands that did not run.
    // Under slotLock_.
    void setAsideWaiting();
    // Takes the slot's command to run (wcIdle: none), giving the controller its read's clearing.
    uint8_t takeCommand();
    void runCommand(uint8_t code);
    // Accounts for the commands that were replaced, or left in the slot at the end, unrun.
    void runNotRun();
    void waitIdle(std::chrono::milliseconds timeout);

    IEngineHost* host_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> idle_{false};
    // The slot's command is taken to run, or replaced while it waits, under this lock.
    std::mutex slotLock_;
    bool taken_ = false;            // the slot's command is the one running
    int clearing_ = 0;              // the read's clearing of the slot's command
    int lampTestsAfter_ = 0;        // lamp tests held behind the page command in the slot
    struct TNotRun {
        uint8_t Code;
        int Clearing;
    };
    std::vector<TNotRun> notRun_;   // commands replaced before they ran
    std::mutex wakeLock_;
    std::condition_variable wakeUp_;
    bool woken_ = false;  // under wakeLock_
};
