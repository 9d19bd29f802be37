// A new connection on the port of the one before, while a slow device still owes answers to
// the old connection's requests: the new connection must take none of them as its own.
#include "guisupport/LoggedTries.h"
#include "guisupport/MainWindowRig.h"

#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "ui/FormMain.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Kind = DeviceEmulator::Kind;

std::string Trace(const std::vector<TLoggedTry>& tries) {
    std::string out;
    for (const TLoggedTry& t : tries) out += t.request + " -> " + t.answer + "\n";
    return out;
}

struct ReconnectCase {
    const char* name;
    int linkType;  // 2 the panel directly, 3 the panel behind the module
    bool queue;    // each answer comes this long after the one before, not after its request
    int slowMs;
};
void PrintTo(const ReconnectCase& c, std::ostream* os) { *os << c.name; }

class Reconnect : public ::testing::TestWithParam<ReconnectCase> {};

// Connect, start reading the general page of a device that has become slow, disconnect while it
// still owes answers, connect again at once. The new connection comes up, and every answer its
// requests take carries the frame mark and address of its own request (the device repeats
// them), a version query's answer a version: an answer owed to the old connection (to the read,
// to the exit commands) would show another request's mark or address, or shift every answer
// after it onto the wrong request.
TEST_P(Reconnect, TheNewConnectionTakesNoAnswerOwedToTheOldOne) {
    const ReconnectCase& c = GetParam();
    TMainWindowRig rig(c.linkType == 3 ? Kind::PanelBehindModule : Kind::Panel);
    TformMain& w = rig.Window();
    DeviceEmulator& device = rig.Emulator();
    rig.Connect(c.linkType);
    ASSERT_TRUE(WaitUntil([&] { return w.MainThread() && w.MainThread()->Idle(); }));

    if (c.queue)
        device.SetDelayMs(c.slowMs);
    else
        device.SetLateMs(c.slowMs);
    const size_t before = device.ReceivedCount();
    w.tbtnReadClick();
    // The read has had an answer late and sent its next request.
    ASSERT_TRUE(WaitUntil([&] { return device.ReceivedCount() >= before + 4; }, 20s));
    rig.Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));
    const qsizetype oldLog = w.LogPane()->toPlainText().size();
    const size_t oldFrames = device.Frames().size();

    rig.Connect(c.linkType, QStringLiteral("0001"), QStringLiteral("000A"), QStringLiteral("9471"),
                QStringLiteral("9471"), false);
    // Up once the worker takes commands; a failed connect closes the port again.
    ASSERT_TRUE(WaitUntil([&] { return (w.MainThread() && w.MainThread()->Idle()) || !w.Connected(); }, 40s));
    ASSERT_TRUE(WaitUntil([&] { return w.OutArray()->PendingCount() == 0; }));
    const std::vector<TLoggedTry> tries = LoggedTries(w.LogPane()->toPlainText().mid(oldLog));
    EXPECT_TRUE(w.Connected()) << Trace(tries);
    EXPECT_EQ(w.StatusText(1), QStringLiteral("VER Torvix 000.038"));
    ASSERT_FALSE(tries.empty());
    if (!c.queue) {
        // Answering every request this long after it, the device owed the old connection
        // answers until this long after its last request: the new connection's first request
        // waited for them. (A device that answers one request after another takes the new
        // request only after the old ones anyway.)
        const auto frames = device.Frames();
        auto isIn = [](const DeviceEmulator::FrameRecord& f) { return f.dir == DeviceEmulator::FrameRecord::Dir::In; };
        const auto newFrames = frames.begin() + static_cast<long>(oldFrames);
        const auto lastOld = std::find_if(std::make_reverse_iterator(newFrames), frames.rend(), isIn);
        const auto firstNew = std::find_if(newFrames, frames.end(), isIn);
        ASSERT_TRUE(lastOld != frames.rend() && firstNew != frames.end());
        EXPECT_GE(firstNew->at - lastOld->at, std::chrono::milliseconds(c.slowMs)) << firstNew->bytes;
    }
    for (const TLoggedTry& t : tries) {
        if (t.answer.empty()) continue;
        EXPECT_EQ(t.answer.substr(0, 5), t.request.substr(0, 5)) << t.request << " took " << t.answer << "\n"
                                                                 << Trace(tries);
        if (t.request.substr(5) == "v") {
            EXPECT_NE(t.answer.find("VER"), std::string::npos) << t.answer;
        }
    }
}

// A device that answers one request after the other gives each answer 0.8 s after the one
// before: later than every try waits (0.5 s), and well within the 2.5 s the worker allows between
// two owed answers, also when a loaded machine holds the device's own answers up.
INSTANTIATE_TEST_SUITE_P(SlowDevice, Reconnect,
                         ::testing::Values(ReconnectCase{"PanelLate", 2, false, 1300},
                                           ReconnectCase{"PanelBehindModuleLate", 3, false, 1300},
                                           ReconnectCase{"PanelQueue", 2, true, 800},
                                           ReconnectCase{"PanelBehindModuleQueue", 3, true, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
