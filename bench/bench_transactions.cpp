// Times command/answer transactions of the port worker against the device emulator on a
// pseudo-terminal, and the CPU they cost, to show that the fixed pauses and the answer poll
// dominate and that no loop spins while waiting. The further cases time the HEX viewer
// (bench_hexviewer.h), the settings file, the CPU of the idle window and read-all/write-all
// with late answers and a connect again while answers are owed (BenchCases.h).
//
// Usage: bench_transactions [transactions per speed, default 100] [case ...]
// Cases: transactions, hexviewer, ini, idle, roundtrip, reconnect, late; all of them when none is
// named. "late" runs every link type and lateness (minutes each); "late:L" one link type,
// "late:L:MS" one cell;
// "slow", "slow:L", "slow:L:MS" the same with a device that takes no frame while it answers late;
// "queue..." with a device healthy for the connect that then takes one request at a time;
// "bare..." with late answers without the frame mark.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchCases.h"
#include "bench_hexviewer.h"
#include "link/ComPortWorker.h"
#include "link/LogWriter.h"
#include "support/DeviceEmulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts log lines and drops them: the worker builds its log lines as in the program.
class CountingLog : public TLogWriter {
public:
    void Write(const std::string&) override { ++lines; }
    std::atomic<long> lines{0};
};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User plus system CPU time in ms, of the whole process or of the calling thread.
double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& tv) { return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

const std::string kQuery = "+0001v\r";  // version query to the panel at object number 1
constexpr int kTries = 3;
constexpr int kTimeoutMs = 500;
// Direction pauses of one try: purge (20 ms) + transmit (20 ms) + receive (20 ms). With the
// answer waiting at the first read pass, no 50 ms poll sleep is added.
constexpr double kFloorMs = 3.0 * TComPortWorker::DirectionPauseMs;

void RunTransactions(int highSpeed, int count) {
    DeviceEmulator emulator(DeviceEmulator::Kind::Panel);
    emulator.Start();
    CountingLog log;
    TComPortWorker worker(emulator.SlavePath(), highSpeed, &log);
    worker.ReopenPort();

    std::string answer;
    worker.SendReceive(kQuery, answer, "OK", kTries, kTimeoutMs, false, true);  // warm-up

    std::vector<double> times;
    int failed = 0;
    const double cpuStart = CpuMs(RUSAGE_SELF);
    const double threadStart = CpuMs(RUSAGE_THREAD);
    const Clock::time_point wallStart = Clock::now();
    for (int i = 0; i < count; ++i) {
        const Clock::time_point t0 = Clock::now();
        if (!worker.SendReceive(kQuery, answer, "OK", kTries, kTimeoutMs, false, true)) ++failed;
        times.push_back(MsSince(t0));
    }
    const double wall = MsSince(wallStart);
    const double cpu = CpuMs(RUSAGE_SELF) - cpuStart;
    const double threadCpu = CpuMs(RUSAGE_THREAD) - threadStart;

    double sum = 0;
    for (double t : times) sum += t;
    const double mean = sum / count;
    const auto [minIt, maxIt] = std::minmax_element(times.begin(), times.end());

    std::printf("%d bit/s (port speed %u), %d transactions \"+0001v\\r\", terminator \"OK\", "
                "%d tries, %d ms time-out, log on\n",
                highSpeed ? 115200 : 19200, worker.Port().BaudValue(), count, kTries, kTimeoutMs);
    std::printf("  failed: %d, log lines: %ld, last answer: \"%s\"\n", failed, log.lines.load(),
                answer.substr(0, answer.find('\r')).c_str());
    std::printf("  time per transaction: mean %.2f ms, min %.2f ms, max %.2f ms\n", mean, *minIt,
                *maxIt);
    std::printf("  floor of the fixed pauses: %.0f ms; mean / floor = %.3f\n", kFloorMs,
                mean / kFloorMs);
    std::printf("  CPU (user+sys) per transaction: process %.3f ms, worker thread %.3f ms "
                "(process %.2f %% of wall time)\n",
                cpu / count, threadCpu / count, 100.0 * cpu / wall);
    worker.ClosePortIfOpen();
    emulator.Stop();
}

void RunSilentWait(int timeoutMs) {
    DeviceEmulator emulator(DeviceEmulator::Kind::Panel);
    emulator.Start();
    emulator.SetSilent(true);
    TComPortWorker worker(emulator.SlavePath(), 0, nullptr);
    worker.ReopenPort();

    std::string answer;
    const double cpuStart = CpuMs(RUSAGE_SELF);
    const Clock::time_point t0 = Clock::now();
    const bool ok = worker.SendReceive(kQuery, answer, "OK", 1, timeoutMs, false, false);
    const double wall = MsSince(t0);
    const double cpu = CpuMs(RUSAGE_SELF) - cpuStart;

    std::printf("silent device, 1 try, %d ms time-out: result %s, took %.1f ms "
                "(at least %d + %.0f, at most %d more for the last poll interval)\n",
                timeoutMs, ok ? "true" : "false", wall, timeoutMs, kFloorMs,
                TComPortWorker::AnswerPollMs);
    std::printf("  process CPU (user+sys) during the wait: %.3f ms = %.3f %% of wall time\n", cpu,
                100.0 * cpu / wall);
    worker.ClosePortIfOpen();
    emulator.Stop();
}

// How long the transaction after a silent one waits for late answers, by the silent one's
// time-out, and how soon a stop ends that wait.
void RunDrainWaits() {
    std::printf("The wait for late answers: a silent device leaves a 1-try transaction unanswered, then\n"
                "answers again; the next (different) request's transaction is timed. Its own pauses\n"
                "and answer take about %.0f ms; the rest is the wait (goal: at most 3000 ms).\n",
                kFloorMs);
    for (const auto& [request, timeoutMs] : {std::pair{"+0001v\r", 500}, std::pair{"+0001v\r", 1000},
                                             std::pair{"+0001m=1\r", 4500}, std::pair{"+0001FH\r", 20000}}) {
        DeviceEmulator emulator(DeviceEmulator::Kind::Panel);
        emulator.Start();
        TComPortWorker worker(emulator.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        std::string answer;
        emulator.SetSilent(true);
        worker.SendReceive(request, answer, "OK", 1, timeoutMs, false, false);
        emulator.SetSilent(false);
        const Clock::time_point t0 = Clock::now();
        const bool ok = worker.SendReceive("+0001b\r", answer, "OK", 3, 500, false, false);
        std::printf("  after \"%.*s\" unanswered in %5d ms: next transaction %s in %7.1f ms\n",
                    static_cast<int>(std::string(request).size() - 1), request, timeoutMs, ok ? "answered" : "FAILED",
                    MsSince(t0));
    }
    {
        DeviceEmulator emulator(DeviceEmulator::Kind::Panel);
        emulator.Start();
        TComPortWorker worker(emulator.SlavePath(), 0, nullptr);
        worker.ReopenPort();
        std::atomic<bool> stop{false};
        worker.SetStopCheck([&stop] { return stop.load(); });
        std::string answer;
        emulator.SetSilent(true);
        worker.SendReceive(kQuery, answer, "OK", 1, 500, false, false);
        Clock::time_point stopAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stopAt = Clock::now();
            stop = true;
        });
        const bool ok = worker.SendReceive("+0001b\r", answer, "OK", 3, 500, false, false);
        const Clock::time_point end = Clock::now();
        stopper.join();
        std::printf("  stopped 300 ms into that wait: the transaction %s %.1f ms after the stop, %zu request(s) sent\n",
                    ok ? "SUCCEEDED" : "failed",
                    std::chrono::duration<double, std::milli>(end - stopAt).count(), emulator.ReceivedCount());
    }
}

