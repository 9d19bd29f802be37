#include "link/ComPortWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/DeviceError.h"
#include "link/LogWriter.h"
#include "link/MsClock.h"
#include "support/DeviceEmulator.h"
#include "support/PtyPair.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

const std::string kVersionQuery = "+0001v\r";
const std::string kOtherQuery = "+0001b\r";

class CollectingLog : public TLogWriter {
public:
    void Write(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// What the far end does with one request line.
struct Reply {
    std::vector<std::string> pieces;  // written in order, kPieceGap apart; none: stay silent
    int delayMs = 0;                  // before the first piece
    bool hangUp = false;              // close the far end instead of answering
    const std::atomic<bool>* hangUpAfter = nullptr;  // ... once this is set (2 s at most)
};

// A scripted far end on the master side of a pseudo-terminal: answers the n-th request line
// (up to and including its CR) with the n-th reply; requests beyond the script get no answer.
class ScriptedPeer {
public:
    static constexpr auto kPieceGap = 60ms;  // longer than the answer poll interval

    ScriptedPeer(PtyPair& pty, std::vector<Reply> replies)
        : pty_(pty), replies_(std::move(replies)), thread_([this] { run(); }) {}
    ~ScriptedPeer() {
        stop_ = true;
        thread_.join();
    }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void run() {
        std::string pending;
        while (!stop_) {
            pending += pty_.ReadMasterLine(20ms);
            for (size_t cr = pending.find('\r'); cr != std::string::npos; cr = pending.find('\r')) {
                size_t index;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back(pending.substr(0, cr + 1));
                    index = requests_.size() - 1;
                }
                pending.erase(0, cr + 1);
                if (index >= replies_.size()) continue;
                const Reply& reply = replies_[index];
                if (reply.hangUp) {
                    const Clock::time_point deadline = Clock::now() + 2s;
                    while (reply.hangUpAfter && !reply.hangUpAfter->load() && Clock::now() < deadline)
                        std::this_thread::sleep_for(1ms);
                    pty_.CloseMaster();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                for (size_t i = 0; i < reply.pieces.size(); ++i) {
                    if (i > 0) std::this_thread::sleep_for(kPieceGap);
                    pty_.WriteMaster(reply.pieces[i]);
                }
            }
        }
    }

    PtyPair& pty_;
    const std::vector<Reply> replies_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts after everything it uses
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return done();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

Reply Answer(std::vector<std::string> pieces, int delayMs = 0) {
    Reply r;
    r.pieces = std::move(pieces);
    r.delayMs = delayMs;
    return r;
}
Reply Silent() { return Reply(); }
Reply HangUp() {
    Reply r;
    r.hangUp = true;
    return r;
}
std::vector<Reply> Same(const std::string& answer, int count) {
    return std::vector<Reply>(static_cast<size_t>(count), Answer({answer}));
}

// ---------------------------------------------------------------------------------------------
// Port settings

struct SpeedCase {
    int highSpeed;
    TBaudRate rate;
    uint32_t bitsPerSecond;
};

TEST(ComPortWorkerSettings, ConstructorConfiguresThePortWithoutOpeningIt) {
    const std::vector<SpeedCase> cases = {
        {0, TBaudRate::br19200, 19200},
        {1, TBaudRate::br115200, 115200},
        {2, TBaudRate::br115200, 115200},
        {-1, TBaudRate::br115200, 115200},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.highSpeed);
        TComPortWorker worker("/dev/ttyUSB7", c.highSpeed, nullptr);
        TXComm& port = worker.Port();
        EXPECT_FALSE(port.Opened());
        EXPECT_EQ(port.DeviceName(), "/dev/ttyUSB7");
        EXPECT_EQ(port.BaudRate(), c.rate);
        EXPECT_EQ(port.BaudValue(), c.bitsPerSecond);
        EXPECT_EQ(port.DataControl().DataBits(), TDataBits::db8);
        EXPECT_EQ(port.DataControl().Parity(), TParity::paNone);
        EXPECT_EQ(port.DataControl().StopBits(), TStopBits::sb1);
        EXPECT_EQ(port.FlowControl(), TFlowControl::fcNone);
        EXPECT_TRUE(port.DTRSettings().Empty());
        EXPECT_TRUE(port.RTSSettings().Empty());
        EXPECT_TRUE(port.XOnXOffSettings().Empty());
        EXPECT_EQ(port.Buffers().InputSize(), 2048);
        EXPECT_EQ(port.Buffers().OutputSize(), 2048);
        EXPECT_EQ(port.Buffers().InputTimeout(), 500);
        EXPECT_EQ(port.Buffers().OutputTimeout(), 500);
        EXPECT_EQ(port.EventChars().EventChar(), 13);
        EXPECT_EQ(port.BuildPortState().EvtChar, 13);
    }
}

TEST(ComPortWorkerSettings, ReopenPortOnMissingDevicePassesTheOpenError) {
    const std::string name = "/dev/no-such-tty-for-the-port-worker";
    CollectingLog log;
    TComPortWorker worker(name, 0, &log);
    try {
        worker.ReopenPort();
        FAIL() << "opening a missing device succeeded";
    } catch (const EDeviceError& e) {
        EXPECT_EQ(e.ErrorCode, 65535);
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open device " + name, 0), 0u) << e.what();
    }
    EXPECT_FALSE(worker.Port().Opened());
    std::string answer = "stale";
    EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", 3, 100, false, true));
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ComPortWorkerSettings, ReopenPortClosesAnOpenPortAndOpensItAgain) {
    PtyPair pty;
    TComPortWorker worker(pty.SlavePath(), 1, nullptr);
    worker.ReopenPort();
    ASSERT_TRUE(worker.Port().Opened());
    worker.ReopenPort();  // an exclusive open of the same device would fail without the close
    EXPECT_TRUE(worker.Port().Opened());
    worker.ClosePortIfOpen();
    EXPECT_FALSE(worker.Port().Opened());
    worker.ClosePortIfOpen();  // closing a closed port is no error here
}

// ---------------------------------------------------------------------------------------------
// RTS switching through the port's own line control

TEST(ComPortWorkerRts, AnRtsErrorIsReportedAsErrorAndARefusalIsIgnored) {
    struct Case {
        const char* name;
        bool open;  // closed: the component raises; a pty: it refuses through the result
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"closed port raises", false, {"Error", "Error"}},
        {"pseudo-terminal refuses", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        TComPortWorker worker(pty.SlavePath(), 0, nullptr);
        std::vector<std::string> reported;
        worker.OnRtsError = [&](const std::string& text) { reported.push_back(text); };
        if (c.open) worker.ReopenPort();
        EXPECT_NO_THROW(worker.TransmitMode());
        EXPECT_NO_THROW(worker.ReceiveMode());
        EXPECT_EQ(reported, c.reported);
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions through a real pseudo-terminal

struct TransactionCase {
    const char* name = "";
    std::vector<Reply> replies;
    std::string terminator = "OK";
    int tries = 3;
    int timeoutMs = 300;  // the far end's answer comes within the try also on a busy machine
    bool strict = false;
    bool portOpen = true;
    std::string preload;              // bytes waiting on the line before the call
    std::string lateBeforeSecondPurge;  // arrives after the first try gave up, before the
                                        // second try's purge reads the line
    std::vector<std::string> purged;  // discarded input per try; default: preload, then nothing
    bool expectResult = false;
    std::string expectAnswer;
    size_t expectRequests = 0;
};

TransactionCase Case(const char* name, std::vector<Reply> replies, bool expectResult,
                     std::string expectAnswer, size_t expectRequests) {
    TransactionCase c;
    c.name = name;
    c.replies = std::move(replies);
    c.expectResult = expectResult;
    c.expectAnswer = std::move(expectAnswer);
    c.expectRequests = expectRequests;
    return c;
}

std::vector<TransactionCase> TransactionCases() {
    std::vector<TransactionCase> cases;
    cases.push_back(Case("TerminatorMatchesInAnyLetterCase", {Answer({"v 1.02 ok\r"})},
                         true, "v 1.02 ok\r", 1));
    cases.push_back(Case("SilentDeviceMakesEveryTryAndFails", {}, false, "", 3));
    cases.push_back(Case("AnswerWithoutTerminatorCountsWhenNotStrict", Same("ERR\r", 3),
                         true, "ERR\r", 3));
    cases.push_back(Case("AnswerWithoutTerminatorFailsWhenStrict", Same("ERR\r", 3),
                         false, "ERR\r", 3));
    cases.back().strict = true;
    cases.push_back(Case("LastTryDecides", {Answer({"ERR\r"})}, false, "", 3));
    cases.push_back(Case("ZeroTriesSendNothing", {Answer({"OK\r"})}, false, "", 0));
    cases.back().tries = 0;
    cases.push_back(Case("EmptyTerminatorEndsAtCr", Same("12\r", 3), true, "12\r", 1));
    cases.back().terminator = "";
    cases.push_back(Case("EmptyTerminatorWithoutCrWaitsEveryTry", Same("12", 3), true, "12", 3));
    cases.back().terminator = "";
    cases.push_back(Case("ClosedPortSendsAndLogsNothing", {Answer({"OK\r"})}, false, "", 0));
    cases.back().portOpen = false;
    // The terminator itself is split between two chunks.
    cases.push_back(Case("AnswerInPiecesIsAssembled", {Answer({"+0001 ver", "sion 1.02 O", "K\r"})},
                         true, "+0001 version 1.02 OK\r", 1));
    cases.back().timeoutMs = 500;
    cases.push_back(Case("GarbageBeforeTheRequestIsPurgedAndLogged", {Answer({"OK\r"})},
                         true, "OK\r", 1));
    cases.back().preload = "\x05JUNK 77\r";
    // The first answer arrives after its try gave up; the next try's purge takes it.
    cases.push_back(Case("LateAnswerIsPurgedByTheNextTry", {Silent(), Answer({"OK\r"})}, true, "OK\r", 2));
    cases.back().lateBeforeSecondPurge = "LATE OK\r";
    cases.back().purged = {"", "LATE OK\r"};
    return cases;
}

// The port's own line operations, except that at the n-th drop of RTS (a purge's or an answer
// wait's switch to receiving) the far end first writes `bytes` and the port has them: the
// answer that comes "late" arrives at a defined point of the transaction, however loaded the
// machine is.
class ArrivalAtDrop : public ILineControl {
public:
    ArrivalAtDrop(TComPortWorker& worker, PtyPair& pty, int drop, std::string bytes)
        : worker_(worker), pty_(pty), drop_(drop), bytes_(std::move(bytes)) {}
    void RaiseRts() override {}
    void DropRts() override {
        if (++drops_ != drop_) return;
        pty_.WriteMaster(bytes_);
        const Clock::time_point deadline = Clock::now() + 2s;
        while (worker_.Port().InQueue(0) < bytes_.size() && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    bool Write(const std::string& data) override { return worker_.Port().WriteString(data); }

private:
    TComPortWorker& worker_;
    PtyPair& pty_;
    const int drop_;
    const std::string bytes_;
    int drops_ = 0;
};

class ComPortWorkerTransaction : public ::testing::TestWithParam<TransactionCase> {};

TEST_P(ComPortWorkerTransaction, ResultAnswerRequestsAndLog) {
    const TransactionCase& c = GetParam();
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    if (c.portOpen) worker.ReopenPort();
    if (!c.preload.empty()) pty.WriteMaster(c.preload);
    // Per try RTS drops in the purge and after the write: the second try's purge is the third.
    ArrivalAtDrop late(worker, pty, 3, c.lateBeforeSecondPurge);
    if (!c.lateBeforeSecondPurge.empty()) worker.SetLineControl(&late);
    ScriptedPeer peer(pty, c.replies);

    std::string answer = "stale";
    const bool result = worker.SendReceive(kVersionQuery, answer, c.terminator, c.tries,
                                           c.timeoutMs, c.strict, true);

    EXPECT_EQ(result, c.expectResult);
    EXPECT_EQ(answer, c.expectAnswer);
    // Every request was written and drained before its answer wait ended, so the peer has it.
    const std::vector<std::string> requests = peer.Requests();
    EXPECT_EQ(requests, std::vector<std::string>(c.expectRequests, kVersionQuery));

    std::vector<std::string> purged = c.purged;
    if (purged.empty() && c.expectRequests > 0) {
        purged.assign(c.expectRequests, "");
        purged[0] = c.preload;
    }
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3 * c.expectRequests);
    for (size_t t = 0; t < c.expectRequests; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(lines[3 * t], "$$$: " + purged[t]);
        EXPECT_EQ(lines[3 * t + 1], "#com<-: " + kVersionQuery);
        EXPECT_EQ(lines[3 * t + 2].rfind("@com->: ", 0), 0u) << lines[3 * t + 2];
    }
    if (!lines.empty()) {
        EXPECT_EQ(lines.back(), "@com->: " + c.expectAnswer);
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ComPortWorkerTransaction,
                         ::testing::ValuesIn(TransactionCases()),
                         [](const ::testing::TestParamInfo<TransactionCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Key hiding

TEST(ComPortWorkerHideKey, MasksTheKeyInTheRequestAndEveryDigitInAnswerAndDiscardedInput) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    pty.WriteMaster("9:5 left\r");
    ScriptedPeer peer(pty, {Answer({"+0001 id=1234 OK\r"})});

    std::string answer;
    ASSERT_TRUE(worker.SendReceive("+0001id=1234\r", answer, "OK", 3, 300, false, true, true));

    EXPECT_EQ(answer, "+0001 id=1234 OK\r");  // only the log is masked
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{"+0001id=1234\r"});
    const std::vector<std::string> expected = {
        "$$$: *:* left\r",
        "#com<-: +0001id=****\r",
        "@com->: +**** id=**** OK\r",
    };
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) EXPECT_EQ(line.find("1234"), std::string::npos) << line;
}

TEST(ComPortWorkerHideKey, MaskingRules) {
    struct Case {
        std::string line;
        std::string request;  // MaskRequest
        std::string digits;   // MaskDigits
    };
    const std::vector<Case> cases = {
        {"+0001id=1234\r", "+0001id=****\r", "+****id=****\r"},
        {"+0001k=12=34\r5", "+0001k=*****\r5", "+****k=**=**\r*"},  // up to the CR only
        {"+0001x=99", "+0001x=**", "+****x=**"},                    // no CR: to the end
        {"+0001v\r", "+0001v\r", "+****v\r"},                       // no '=': unchanged
        {"", "", ""},
        {"\xC0\xFF 7", "\xC0\xFF 7", "\xC0\xFF *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TComPortWorker::MaskRequest(c.line), c.request);
        EXPECT_EQ(TComPortWorker::MaskDigits(c.line), c.digits);
    }
}

// ---------------------------------------------------------------------------------------------
// Timing

// Records the line operations with time stamps; the request still goes out on the real port
// so that the far end can answer.
class RecordingLine : public ILineControl {
public:
    struct Event {
        char kind;  // 'R' RTS raised, 'D' RTS dropped, 'W' write started, 'w' write returned
        Clock::time_point at;
    };

    explicit RecordingLine(TComPortWorker& worker) : worker_(worker) {}

    void RaiseRts() override { events.push_back({'R', Clock::now()}); }
    void DropRts() override { events.push_back({'D', Clock::now()}); }
    bool Write(const std::string& data) override {
        events.push_back({'W', Clock::now()});
        const bool ok = worker_.Port().WriteString(data);
        events.push_back({'w', Clock::now()});
        ++writes;
        if (afterWrite) afterWrite(writes);
        return ok;
    }

    std::string Kinds() const {
        std::string s;
        for (const Event& e : events) s += e.kind;
        return s;
    }

    std::vector<Event> events;
    int writes = 0;
    std::function<void(int)> afterWrite;

private:
    TComPortWorker& worker_;
};

TEST(ComPortWorkerTiming, DirectionSwitchingOfEachTry) {
    constexpr double kPause = TComPortWorker::DirectionPauseMs;
    constexpr double kMargin = 10;
    constexpr int kTimeoutMs = 100;

    // Every run must keep each pause at least as long as it is; a busy machine can stretch a
    // pause in one run, and at a load of 30 on 8 CPUs in three runs one after the other, so the
    // upper bounds must all hold in one of several runs.
    constexpr int kRuns = 8;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        PtyPair pty;
        TComPortWorker worker(pty.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        RecordingLine line(worker);
        worker.SetLineControl(&line);
        ScriptedPeer peer(pty, {Silent(), Answer({"OK\r"})});  // the first request goes unanswered

        std::string answer;
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(worker.SendReceive(kVersionQuery, answer, "OK", 2, kTimeoutMs, false, false));
        const Clock::time_point end = Clock::now();
        EXPECT_EQ(answer, "OK\r");

        // Per try: purge (pause, RTS off), RTS on, pause, write and drain, pause, RTS off.
        ASSERT_EQ(line.Kinds(), "DRWwDDRWwD");
        const auto& ev = line.events;
        auto gap = [&](size_t from, size_t to) { return MsBetween(ev[from].at, ev[to].at); };
        std::vector<std::string> late;
        auto below = [&](double ms, double bound, const std::string& what) {
            if (ms >= bound) late.push_back(what + ": " + std::to_string(ms) + " ms, not below " + std::to_string(bound));
        };
        auto expectPause = [&](double ms, const std::string& what) {
            EXPECT_GE(ms, kPause) << what;
            below(ms, kPause + kMargin, what);
        };
        expectPause(MsBetween(start, ev[0].at), "call to purge's RTS off");
        for (size_t t = 0; t < 2; ++t) {
            const size_t b = 5 * t;
            const std::string tr = "try " + std::to_string(t) + ": ";
            below(gap(b, b + 1), kMargin, tr + "purge read to RTS on");
            expectPause(gap(b + 1, b + 2), tr + "RTS on to write");
            expectPause(gap(b + 3, b + 4), tr + "drained write to RTS off");
        }
        // The silent first try waits out its time-out (checked before each 50 ms poll pass),
        // then the second try's purge pauses before dropping RTS.
        const double firstWait = gap(4, 5);
        EXPECT_GE(firstWait, kTimeoutMs + kPause);
        below(firstWait, kTimeoutMs + TComPortWorker::AnswerPollMs + kPause + kMargin, "first try's wait");
        // The answer is waiting when the poll starts: the first pass reads it at once.
        below(MsBetween(ev.back().at, end), kMargin, "last RTS off to the answer");
        EXPECT_EQ(peer.Requests().size(), 2u);
        if (late.empty()) break;
        if (run == kRuns - 1)
            for (const std::string& l : late) ADD_FAILURE() << l;
    }
}

TEST(ComPortWorkerTiming, SilentDeviceCostsTriesTimesTimeout) {
    struct Case {
        int tries;
        int timeoutMs;
    };
    // Per try: 3 x 20 ms direction pauses, then the wait. The wait ends at the first poll pass
    // that finds more than the time-out elapsed; passes are 50 ms apart, so it lasts more
    // than the time-out and at most one poll interval longer. Every run takes at least that
    // long; a busy machine can stretch the sleeps of one run, so the upper bound must hold in
    // one of a few runs.
    constexpr double kMargin = 40;
    constexpr int kRuns = 3;
    const std::vector<Case> cases = {{3, 200}, {1, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        const double pauses = 3.0 * TComPortWorker::DirectionPauseMs;
        const double most = c.tries * (c.timeoutMs + pauses + TComPortWorker::AnswerPollMs) + kMargin;
        for (int run = 0; run < kRuns; ++run) {
            PtyPair pty;
            TComPortWorker worker(pty.SlavePath(), 0, nullptr);
            worker.ReopenPort();
            std::string answer;
            const Clock::time_point start = Clock::now();
            EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", c.tries, c.timeoutMs, false, false));
            const double took = MsBetween(start, Clock::now());
            EXPECT_GE(took, c.tries * (c.timeoutMs + pauses)) << "run " << run;
            EXPECT_EQ(answer, "");
            if (took < most) break;
            if (run == kRuns - 1) ADD_FAILURE() << took << " ms, not below " << most << " ms in any of " << kRuns << " runs";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Late answers: after a try timed out, the next transaction drains the line first

// A far end that babbles: one byte every 20 ms and never an "OK", whatever it is sent.
class NoisyPeer {
public:
    explicit NoisyPeer(PtyPair& pty) : pty_(pty), thread_([this] { run(); }) {}
    ~NoisyPeer() {
        stop_ = true;
        thread_.join();
    }
    int Requests() const { return requests_.load(); }

private:
    void run() {
        while (!stop_) {
            const std::string got = pty_.ReadMasterLine(20ms);
            if (got.find('\r') != std::string::npos) ++requests_;
            pty_.WriteMaster("~");
        }
    }
    PtyPair& pty_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The late answer to a request that went unanswered comes in while the next transaction has
// just begun: `kLateAfter` after the call, once the old purge would have looked and well
// within one quiet time-out.
constexpr int kSettleTimeoutMs = 400;
constexpr auto kLateAfter = 100ms;

// Runs `transaction` while the far end writes `late` kLateAfter after it began.
template <typename Fn>
auto WithLateAnswer(PtyPair& pty, const std::string& late, Fn transaction) {
    std::thread farEnd([&] {
        std::this_thread::sleep_for(kLateAfter);
        pty.WriteMaster(late);
    });
    const auto result = transaction();
    farEnd.join();
    return result;
}

TEST(ComPortWorkerLateAnswer, TheNextTransactionDropsItAndGetsItsOwnAnswer) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Silent(), Answer({"+0001:SECOND OK\r"})});

    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001a\r", answer, "OK", 1, kSettleTimeoutMs, false, true));
    EXPECT_TRUE(worker.LineUnsettled());
    EXPECT_TRUE(WithLateAnswer(pty, "+0001:FIRST OK\r", [&] {
        return worker.SendReceive("+0001b\r", answer, "OK", 1, kSettleTimeoutMs, false, true);
    }));

    EXPECT_EQ(answer, "+0001:SECOND OK\r");
    EXPECT_FALSE(worker.LineUnsettled());
    EXPECT_EQ(peer.Requests(), (std::vector<std::string>{"+0001a\r", "+0001b\r"}));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "$$$: +0001:FIRST OK\r");  // dropped, and the log says so
    EXPECT_EQ(lines[4], "#com<-: +0001b\r");
}

// A caller's own retry of the same request takes the late answer without waiting, as a
// further try would; the next different request still waits and drops the retry's own answer.
TEST(ComPortWorkerLateAnswer, TheSameRequestAgainTakesItAndTheNextOneStillWaits) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Silent(), Silent(), Answer({"+0001:B OK\r"})});

    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001a\r", answer, "OK", 1, kSettleTimeoutMs, false, true));
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(WithLateAnswer(pty, "+0001:A1 OK\r", [&] {
        return worker.SendReceive("+0001a\r", answer, "OK", 1, kSettleTimeoutMs, false, true);
    }));
    EXPECT_LT(MsBetween(start, Clock::now()), kSettleTimeoutMs);  // no waiting for quiet
    EXPECT_EQ(answer, "+0001:A1 OK\r");
    EXPECT_TRUE(worker.LineUnsettled());
    EXPECT_TRUE(WithLateAnswer(pty, "+0001:A2 OK\r", [&] {
        return worker.SendReceive("+0001b\r", answer, "OK", 1, kSettleTimeoutMs, false, true);
    }));
    EXPECT_EQ(answer, "+0001:B OK\r");

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], "$$$: ");
    EXPECT_EQ(lines[6], "$$$: +0001:A2 OK\r");
}

// A late answer of a transaction that carried the master key shows masked when dropped.
TEST(ComPortWorkerLateAnswer, ALateKeyAnswerIsDroppedMasked) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Silent(), Answer({"+0001:OK\r"})});

    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001FMR\r", answer, "OK", 1, kSettleTimeoutMs, false, true, true));
    EXPECT_TRUE(WithLateAnswer(pty, "+0001:4711OK\r", [&] {
        return worker.SendReceive("+0001v\r", answer, "OK", 1, kSettleTimeoutMs, false, true);
    }));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "$$$: +****:****OK\r");
    EXPECT_EQ(lines[4], "#com<-: +0001v\r");
}

