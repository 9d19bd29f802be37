// The CPU the program itself uses while it sits idle, connected to a panel, with the general
// page shown and with the loop-threshold page shown (which polls the live loop levels every 3 s),
// first as it opens and then with the loops' sliders open.
// The device emulator runs in a process of its own, so its CPU is not counted.
#include "BenchCases.h"

#include "guisupport/MainWindowRig.h"
#include "support/DeviceEmulator.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr auto kMeasure = 10s;
constexpr auto kSettle = 3s;
constexpr double kIdleGoalPercent = 0.3;
constexpr double kLoopPageGoalPercent = 1.5;

// A panel emulator in a child process; it serves until this object ends.
class EmulatorProcess {
public:
    EmulatorProcess() {
        int path[2];
        int control[2];
        if (pipe(path) != 0 || pipe(control) != 0) throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("no child process");
        if (pid_ == 0) {
            close(path[0]);
            close(control[1]);
            DeviceEmulator emulator(DeviceEmulator::Kind::Panel);
            emulator.Start();
            const std::string line = emulator.SlavePath() + "\n";
            if (write(path[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            char c;
            while (read(control[0], &c, 1) > 0) {
            }  // until the parent closes its end
            emulator.Stop();
            _exit(0);
        }
        close(path[1]);
        close(control[0]);
        control_ = control[1];
        char c;
        while (read(path[0], &c, 1) == 1 && c != '\n') port_ += c;
        close(path[0]);
        if (port_.empty()) throw std::runtime_error("the emulator did not start");
    }
    ~EmulatorProcess() {
        close(control_);
        waitpid(pid_, nullptr, 0);
    }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    QString Port() const { return QString::fromStdString(port_); }

private:
    pid_t pid_ = -1;
    int control_ = -1;
    std::string port_;
};

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& tv) { return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void RunEvents(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of each thread of this process in ns (the scheduler's own account), by thread id.
std::map<std::string, std::pair<std::string, double>> ThreadCpuNs() {
    std::map<std::string, std::pair<std::string, double>> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly)) continue;
        threads[tid.toStdString()] = {comm.readAll().trimmed().toStdString(), stat.readAll().split(' ').value(0).toDouble()};
    }
    return threads;
}

struct TIdleCpu {
    double total = 0;      // per cent of one core, the whole process
    double uiThread = 0;   // the user-interface thread
    double threadPool = 0; // Qt's pooled threads
    double others = 0;     // the worker thread, the serial port's event thread and the rest
};

// The program's CPU time over the span as a share of one core, in per cent.
TIdleCpu IdleCpu() {
    const auto threadsStart = ThreadCpuNs();
    const double cpuStart = ProcessCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    RunEvents(kMeasure);
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    TIdleCpu cpu;
    cpu.total = 100.0 * (ProcessCpuMs() - cpuStart) / wallMs;
    const std::string self = std::to_string(getpid());
    for (const auto& [tid, end] : ThreadCpuNs()) {
        const auto start = threadsStart.find(tid);
        const double percent = 100.0 * (end.second - (start != threadsStart.end() ? start->second.second : 0)) / 1e6 / wallMs;
        if (tid == self)
            cpu.uiThread += percent;
        else if (end.first == "Thread (pooled)")
            cpu.threadPool += percent;
        else
            cpu.others += percent;
    }
    return cpu;
}

// Connects to a panel reached directly on `port` through both connection dialogs.
void Connect(TMainWindowRig& rig, const QString& port) {
    AnswerNextModal("TformConnectionType", [port](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("rbType2"))->setChecked(true);
        AnswerNextModal("TdlgConnect", [port](QWidget* d) {
            d->findChild<QComboBox*>(QStringLiteral("ComPorts"))->setEditText(port);
            d->findChild<QLineEdit*>(QStringLiteral("etObjN"))->setText(QStringLiteral("0001"));
            d->findChild<QLineEdit*>(QStringLiteral("meMasterKey"))->setText(QStringLiteral("9471"));
            static_cast<QDialog*>(d)->accept();
        });
        static_cast<QDialog*>(w)->accept();
    });
    rig.Window().tbtnConnectClick();
    if (!WaitUntil([&rig] { return rig.ActionEnabled("tbtnDisconnect"); }, 20s))
        throw std::runtime_error("the connection did not come up");
}

void Report(const char* what, const TIdleCpu& cpu, double goal) {
    std::printf("  %s: %.3f %% of one core (goal: under %.1f %%) %s\n", what, cpu.total, goal,
                cpu.total < goal ? "met" : "NOT MET");
    std::printf("    user-interface thread %.3f %%, worker and serial threads %.3f %%, Qt's pooled threads %.3f %%\n",
                cpu.uiThread, cpu.others, cpu.threadPool);
}

}  // namespace

void RunIdleCase() {
    EmulatorProcess emulator;  // before any thread of this process starts
    QtApp();
    std::printf("The program idle for %lld s, connected to the panel emulator (a process of its own).\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kMeasure).count()));
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    Connect(rig, emulator.Port());

    RunEvents(kSettle);
    Report("general page shown", IdleCpu(), kIdleGoalPercent);

    auto* tree = qobject_cast<QTreeWidget*>(rig.Window().WindowControl(QStringLiteral("tv1")));
    const QList<QTreeWidgetItem*> loopNode = tree->findItems(QStringLiteral("Шлейфы"), Qt::MatchExactly);
    if (loopNode.isEmpty()) throw std::runtime_error("no loop-threshold page in the tree");
    tree->setCurrentItem(loopNode.constFirst());
    if (rig.Window().CurrentPage()->objectName() != QStringLiteral("formACPs"))
        throw std::runtime_error("the loop-threshold page is not shown");
    RunEvents(kSettle);
    Report("loop-threshold page shown, live levels polled", IdleCpu(), kLoopPageGoalPercent);

    // The fine settings of the three loops open: their sliders are on screen and repaint.
    for (int n = 1; n <= 3; ++n) {
        auto* button = rig.Window().CurrentPage()->findChild<QPushButton*>(QStringLiteral("btn%1").arg(n));
        if (!button) throw std::runtime_error("no fine-settings button on the loop-threshold page");
        button->click();
    }
    RunEvents(kSettle);
    Report("loop-threshold page with the three loops' sliders open", IdleCpu(), kLoopPageGoalPercent);
}