void RunTransactionCases(int count) {
    std::printf("Port worker transactions against the panel emulator on a pseudo-terminal.\n"
                "One try spends %d ms in each of three direction pauses (purge, transmit,\n"
                "receive) = %.0f ms; when the answer is waiting at the first read pass no\n"
                "%d ms poll sleep follows, so %.0f ms is the least a transaction can take.\n"
                "A pseudo-terminal does not pace bytes at the line speed, so both speeds\n"
                "measure the worker, not the wire (7 + 28 bytes take about 18 ms at 19200\n"
                "and 3 ms at 115200 bit/s on a real line).\n\n",
                TComPortWorker::DirectionPauseMs, kFloorMs, TComPortWorker::AnswerPollMs, kFloorMs);
    RunTransactions(0, count);
    RunTransactions(1, count);
    std::printf("\n");
    RunSilentWait(2000);
    std::printf("\n");
    RunDrainWaits();
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int count = 100;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
            count = std::max(1, std::atoi(argv[i]));
        else
            cases.emplace_back(argv[i]);
    }
    const auto wanted = [&cases](const char* name) {
        return cases.empty() || std::find(cases.begin(), cases.end(), name) != cases.end();
    };
    try {
        if (wanted("transactions")) RunTransactionCases(count);
        if (wanted("hexviewer")) {
            RunHexViewerBench();
            std::printf("\n");
        }
        if (wanted("ini")) {
            RunIniFileCase();
            std::printf("\n");
        }
        if (wanted("idle")) {
            RunIdleCase();
            std::printf("\n");
        }
        if (wanted("roundtrip")) {
            RunRoundTripCase();
            std::printf("\n");
        }
        if (wanted("reconnect")) {
            RunReconnectCase();
            std::printf("\n");
        }
        for (const std::string& c : cases.empty() ? std::vector<std::string>{"late"} : cases) {
            const std::pair<const char*, LateKind> kinds[] = {
                {"late", LateKind::Late}, {"slow", LateKind::Slow}, {"queue", LateKind::Queue}, {"bare", LateKind::Bare}};
            for (const auto& [name, kind] : kinds) {
                const std::string prefix = name;
                if (c.rfind(prefix, 0) != 0) continue;
                int link = 0;
                int lateMs = -1;
                std::sscanf(c.c_str() + prefix.size(), ":%d:%d", &link, &lateMs);
                RunLateAnswerCase(link, lateMs, kind);
                std::printf("\n");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_transactions: %s\n", e.what());
        return 1;
    }
    return 0;
}