// How long the transaction after another one takes: on a healthy line only its own pauses;
// after a timed-out one, with nothing arriving, its request goes out LateAnswerMs after the
// unanswered request and no sooner; on a line that never goes quiet it gives up, bounded,
// SettleLimitMs after that. The wait counts from the unanswered request, not from when the call
// that sent it returned (later on a busy machine): the line's records give the moment each
// request had been written.
TEST(ComPortWorkerLateAnswer, DrainCostsNothingOnAHealthyLineAndIsBounded) {
    constexpr int kTimeoutMs = kSettleTimeoutMs;
    constexpr double kPause = TComPortWorker::DirectionPauseMs;
    constexpr double kPauses = 3.0 * kPause;
    constexpr double kAllowance = kTimeoutMs / 2.0;
    // The worker's clock counts whole milliseconds: a time it takes as n ms may be up to 1 ms
    // less.
    constexpr double kTick = 1.0;
    static_assert(TComPortWorker::LateAnswerMs >= 2000 && TComPortWorker::LateAnswerMs <= 3000);
    static_assert(TComPortWorker::LateAfterTimeoutMs + kTimeoutMs <= TComPortWorker::LateAnswerMs);
    static_assert(TComPortWorker::SettleLimitMs <= 3000);
    std::string answer;

    {
        SCOPED_TRACE("healthy line");
        PtyPair pty;
        TComPortWorker worker(pty.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        ScriptedPeer peer(pty, Same("+0001:1OK\r", 5));
        for (int i = 0; i < 5; ++i) {
            const Clock::time_point start = Clock::now();
            ASSERT_TRUE(worker.SendReceive(i % 2 ? kVersionQuery : kOtherQuery, answer, "OK", 3, kTimeoutMs, false, false));
            const double took = MsBetween(start, Clock::now());
            EXPECT_GE(took, kPauses);
            EXPECT_LT(took, kPauses + kAllowance) << "transaction " << i;
            EXPECT_FALSE(worker.LineUnsettled());
        }
    }
    {
        SCOPED_TRACE("silent try, then the line quiet");
        PtyPair pty;
        TComPortWorker worker(pty.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        RecordingLine line(worker);
        worker.SetLineControl(&line);
        ScriptedPeer peer(pty, {Silent(), Answer({"+0001:1OK\r"})});
        EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", 1, kTimeoutMs, false, false));
        EXPECT_TRUE(worker.SendReceive(kOtherQuery, answer, "OK", 1, kTimeoutMs, false, false));
        // Each try: purge (pause, RTS off), RTS on, pause, write, pause, RTS off.
        ASSERT_EQ(line.Kinds(), "DRWwDDRWwD");
        // From the unanswered request written to the next one's write: the wait, then the
        // purge's pause and the pause after RTS on.
        const double apart = MsBetween(line.events[3].at, line.events[7].at);
        EXPECT_GE(apart, TComPortWorker::LateAnswerMs + 2 * kPause - kTick);
        EXPECT_LT(apart, TComPortWorker::LateAnswerMs + 2 * kPause + kAllowance);
    }
    {
        SCOPED_TRACE("line never quiet");
        PtyPair pty;
        TComPortWorker worker(pty.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        RecordingLine line(worker);
        worker.SetLineControl(&line);
        NoisyPeer peer(pty);
        // Noise without the terminator: the try runs to its time-out.
        EXPECT_TRUE(worker.SendReceive(kVersionQuery, answer, "OK", 1, kTimeoutMs, false, false));
        EXPECT_TRUE(worker.LineUnsettled());
        // Bytes keep coming past the time the owed answer may come: it may be under way, so
        // the next transaction cannot tell which answer would be its own; it gives up, bounded,
        // and sends nothing.
        EXPECT_FALSE(worker.SendReceive(kOtherQuery, answer, "OK", 1, kTimeoutMs, false, false));
        const Clock::time_point end = Clock::now();
        ASSERT_EQ(line.Kinds(), "DRWwD");
        const double sinceRequest = MsBetween(line.events[3].at, end);
        EXPECT_GE(sinceRequest, TComPortWorker::LateAnswerMs + TComPortWorker::SettleLimitMs - kTick);
        EXPECT_LT(sinceRequest, TComPortWorker::LateAnswerMs + TComPortWorker::SettleLimitMs +
                                    TComPortWorker::AnswerPollMs + kAllowance);  // never hangs
        EXPECT_TRUE(worker.LineUnsettled());
        EXPECT_EQ(peer.Requests(), 1);
    }
}

// A line that delays every answer by the same time, so that the late answers of a failed
// transaction's tries come as far apart as its requests (about 565 ms): however late, up to
// 2 s, no answer reaches a different request. Each pair is a query whose tries give up before
// their answers come, then another query of the same device; the second gets its own answer or
// none. A lateness between the answers' spacing and twice that used to slip one through. Each
// lateness puts the first answer in the middle of a try's wait (the second's, the third's, or
// past the last), not where the next try drops what has come before its request: there a busy
// machine would decide whether the answer is taken.
TEST(ComPortWorkerLateAnswer, EvenlyLateAnswersNeverReachTheNextRequest) {
    struct Run {
        int lateMs;
        std::vector<std::pair<bool, std::string>> results;  // per request after the first
    };
    std::vector<Run> runs{{900, {}}, {1500, {}}, {2000, {}}};
    const std::vector<std::pair<std::string, std::string>> requests{{"+0001k\r", "+0001:7OK"},
                                                                    {"+0001v\r", "+0001:VER"}};
    // The three lines run side by side: each takes seconds of waiting and next to no work.
    std::vector<std::thread> lines;
    for (Run& run : runs)
        lines.emplace_back([&run, &requests] {
            DeviceEmulator device(DeviceEmulator::Kind::Panel);
            device.UpdatePanel([](PanelState& p) {
                p.sirenOffOnCancel = true;
                p.codesCount = 7;
            });
            device.Start();
            device.SetLateMs(run.lateMs);
            TComPortWorker worker(device.SlavePath(), 0, nullptr);
            worker.ReopenPort();
            std::string answer;
            worker.SendReceive("+0001yc\r", answer, "OK", 3, 500, false, false);
            for (const auto& request : requests) {
                const bool ok = worker.SendReceive(request.first, answer, "OK", 3, 500, false, false);
                run.results.emplace_back(ok, answer);
            }
        });
    for (std::thread& t : lines) t.join();

    for (const Run& run : runs) {
        SCOPED_TRACE("answers " + std::to_string(run.lateMs) + " ms late");
        ASSERT_EQ(run.results.size(), requests.size());
        for (size_t i = 0; i < requests.size(); ++i) {
            const auto& [ok, answer] = run.results[i];
            if (ok) {
                EXPECT_EQ(answer.rfind(requests[i].second, 0), 0u) << requests[i].first << " took " << answer;
            }
            // An answer within the tries' reach is taken; 2 s is past it.
            EXPECT_EQ(ok, run.lateMs <= 1500) << requests[i].first;
        }
    }
}

// Every complete answer counts, whatever its form: with or without the frame mark and address,
// the text alone, and refusals without the terminator. One answer may arrive in pieces.
TEST(ComPortWorkerLateAnswer, AnswerCounterCountsEveryCompleteAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<int> counts;  // answers completed by each piece
    };
    const std::vector<Case> cases{
        {"framed", {"+0001:1OK\r\n"}, {1}},
        {"address and colon", {"0001:VER Torvix 000.038OK\r\n"}, {1}},
        {"text alone", {"5OK"}, {1}},
        {"terminator in lower case", {"0001:5ok\r\n"}, {1}},
        {"two in one piece", {"+0001:1OK\r\n0001:2OK\r\n"}, {2}},
        {"in pieces", {"+0001:1", "O", "K\r\n"}, {0, 0, 1}},
        {"refusal", {"0001:ERR\r\n"}, {1}},
        {"framed refusal", {"+0001:ERR\r\n"}, {1}},
        {"refusal waits for its line end", {"+0001:ER", "R", "\r\n"}, {0, 0, 1}},
        {"refused login", {"%0001:IGN\r"}, {1}},
        {"refusal and terminator on one line", {"+0001ERR OK\r\n"}, {1}},
        {"refusal, then an answer", {"0001:ERR\r\n0001:7OK\r\n"}, {2}},
        {"no answer", {"~~~~", "\r\n", "err\r\n"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnswerCounter counter;
        counter.Reset("OK");
        for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(counter.Hear(c.pieces[i]), c.counts[i]) << i;
    }
}

// The wait after a timed-out transaction ends as soon as its late answer is in, in every form a
// device may give it; the next transaction then gets its own answer.
TEST(ComPortWorkerLateAnswer, TheWaitEndsOnceTheLateAnswerIsInWhateverItsForm) {
    constexpr int kLateMs = 400;
    constexpr int kTimeoutMs = 200;
    const std::vector<std::string> forms{"+0001:A OK\r\n", "0001:A OK\r\n", "A OK\r\n", "0001:ERR\r\n",
                                         "+0001:ERR\r\n"};
    std::vector<double> apart(forms.size());  // from the unanswered request to the next one
    std::vector<std::string> kinds(forms.size());
    std::vector<std::string> answers(forms.size());
    // One element per line, each written by its own thread: not std::vector<bool>, whose
    // elements share bytes.
    std::vector<char> results(forms.size());
    // The lines run side by side: each waits most of the time.
    std::vector<std::thread> lines;
    for (size_t i = 0; i < forms.size(); ++i)
        lines.emplace_back([&, i] {
            PtyPair pty;
            TComPortWorker worker(pty.SlavePath(), 0, nullptr);
            worker.ReopenPort();
            RecordingLine line(worker);
            worker.SetLineControl(&line);
            ScriptedPeer peer(pty, {Answer({forms[i]}, kLateMs), Answer({"0001:B OK\r\n"})});
            std::string answer;
            worker.SendReceive("+0001a\r", answer, "OK", 1, kTimeoutMs, false, false);
            results[i] = worker.SendReceive("+0001b\r", answer, "OK", 1, kTimeoutMs, false, false);
            kinds[i] = line.Kinds();
            if (kinds[i] == "DRWwDDRWwD") apart[i] = MsBetween(line.events[3].at, line.events[7].at);
            answers[i] = answer;
        });
    for (std::thread& t : lines) t.join();

    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(forms[i]);
        EXPECT_TRUE(results[i]);
        EXPECT_EQ(answers[i], "0001:B OK\r\n");
        // The late answer comes kLateMs after the unanswered request, and the next request soon
        // after it; waiting for the line to go quiet would put it LateAnswerMs after.
        ASSERT_EQ(kinds[i], "DRWwDDRWwD");
        EXPECT_LT(apart[i], TComPortWorker::LateAnswerMs - 500.0);
    }
}

// A device that takes one request at a time: each answer comes a while after the one before,
// so the answers to a transaction's three tries queue up, the last of them long after the last
// try. The next transaction waits for all of them and takes only its own.
TEST(ComPortWorkerLateAnswer, QueuedAnswersAreAllAwaitedBeforeTheNextRequest) {
    constexpr int kPerAnswerMs = 1100;
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Answer({"0001:A1 OK\r\n"}, kPerAnswerMs), Answer({"0001:A2 OK\r\n"}, kPerAnswerMs),
                            Answer({"0001:A3 OK\r\n"}, kPerAnswerMs), Answer({"0001:B OK\r\n"}, 100)});

    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001a\r", answer, "OK", 3, 200, false, true));
    EXPECT_EQ(worker.OwedAnswers(), 3);
    EXPECT_TRUE(worker.SendReceive("+0001b\r", answer, "OK", 1, 1000, false, true));
    EXPECT_EQ(answer, "0001:B OK\r\n");
    EXPECT_FALSE(worker.LineUnsettled());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[9], "$$$: 0001:A1 OK\r\n0001:A2 OK\r\n0001:A3 OK\r\n");
    EXPECT_EQ(lines[10], "#com<-: +0001b\r");
}

