#include "engine/UiCalls.h"

#include <QMetaObject>

#include <chrono>
#include <exception>

// One queued call: the function, and what the caller waits for.
struct TUiCalls::Call {
    std::function<void()> Fn;
    std::condition_variable Finished;
    bool Done = false;     // ran (or threw)
    bool Dropped = false;  // never ran because of Abort()
    std::exception_ptr Error;
};

TUiCalls::TUiCalls(QObject* parent) : QObject(parent), uiThread_(std::this_thread::get_id()) {}

TUiCalls::~TUiCalls() { Abort(); }

bool TUiCalls::Run(const std::function<void()>& fn) {
    if (IsUiThread()) {
        {
            std::lock_guard guard(lock_);
            if (aborted_) return false;
        }
        fn();
        return true;
    }

    auto call = std::make_shared<Call>();
    call->Fn = fn;
    {
        std::lock_guard guard(lock_);
        if (aborted_) return false;
        queue_.push_back(call);
    }
    arrived_.notify_all();
    // The event loop serves it; a UI thread inside WaitServing serves it from there instead,
    // and the posted ServePending then finds nothing left to run.
    QMetaObject::invokeMethod(this, [this] { ServePending(); }, Qt::QueuedConnection);

    std::unique_lock guard(lock_);
    call->Finished.wait(guard, [&] { return call->Done || call->Dropped; });
    if (call->Dropped) return false;
    if (call->Error) std::rethrow_exception(call->Error);
    return true;
}

void TUiCalls::ServePending() {
    while (ServeOne()) {
    }
}

bool TUiCalls::ServeOne() {
    std::shared_ptr<Call> call;
    {
        std::lock_guard guard(lock_);
        if (queue_.empty()) return false;
        call = queue_.front();
        queue_.pop_front();
    }
    std::exception_ptr error;
    try {
        call->Fn();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard guard(lock_);
        call->Error = error;
        call->Done = true;
    }
    call->Finished.notify_all();
    return true;
}

void TUiCalls::WaitServing(const std::function<bool()>& done, int pollMs) {
    for (;;) {
        ServePending();
        if (done()) return;
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, std::chrono::milliseconds(pollMs), [this] { return !queue_.empty(); });
    }
}

void TUiCalls::Abort() {
    std::deque<std::shared_ptr<Call>> dropped;
    {
        std::lock_guard guard(lock_);
        aborted_ = true;
        dropped.swap(queue_);
        for (auto& call : dropped) call->Dropped = true;
    }
    for (auto& call : dropped) call->Finished.notify_all();
}

std::size_t TUiCalls::PendingCount() {
    std::lock_guard guard(lock_);
    return queue_.size();
}
