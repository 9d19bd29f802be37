/*
 * Tests TUiCalls, which lets a worker thread run a function on the user-interface thread and wait
 * for it there. Each test owns a fresh TUiCalls made on the test thread, which serves as the
 * user-interface thread; workers come from std::async or std::thread. The user-interface thread
 * serves them either through the ordinary Qt event loop or through WaitServing, which runs queued
 * calls but no other events. The tests cover when a call runs and where, exceptions crossing back
 * to the caller, and Abort making pending and later Run calls return false without running.
 */
#include "StandInHost.h"

#include "engine/UiCalls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

class UiCallsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }

    // Serves until `done` holds, 5 s at most.
    void serve(const std::function<bool()>& done) {
        // The predicate also turns true at the deadline, so WaitServing returns even when `done`
        // never holds; the assertion after it tells the two endings apart.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        calls.WaitServing([&] { return done() || std::chrono::steady_clock::now() > deadline; });
        ASSERT_TRUE(done());
    }

    TUiCalls calls;
};

TEST_F(UiCallsTest, WorkerCallRunsOnTheUiThreadAndWaits) {
    const auto uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    // Run comes from another thread here, so it has to queue the function and block until the
    // user-interface thread runs it.
    auto worker = std::async(std::launch::async, [&] {
        const bool ran = calls.Run([&] { ranOn = std::this_thread::get_id(); });
        // Run has returned only after the call ran.
        return ran && ranOn == uiThread;
    });
    // Served by the ordinary event loop.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // No WaitServing: polling the future while processing events shows that queued calls also
    // reach the ordinary event loop.
    while (worker.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(worker.wait_for(0ms), std::future_status::ready);
    EXPECT_TRUE(worker.get());
}

TEST_F(UiCallsTest, UiThreadCallRunsAtOnce) {
    bool ran = false;
    // On the user-interface thread Run calls the function directly, so `ran` is already true with
    // nothing served.
    EXPECT_TRUE(calls.Run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(UiCallsTest, ExceptionReachesTheCaller) {
    auto worker = std::async(std::launch::async, [&] {
        try {
            calls.Run([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    });
    serve([&] { return worker.wait_for(0ms) == std::future_status::ready; });
    EXPECT_EQ(worker.get(), "refused");
    // On the user-interface thread the exception leaves Run directly, with no queue in between.
    EXPECT_THROW(calls.Run([] { throw std::logic_error("here"); }), std::logic_error);
}

TEST_F(UiCallsTest, WaitServingRunsQueuedCallsButNoOtherEvents) {
    bool otherEventRan = false;
    // An ordinary queued event on the same object, not a Run call; WaitServing must leave it
    // waiting.
    QMetaObject::invokeMethod(&calls, [&] { otherEventRan = true; }, Qt::QueuedConnection);
    std::atomic<int> served{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // Each Run blocks until served, so the three calls are queued one at a time.
        for (int i = 0; i < 3; ++i) calls.Run([&] { ++served; });
        workerDone = true;
    });
    serve([&] { return workerDone.load(); });
    worker.join();
    EXPECT_EQ(served.load(), 3);
    EXPECT_FALSE(otherEventRan);
    // The posted ServePending calls find nothing left; the other event runs now.
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherEventRan);
    EXPECT_EQ(served.load(), 3);
}

TEST_F(UiCallsTest, AbortDropsPendingAndLaterCalls) {
    std::atomic<bool> ran{false};
    auto pending = std::async(std::launch::async, [&] { return calls.Run([&] { ran = true; }); });
    // Waits without serving, so the call stays queued.
    ASSERT_TRUE(WaitUntil([&] { return calls.PendingCount() == 1; }, 5s));
    // One call is queued and unserved; Abort must release its blocked Run with false.
    calls.Abort();
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    // Nothing serves after Abort, so this Run can only come back within the timeout by refusing at
    // once.
    auto later = std::async(std::launch::async, [&] { return calls.Run([&] { ran = true; }); });
    ASSERT_EQ(later.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(later.get());
    // Serving and processing events now still runs neither dropped function.
    calls.ServePending();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
}

}  // namespace