// The answer to a command of a long time-out may come after that time-out, later than answers
// to short commands come at all: it is awaited and dropped too, never taken by the next command.
TEST(ComPortWorkerLateAnswer, AnAnswerAfterALongTimeOutIsDropped) {
    constexpr int kLongTimeoutMs = TComPortWorker::LateAnswerMs + 100;
    PtyPair pty;
    TComPortWorker worker(pty.SlavePath(), 0, nullptr);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Answer({"+0001:OK\r\n"}, kLongTimeoutMs + 400), Answer({"+0001:7OK\r\n"})});

    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001FH\r", answer, "OK", 1, kLongTimeoutMs, false, false));
    EXPECT_TRUE(worker.SendReceive("+0001k\r", answer, "OK", 1, 1000, false, false));
    EXPECT_EQ(answer, "+0001:7OK\r\n");
    EXPECT_EQ(worker.LateInput(), "+0001:OK\r\n");
}

// While the answers are not used (the exit commands of a disconnect), a transaction sends at
// once, whatever is still owed.
TEST(ComPortWorkerLateAnswer, UnusedAnswersAreNotWaitedFor) {
    PtyPair pty;
    TComPortWorker worker(pty.SlavePath(), 0, nullptr);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Silent(), Silent()});
    std::string answer;
    EXPECT_FALSE(worker.SendReceive("+0001a\r", answer, "OK", 1, 200, false, false));
    worker.SetAnswersUnused(true);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(worker.SendReceive("+0001qt\r", answer, "OK", 1, 200, false, false));
    EXPECT_LT(MsBetween(start, Clock::now()), 200 + 3 * TComPortWorker::DirectionPauseMs + 300.0);
    EXPECT_TRUE(WaitFor([&] { return peer.Requests().size() == 2; }, 1s));
}

