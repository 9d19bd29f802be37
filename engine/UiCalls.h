#pragma once

#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The one mechanism by which a worker thread runs a function on the user-interface thread and
// waits for it. The UI thread serves queued calls from its event loop; while it waits for a
// worker to end (disconnect, the update dialog) it serves them from WaitServing, so neither
// thread can deadlock on the other. After Abort() pending and later calls return at once
// without running (shutdown: nobody will serve them).
class TUiCalls : public QObject {
    Q_OBJECT
public:
    // Must be created on the user-interface thread.
    explicit TUiCalls(QObject* parent = nullptr);
    ~TUiCalls() override;

    // Runs `fn` on the UI thread and returns when it has run. On the UI thread it runs at once.
    // Returns false when the call was dropped because of Abort(). An exception thrown by `fn`
    // is re-thrown in the caller.
    bool Run(const std::function<void()>& fn);

    // UI thread: runs every call queued so far, and those queued while they run.
    void ServePending();
    // UI thread: runs the oldest call queued; false when none is.
    bool ServeOne();

    // UI thread: serves queued calls until `done()` holds; checks `done` at least every
    // `pollMs` milliseconds. Runs no other events (no user input).
    void WaitServing(const std::function<bool()>& done, int pollMs = 10);

    void Abort();
    // Calls queued and not yet taken up by the user-interface thread.
    std::size_t PendingCount();
    bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

private:
    struct Call;

    std::thread::id uiThread_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::shared_ptr<Call>> queue_;
    bool aborted_ = false;
};