// The drain ends as soon as the transactions' caller is stopped, and then nothing is sent; a
// stopped caller's failed try is not followed by another.
TEST(ComPortWorkerLateAnswer, StopEndsTheDrainAndTheTries) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    ScriptedPeer peer(pty, {Silent(), Answer({"+0001:1OK\r"})});
    std::atomic<bool> stop{false};
    worker.SetStopCheck([&stop] { return stop.load(); });

    std::string answer;
    EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", 1, kSettleTimeoutMs, false, true));
    std::atomic<bool> stopped{false};
    Clock::time_point stopAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stopAt = Clock::now();
        stop = true;
        stopped = true;
    });
    const bool ok = worker.SendReceive(kOtherQuery, answer, "OK", 3, kSettleTimeoutMs, false, true);
    const Clock::time_point end = Clock::now();
    stopper.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(MsBetween(stopAt, end), TComPortWorker::AnswerPollMs + 30.0);
    EXPECT_TRUE(worker.LineUnsettled());  // what is still on its way awaits the next user
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{kVersionQuery});
    EXPECT_EQ(log.Lines().size(), 3u);

    // Still stopped, a request that needs no drain goes out once, not three times.
    worker.SetStopCheck({});
    std::this_thread::sleep_for(std::chrono::milliseconds(TComPortWorker::LateAnswerMs));
    EXPECT_TRUE(worker.SendReceive(kOtherQuery, answer, "OK", 1, kSettleTimeoutMs, false, true));
    worker.SetStopCheck([&stop] { return stop.load(); });
    EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", 3, 100, false, true));
    EXPECT_EQ(peer.Requests().size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// The next user of the port: answers owed before stay owed

// A worker's request goes unanswered within its try (with `exitCommand`, an exit command whose
// answers are not used follows it, answered late as well), then the port is let go and opened
// again, by the same worker or by a new one that takes over what the line still owed, and the
// next request goes out. It gets its own answer, never one owed before; on another port it
// waits for nothing.
TEST(ComPortWorkerHandOver, TheNextUserOfThePortTakesNoAnswerOwedBefore) {
    enum class Next { SameWorker, NewWorker, OtherPort };
    struct Case {
        const char* name;
        Next next;
        std::string before;  // the request answered late
        bool exitCommand;
        std::string first;   // the next user's first request
    };
    const std::vector<Case> cases{
        {"the same worker opens the port again", Next::SameWorker, "+0001a\r", false, "+0001b\r"},
        {"a new worker", Next::NewWorker, "+0001a\r", false, "+0001b\r"},
        // Not a further try of the request before: the new worker's request is its own.
        {"a new worker sends the same request", Next::NewWorker, kVersionQuery, false, kVersionQuery},
        {"a new worker after exit commands", Next::NewWorker, "+0001a\r", true, "+0001b\r"},
        {"a new worker on another port", Next::OtherPort, "+0001a\r", true, "+0001b\r"},
    };
    const std::string ownAnswer = "+0001:NEW OK\r";
    // The cases run side by side: each waits most of the time.
    std::vector<std::string> answers(cases.size());
    std::vector<char> results(cases.size());  // not vector<bool>: each thread writes its own
    std::vector<double> took(cases.size());
    std::vector<std::thread> lines;
    for (size_t i = 0; i < cases.size(); ++i)
        lines.emplace_back([&, i] {
            const Case& c = cases[i];
            PtyPair pty;
            PtyPair other;
            std::vector<Reply> replies{Answer({"+0001:OLD OK\r"}, 600)};
            if (c.exitCommand) replies.push_back(Answer({"+0001:OK\r"}, 100));
            if (c.next != Next::OtherPort) replies.push_back(Answer({ownAnswer}));
            ScriptedPeer peer(pty, replies);
            ScriptedPeer otherPeer(other, {Answer({ownAnswer})});

            auto worker = std::make_unique<TComPortWorker>(pty.SlavePath(), 0, nullptr);
            worker->ReopenPort();
            std::string answer;
            worker->SendReceive(c.before, answer, "OK", 1, 200, false, false);
            if (c.exitCommand) {
                worker->SetAnswersUnused(true);
                worker->SendReceive("+0001qt\r", answer, "OK", 1, 200, false, false);
                worker->SetAnswersUnused(false);
            }
            worker->ClosePortIfOpen();
            if (c.next != Next::SameWorker) {
                const TOwedAnswers owed = worker->HandOver();
                worker = std::make_unique<TComPortWorker>((c.next == Next::OtherPort ? other : pty).SlavePath(), 0,
                                                          nullptr);
                worker->TakeOver(owed);
            }
            worker->ReopenPort();
            const Clock::time_point start = Clock::now();
            results[i] = worker->SendReceive(c.first, answers[i], "OK", 1, 500, false, false);
            took[i] = MsBetween(start, Clock::now());
        });
    for (std::thread& t : lines) t.join();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(results[i]);
        EXPECT_EQ(answers[i], ownAnswer);
        if (cases[i].next == Next::OtherPort) {
            EXPECT_LT(took[i], 3 * TComPortWorker::DirectionPauseMs + 200.0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A long idle line: the millisecond clock wraps every 2^32 ms (49.7 days)

// A request goes unanswered, then the line stays idle for weeks on a clock that starts just
// before its wrap (the workers' clock is shifted, not waited for). The next request, of the same
// worker or of a new one that takes over what the line still owed, goes out within the time an
// owed answer may still come: after more than 2^31 ms (24.9 days) the answer is long lost, and
// after a whole range of the clock, which the clock cannot tell from none, no longer than an
// answer may take is waited. Bytes left waiting on the idle line are no answer under way: the
// request goes out once the line has been quiet for a moment.
TEST(ComPortWorkerIdleLine, TheWaitAfterALongIdleEndsWithinTheTimeOuts) {
    constexpr uint64_t kDayMs = 24ull * 3600 * 1000;
    constexpr int kTimeoutMs = 200;
    struct Case {
        const char* name;
        uint64_t idleMs;
        bool newWorker;
        double waitMs;  // the longest the next request may wait for the owed answer
        std::string leftOnTheLine = {};  // arrived while the line was idle
    };
    const std::vector<Case> cases{
        {"2^31 ms and 10 s", (1ull << 31) + 10000, false, 0},
        {"40 days", 40 * kDayMs, false, 0},
        {"2^31 ms and 10 s, then a new worker", (1ull << 31) + 10000, true, 0},
        {"2^32 ms less 10 s, then a new worker", (1ull << 32) - 10000, true, 0},
        // The clock reads a little over 1 s since the request.
        {"2^32 ms and 1 s", (1ull << 32) + 1000, false, TComPortWorker::LateAnswerMs - 1000.0},
        {"2^31 ms and 10 s, bytes left on the line", (1ull << 31) + 10000, false, TComPortWorker::QuietGapMs, "\x05~~"},
    };
    constexpr double kAllowance = 3 * TComPortWorker::DirectionPauseMs + 500.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shift = std::make_shared<std::atomic<uint32_t>>(0xFFFFFFFFu - 2000u - MsClock());
        const auto clock = [shift] { return MsClock() + shift->load(); };
        PtyPair pty;
        ScriptedPeer peer(pty, {Silent(), Answer({"+0001:NEW OK\r"})});
        auto worker = std::make_unique<TComPortWorker>(pty.SlavePath(), 0, nullptr);
        worker->SetClock(clock);
        worker->ReopenPort();
        std::string answer;
        EXPECT_FALSE(worker->SendReceive("+0001a\r", answer, "OK", 1, kTimeoutMs, false, false));
        ASSERT_TRUE(worker->LineUnsettled());
        shift->fetch_add(static_cast<uint32_t>(c.idleMs));  // the clock as it reads after the idle time
        if (!c.leftOnTheLine.empty()) {
            pty.WriteMaster(c.leftOnTheLine);
            ASSERT_TRUE(WaitFor([&] { return worker->Port().InQueue(0) >= c.leftOnTheLine.size(); }, 2s));
        }

        if (c.newWorker) {
            worker->ClosePortIfOpen();
            const TOwedAnswers owed = worker->HandOver();
            EXPECT_LT(MsBetween(Clock::now(), owed.lostBy), c.waitMs + 1.0);
            worker = std::make_unique<TComPortWorker>(pty.SlavePath(), 0, nullptr);
            worker->SetClock(clock);
            worker->TakeOver(owed);
            worker->ReopenPort();
        }
        // A wait that would last weeks is cut short, so that it fails instead of hanging.
        const Clock::time_point start = Clock::now();
        worker->SetStopCheck([start] { return Clock::now() - start > 5s; });
        const bool ok = worker->SendReceive("+0001b\r", answer, "OK", 1, 500, false, false);
        const double took = MsBetween(start, Clock::now());
        EXPECT_TRUE(ok);
        EXPECT_EQ(answer, "+0001:NEW OK\r");
        EXPECT_LT(took, c.waitMs + kAllowance);
        EXPECT_EQ(peer.Requests(), (std::vector<std::string>{"+0001a\r", "+0001b\r"}));
    }
}

// ---------------------------------------------------------------------------------------------
// The line going away

TEST(ComPortWorkerLineLoss, PortClosedDuringATransactionEndsTheTries) {
    PtyPair pty;
    CollectingLog log;
    TComPortWorker worker(pty.SlavePath(), 0, &log);
    worker.ReopenPort();
    RecordingLine line(worker);
    line.afterWrite = [&](int writes) {
        if (writes == 2) worker.ClosePortIfOpen();
    };
    worker.SetLineControl(&line);
    ScriptedPeer peer(pty, Same("ERR\r", 3));

    std::string answer;
    // The first try ends with "ERR" (a success when not strict); the second, whose port
    // closed after its request went out, ends with nothing and decides.
    EXPECT_FALSE(worker.SendReceive(kVersionQuery, answer, "OK", 3, 200, false, true));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(line.writes, 2);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "@com->: ERR\r");
    EXPECT_EQ(lines[5], "@com->: ");
}

TEST(ComPortWorkerLineLoss, FarEndClosingWhileWaitingForTheAnswer) {
    constexpr int kTries = 3;
    constexpr int kTimeoutMs = 300;
    constexpr double kPause = TComPortWorker::DirectionPauseMs;
    // Every run lasts at least the time-out and five pauses; a busy machine can stretch the
    // sleeps of one run, so the upper bound must hold in one of a few runs.
    constexpr int kRuns = 3;
    constexpr double kMost = kTimeoutMs + TComPortWorker::AnswerPollMs + 5 * kPause + 40;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        PtyPair pty;
        CollectingLog log;
        TComPortWorker worker(pty.SlavePath(), 0, &log);
        worker.ReopenPort();
        // The far end goes away once the request's write has returned, while its answer is awaited.
        std::atomic<bool> written{false};
        RecordingLine line(worker);
        line.afterWrite = [&](int) { written = true; };
        worker.SetLineControl(&line);
        Reply hangUp = HangUp();
        hangUp.hangUpAfter = &written;
        ScriptedPeer peer(pty, {hangUp});

        std::string answer;
        std::optional<bool> result;
        std::optional<EDeviceError> error;
        const Clock::time_point start = Clock::now();
        try {
            result = worker.SendReceive(kVersionQuery, answer, "OK", kTries, kTimeoutMs, false, true);
        } catch (const EDeviceError& e) {
            error = e;
        }
        const double took = MsBetween(start, Clock::now());

        // The hung-up line delivers nothing, so the first try waits out its time-out; the second
        // try's write fails on the dead line and the error reaches the caller at once.
        ASSERT_TRUE(error.has_value()) << "result " << (result ? *result : -1) << ", answer " << answer;
        EXPECT_EQ(error->ErrorCode, TCustomComm::ErrWrite) << error->what();
        EXPECT_GE(took, kTimeoutMs + 3 * kPause + 2 * kPause);
        const std::vector<std::string> expected = {"$$$: ", "#com<-: " + kVersionQuery, "@com->: ", "$$$: "};
        EXPECT_EQ(log.Lines(), expected);
        EXPECT_EQ(peer.Requests().size(), 1u);
        if (took < kMost) break;
        if (run == kRuns - 1) ADD_FAILURE() << took << " ms, not below " << kMost << " ms in any of " << kRuns << " runs";
    }
}

}  // namespace
