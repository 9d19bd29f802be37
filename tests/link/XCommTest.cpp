/*
 * Tests the serial port component TXComm in two layers. The first layer covers settings on a
 * closed component and how they turn into a port state and then into termios flags. The second
 * covers real transfers over a pseudo-terminal pair whose master end plays the far device.
 * Failures come as EDeviceError with a numeric code and a message, and RaisedBy turns them into
 * plain values so one table can check many calls. The port tests also pin down the lock state seen
 * from handlers, the event thread's life from Open to Close, and which settings are refused or
 * frozen while open.
 */
#include "link/XComm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <vector>

#include "support/PtyPair.h"

using namespace std::chrono_literals;

namespace {

template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The predicate is tried first and then every millisecond. Once the deadline has passed the
    // result is false without one more try, so a condition that comes true at the last moment can
    // be missed.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct TRaised {
    int Code = 0;  // 0: nothing raised
    std::string Message;
};

TRaised RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDeviceError& e) {
        return {e.ErrorCode, e.what()};
    }
    return {};
}

std::string AllByteValues() {
    std::string s;
    // All 256 values, NUL included, so this string has to be handled by length, never as a C
    // string.
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// CPU time of the whole process in ms.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added separately for seconds and microseconds; the sum is the same
    // as converting each time first.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// ---- closed component ----

TEST(XCommClosedTest, OperationsOnAClosedPortRaiseCodeOne) {
    TXComm comm;
    char buf[4] = {};
    // Every operation, Close included, must fail the same way with code 1 when the port was never
    // opened. GetLockState reports 3 in that state.
    const struct {
        const char* Name;
        std::function<void()> Action;
    } cases[] = {
        {"Close", [&] { comm.Close(); }},
        {"InQueue(0)", [&] { comm.InQueue(0); }},
        {"InQueue(1)", [&] { comm.InQueue(1); }},
        {"Write", [&] { comm.Write("ab", 2, 10); }},
        {"Read", [&] { comm.Read(buf, 4, 10); }},
        {"WriteString", [&] { comm.WriteString("x"); }},
        {"ReadString", [&] { std::string s; comm.ReadString(s); }},
        {"SetRts", [&] { comm.SetRts(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRaised r = RaisedBy(c.Action);
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Message, "Device not opened.");
    }
    EXPECT_EQ(comm.GetLockState(), 3);
    EXPECT_FALSE(comm.Opened());
}

TEST(XCommClosedTest, OpenFailureRaisesWithTheDeviceNameAndStaysClosed) {
    // The cases cover a missing device, a bare name, a non-tty file and a missing folder. Each
    // raises 65535 with the name exactly as given, and none leaves a handle or a thread behind.
    const std::vector<std::string> names = {"/dev/ttyNoSuchPort7", "ttyNoSuchPort7", "/dev/null",
                                            "/nonexistent/dir/tty"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TXComm comm;
        comm.SetDeviceName(name);
        const TRaised r = RaisedBy([&] { comm.Open(); });
        EXPECT_EQ(r.Code, 65535);
        EXPECT_EQ(r.Message, "Cannot open device " + name);
        EXPECT_FALSE(comm.Opened());
        EXPECT_EQ(comm.Handle(), -1);
        EXPECT_FALSE(comm.EventThreadRunning());
    }
}

// ---- settings on a closed component ----

TEST(XCommSettingsTest, Defaults) {
    TXComm comm;
    EXPECT_EQ(comm.DeviceName(), "COM2");
    EXPECT_EQ(comm.BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(comm.BaudValue(), 9600u);
    EXPECT_EQ(comm.Buffers().InputSize(), 2048);
    EXPECT_EQ(comm.Buffers().OutputSize(), 2048);
    EXPECT_EQ(comm.Buffers().InputTimeout(), 500);
    EXPECT_EQ(comm.Buffers().OutputTimeout(), 500);
    EXPECT_EQ(comm.DataControl().DataBits(), TDataBits::db8);
    EXPECT_EQ(comm.DataControl().Parity(), TParity::paNone);
    EXPECT_EQ(comm.DataControl().StopBits(), TStopBits::sb1);
    EXPECT_EQ(comm.FlowControl(), TFlowControl::fcNone);
    EXPECT_TRUE(comm.Synchronize());
    EXPECT_EQ(comm.MonitorEvents(),
              (TDeviceEvents{TDeviceEvent::deChar, TDeviceEvent::deFlag, TDeviceEvent::deOutEmpty}));
    // Per PortStateFollowsTheSettings, event-char index 0 becomes XonChar and index 1 becomes
    // XoffChar in BuildPortState.
    const uint8_t chars[] = {17, 19, 0, 0, 10};
    const uint32_t timeouts[] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(comm.EventChars().Char(i), chars[i]) << i;
        EXPECT_EQ(comm.Timeouts().Value(i), timeouts[i]) << i;
    }
}

TEST(XCommSettingsTest, QueueSizesAreClampedTo128Through4096) {
    const struct {
        uint16_t Asked, Stored;
    } cases[] = {{0, 128}, {100, 128}, {127, 128}, {128, 128}, {1000, 1000},
                 {4096, 4096}, {4097, 4096}, {10000, 4096}, {65535, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        TXComm comm;
        comm.Buffers().SetInputSize(c.Asked);
        comm.Buffers().SetOutputSize(c.Asked);
        EXPECT_EQ(comm.Buffers().InputSize(), c.Stored);
        EXPECT_EQ(comm.Buffers().OutputSize(), c.Stored);
    }
}

TEST(XCommSettingsTest, BaudRateAndBaudValue) {
    const struct {
        const char* Name;
        std::function<void(TXComm&)> Setup;
        TBaudRate Rate;
        uint32_t Value;
    } cases[] = {
        {"table speed", [](TXComm& c) { c.SetBaudRate(TBaudRate::br115200); }, TBaudRate::br115200, 115200},
        {"non-standard table speed", [](TXComm& c) { c.SetBaudRate(TBaudRate::br14400); }, TBaudRate::br14400, 14400},
        {"first and last entry",
         [](TXComm& c) { c.SetBaudRate(TBaudRate::br110); c.SetBaudRate(TBaudRate::br256000); },
         TBaudRate::br256000, 256000},
        {"value ignored unless custom", [](TXComm& c) { c.SetBaudValue(1234); }, TBaudRate::br9600, 9600},
        {"custom keeps the value",
         [](TXComm& c) { c.SetBaudRate(TBaudRate::br57600); c.SetBaudRate(TBaudRate::brCustom); },
         TBaudRate::brCustom, 57600},
        {"custom value",
         [](TXComm& c) { c.SetBaudRate(TBaudRate::brCustom); c.SetBaudValue(250000); },
         TBaudRate::brCustom, 250000},
        {"table speed replaces a custom value",
         [](TXComm& c) {
             c.SetBaudRate(TBaudRate::brCustom);
             c.SetBaudValue(250000);
             c.SetBaudRate(TBaudRate::br19200);
             c.SetBaudValue(777);
         },
         TBaudRate::br19200, 19200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXComm comm;
        c.Setup(comm);
        EXPECT_EQ(comm.BaudRate(), c.Rate);
        EXPECT_EQ(comm.BaudValue(), c.Value);
        EXPECT_EQ(comm.BuildPortState().Baud, c.Value);
    }
}

TEST(XCommSettingsTest, FlowControlNoneGivesAPlainBinaryPortState) {
    TXComm comm;
    comm.SetFlowControl(TFlowControl::fcSoftware);
    comm.SetFlowControl(TFlowControl::fcNone);
    // After fcSoftware and then fcNone the state must match a default TPortState except for XonLim
    // and XoffLim. Both are 512, a quarter of the default 2048-byte input queue.
    TPortState want;
    want.XonLim = 512;
    want.XoffLim = 512;
    EXPECT_EQ(comm.BuildPortState(), want);
    EXPECT_TRUE(comm.RTSSettings().Empty());
    EXPECT_TRUE(comm.DTRSettings().Empty());
    EXPECT_TRUE(comm.XOnXOffSettings().Empty());
}

TEST(XCommSettingsTest, PortStateFollowsTheSettings) {
    using Line = TPortState::TLineControl;
    TXComm comm;
    comm.SetFlowControl(TFlowControl::fcCustom);
    comm.SetDTRSettings({TDTRSetting::fsDSROut, TDTRSetting::fsDTRHandshake});
    comm.SetRTSSettings({TRTSSetting::fsCTSOut, TRTSSetting::fsRTSEnabled});
    comm.SetXOnXOffSettings({TXOnXOffSetting::fsOutX});
    comm.SetOptions({TCommOption::coParityCheck, TCommOption::coDSRSensitivity, TCommOption::coErrorChar,
                     TCommOption::coDiscardNull, TCommOption::coAbortOnError,
                     TCommOption::coTXContinueOnXOff});
    comm.DataControl().SetDataBits(TDataBits::db5);
    comm.DataControl().SetParity(TParity::paMark);
    comm.DataControl().SetStopBits(TStopBits::sb1p5);
    // An input size of 1001 gives 1001 / 4 = 250 for XonLim and XoffLim below, the same quarter
    // rule as the 512 from 2048.
    comm.Buffers().SetInputSize(1001);
    // The five event chars land in order on XonChar, XoffChar, EofChar, ErrorChar and EvtChar,
    // checked against 0x41 through 0x45.
    for (int i = 0; i < 5; ++i) comm.EventChars().SetChar(i, static_cast<uint8_t>(0x41 + i));

    const TPortState s = comm.BuildPortState();
    EXPECT_TRUE(s.Binary);
    EXPECT_EQ(s.ByteSize, 5);
    EXPECT_EQ(s.Parity, TParity::paMark);
    EXPECT_EQ(s.StopBits, TStopBits::sb1p5);
    EXPECT_TRUE(s.ParityCheck);
    EXPECT_TRUE(s.OutxCtsFlow);
    EXPECT_TRUE(s.OutxDsrFlow);
    EXPECT_EQ(s.DtrControl, Line::Handshake);
    EXPECT_EQ(s.RtsControl, Line::Enable);
    EXPECT_TRUE(s.DsrSensitivity);
    EXPECT_TRUE(s.TxContinueOnXoff);
    EXPECT_TRUE(s.OutX);
    EXPECT_FALSE(s.InX);
    EXPECT_TRUE(s.ErrorCharOn);
    EXPECT_TRUE(s.DiscardNull);
    EXPECT_TRUE(s.AbortOnError);
    EXPECT_EQ(s.XonLim, 250);
    EXPECT_EQ(s.XoffLim, 250);
    EXPECT_EQ(s.XonChar, 0x41);
    EXPECT_EQ(s.XoffChar, 0x42);
    EXPECT_EQ(s.EofChar, 0x43);
    EXPECT_EQ(s.ErrorChar, 0x44);
    EXPECT_EQ(s.EvtChar, 0x45);
}

TEST(XCommSettingsTest, FlowControlPresets) {
    using Line = TPortState::TLineControl;
    const struct {
        TFlowControl Preset;
        bool LeaveDtrOpen;
        TRTSSettings Rts;
        TDTRSettings Dtr;
        TXOnXOffSettings XonXoff;
        Line DtrControl, RtsControl;
    } cases[] = {
        {TFlowControl::fcNone, false, {}, {}, {}, Line::Disable, Line::Disable},
        {TFlowControl::fcRtsCts, false, {TRTSSetting::fsCTSOut, TRTSSetting::fsRTSHandshake},
         {TDTRSetting::fsDTREnabled}, {}, Line::Enable, Line::Handshake},
        {TFlowControl::fcDtrDsr, false, {TRTSSetting::fsRTSEnabled},
         {TDTRSetting::fsDSROut, TDTRSetting::fsDTREnabled}, {}, Line::Enable, Line::Enable},
        {TFlowControl::fcSoftware, false, {}, {TDTRSetting::fsDTREnabled},
         {TXOnXOffSetting::fsInX, TXOnXOffSetting::fsOutX}, Line::Enable, Line::Disable},
        {TFlowControl::fcNone, true, {}, {TDTRSetting::fsDTREnabled}, {}, Line::Enable, Line::Disable},
        {TFlowControl::fcDtrDsr, true, {TRTSSetting::fsRTSEnabled},
         {TDTRSetting::fsDSROut, TDTRSetting::fsDTREnabled}, {}, Line::Enable, Line::Enable},
    };
    for (const auto& c : cases) {
        // The trace value packs the preset and the option flag into one number, for example
        // fcDtrDsr with the option as its index times 10 plus 1.
        SCOPED_TRACE(static_cast<int>(c.Preset) * 10 + c.LeaveDtrOpen);
        TXComm comm;
        // Start from a custom state that differs from every preset.
        comm.SetFlowControl(TFlowControl::fcCustom);
        comm.SetDTRSettings({TDTRSetting::fsDTRHandshake});
        comm.SetRTSSettings({TRTSSetting::fsRTSEnabled, TRTSSetting::fsCTSOut});
        comm.SetXOnXOffSettings({TXOnXOffSetting::fsInX});
        if (c.LeaveDtrOpen) comm.SetOptions({TCommOption::coLeaveDTROpen});
        comm.SetFlowControl(c.Preset);
        EXPECT_EQ(comm.FlowControl(), c.Preset);
        EXPECT_EQ(comm.RTSSettings(), c.Rts);
        EXPECT_EQ(comm.DTRSettings(), c.Dtr);
        EXPECT_EQ(comm.XOnXOffSettings(), c.XonXoff);
        const TPortState s = comm.BuildPortState();
        EXPECT_EQ(s.DtrControl, c.DtrControl);
        EXPECT_EQ(s.RtsControl, c.RtsControl);
        EXPECT_EQ(s.OutxCtsFlow, c.Rts.Has(TRTSSetting::fsCTSOut));
        EXPECT_EQ(s.OutxDsrFlow, c.Dtr.Has(TDTRSetting::fsDSROut));
        EXPECT_EQ(s.InX, c.XonXoff.Has(TXOnXOffSetting::fsInX));
        EXPECT_EQ(s.OutX, c.XonXoff.Has(TXOnXOffSetting::fsOutX));
    }
}

TEST(XCommSettingsTest, LineSettingsChangeOnlyUnderCustomFlowControl) {
    // Under every preset listed, direct calls to set the line sets are ignored; only fcCustom
    // takes them.
    for (TFlowControl fc : {TFlowControl::fcNone, TFlowControl::fcRtsCts, TFlowControl::fcSoftware,
                            TFlowControl::fcCustom}) {
        SCOPED_TRACE(static_cast<int>(fc));
        TXComm comm;
        comm.SetFlowControl(fc);
        const TRTSSettings rts0 = comm.RTSSettings();
        const TDTRSettings dtr0 = comm.DTRSettings();
        const TXOnXOffSettings x0 = comm.XOnXOffSettings();
        const TRTSSettings rts{TRTSSetting::fsRTSEnabled};
        const TDTRSettings dtr{TDTRSetting::fsDSROut};
        const TXOnXOffSettings x{TXOnXOffSetting::fsOutX};
        comm.SetRTSSettings(rts);
        comm.SetDTRSettings(dtr);
        comm.SetXOnXOffSettings(x);
        const bool custom = fc == TFlowControl::fcCustom;
        EXPECT_EQ(comm.RTSSettings(), custom ? rts : rts0);
        EXPECT_EQ(comm.DTRSettings(), custom ? dtr : dtr0);
        EXPECT_EQ(comm.XOnXOffSettings(), custom ? x : x0);
    }
}

TEST(XCommSettingsTest, DtrEnabledAndHandshakeTogetherKeepTheNewOne) {
    using D = TDTRSetting;
    const struct {
        TDTRSettings Before, Asked, Result;
    } cases[] = {
        {{}, {D::fsDTREnabled, D::fsDTRHandshake}, {D::fsDTREnabled}},
        {{D::fsDTREnabled}, {D::fsDTREnabled, D::fsDTRHandshake}, {D::fsDTRHandshake}},
        {{D::fsDTRHandshake}, {D::fsDTREnabled, D::fsDTRHandshake}, {D::fsDTREnabled}},
        {{D::fsDSROut, D::fsDTREnabled}, {D::fsDSROut, D::fsDTREnabled, D::fsDTRHandshake},
         {D::fsDSROut, D::fsDTRHandshake}},
        {{D::fsDTREnabled}, {D::fsDTRHandshake}, {D::fsDTRHandshake}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Before.Bits() * 100 + c.Asked.Bits());
        TXComm comm;
        comm.SetFlowControl(TFlowControl::fcCustom);
        comm.SetDTRSettings(c.Before);
        ASSERT_EQ(comm.DTRSettings(), c.Before);
        comm.SetDTRSettings(c.Asked);
        EXPECT_EQ(comm.DTRSettings(), c.Result);
    }
}

TEST(XCommSettingsTest, OptionsOnAClosedPortReapplyThePreset) {
    TXComm comm;
    // Under the default preset, SetOptions applies the preset again: adding coLeaveDTROpen turns
    // on fsDTREnabled and dropping it clears the set.
    comm.SetOptions({TCommOption::coLeaveDTROpen});
    EXPECT_EQ(comm.DTRSettings(), TDTRSettings{TDTRSetting::fsDTREnabled});
    comm.SetOptions({TCommOption::coParityCheck});
    EXPECT_TRUE(comm.DTRSettings().Empty());
    EXPECT_EQ(comm.Options(), TCommOptions{TCommOption::coParityCheck});

    // A custom set is the user's and stays as it is.
    comm.SetFlowControl(TFlowControl::fcCustom);
    comm.SetDTRSettings({TDTRSetting::fsDTRHandshake});
    comm.SetOptions({TCommOption::coLeaveDTROpen});
    EXPECT_EQ(comm.DTRSettings(), TDTRSettings{TDTRSetting::fsDTRHandshake});
}

// ---- the raw tty mapping ----

TEST(XCommTermiosTest, PortStateMapsOntoRawTermios) {
    const struct {
        const char* Name;
        std::function<void(TPortState&)> Setup;
        bool LeaveDtrOpen;
        tcflag_t CflagMask, Cflag, IflagMask, Iflag;
    } cases[] = {
        {"8N1 no flow control", [](TPortState&) {}, false,
         CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | CLOCAL | CREAD,
         CS8 | HUPCL | CLOCAL | CREAD, INPCK | IXON | IXOFF | IXANY, 0},
        {"7E2", [](TPortState& s) { s.ByteSize = 7; s.Parity = TParity::paEven; s.StopBits = TStopBits::sb2; },
         false, CSIZE | PARENB | PARODD | CMSPAR | CSTOPB, CS7 | PARENB | CSTOPB, 0, 0},
        {"6 odd", [](TPortState& s) { s.ByteSize = 6; s.Parity = TParity::paOdd; }, false,
         CSIZE | PARENB | PARODD | CMSPAR | CSTOPB, CS6 | PARENB | PARODD, 0, 0},
        {"5 mark 1.5", [](TPortState& s) { s.ByteSize = 5; s.Parity = TParity::paMark; s.StopBits = TStopBits::sb1p5; },
         false, CSIZE | PARENB | PARODD | CMSPAR | CSTOPB, CS5 | PARENB | PARODD | CMSPAR | CSTOPB, 0, 0},
        {"space", [](TPortState& s) { s.Parity = TParity::paSpace; }, false,
         CSIZE | PARENB | PARODD | CMSPAR, CS8 | PARENB | CMSPAR, 0, 0},
        {"CTS output flow", [](TPortState& s) { s.OutxCtsFlow = true; }, false, CRTSCTS, CRTSCTS, 0, 0},
        {"RTS handshake", [](TPortState& s) { s.RtsControl = TPortState::TLineControl::Handshake; }, false,
         CRTSCTS, CRTSCTS, 0, 0},
        {"RTS merely on", [](TPortState& s) { s.RtsControl = TPortState::TLineControl::Enable; }, false,
         CRTSCTS, 0, 0, 0},
        {"software flow", [](TPortState& s) { s.InX = true; s.OutX = true; }, false, 0, 0,
         IXON | IXOFF | IXANY, IXON | IXOFF},
        {"output XON/XOFF only", [](TPortState& s) { s.OutX = true; }, false, 0, 0, IXON | IXOFF, IXON},
        {"parity check", [](TPortState& s) { s.ParityCheck = true; }, false, 0, 0, INPCK, INPCK},
        {"DTR left open at close", [](TPortState&) {}, true, HUPCL, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPortState s;
        s.XonChar = 0x05;
        s.XoffChar = 0x06;
        c.Setup(s);
        // Start from a cooked terminal so that every raw flag has to be set by the mapping.
        termios t{};
        t.c_iflag = ICRNL | IXON | ISTRIP | BRKINT | INPCK;
        t.c_oflag = OPOST | ONLCR;
        t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 5;
        ASSERT_TRUE(TXComm::MapPortState(s, c.LeaveDtrOpen, t));
        EXPECT_EQ(t.c_cflag & c.CflagMask, c.Cflag);
        EXPECT_EQ(t.c_iflag & c.IflagMask, c.Iflag);
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        // VMIN and VTIME of 0 make a read return at once with whatever is waiting, which the
        // component's own timeouts rely on.
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(t.c_cc[VTIME], 0);
        EXPECT_EQ(t.c_cc[VSTART], 0x05);
        EXPECT_EQ(t.c_cc[VSTOP], 0x06);
    }
    TPortState four;
    four.ByteSize = 4;
    termios t{};
    // Four data bits have no termios size, so the mapping reports failure instead of picking one.
    EXPECT_FALSE(TXComm::MapPortState(four, false, t));
}

// ---- through a pseudo-terminal ----

class XCommPortTest : public ::testing::Test {
protected:
    // The component always opens the slave; the test drives the master side as the far device.
    void SetUp() override { comm.SetDeviceName(pty.SlavePath()); }

    termios LineSettings() {
        termios t{};
        // Terminal requests on the master end act on the slave's settings.
        EXPECT_EQ(tcgetattr(pty.MasterFd(), &t), 0);
        return t;
    }

    // ReadString is polled until count bytes have come or the time runs out, so a short result
    // means data went missing rather than that the wait blocked.
    std::string ReadAll(size_t count, uint32_t timeoutMs = 2000) {
        std::string got;
        WaitFor([&] {
            std::string chunk;
            if (comm.ReadString(chunk)) got += chunk;
            return got.size() >= count;
        }, std::chrono::milliseconds(timeoutMs));
        return got;
    }

    PtyPair pty;
    TXComm comm;
};

TEST_F(XCommPortTest, OpenCloseAndTheEventThread) {
    comm.Open();
    EXPECT_TRUE(comm.Opened());
    EXPECT_GE(comm.Handle(), 0);
    EXPECT_TRUE(comm.EventThreadRunning());
    // GetLockState is 0 on an open, idle port, against 3 when closed.
    EXPECT_EQ(comm.GetLockState(), 0);

    const TRaised twice = RaisedBy([&] { comm.Open(); });
    // A second Open raises code 2 and leaves the first open untouched.
    EXPECT_EQ(twice.Code, 2);
    EXPECT_EQ(twice.Message, "Device is allready opened.");
    EXPECT_TRUE(comm.Opened());

    comm.Close();
    EXPECT_FALSE(comm.Opened());
    EXPECT_EQ(comm.Handle(), -1);
    EXPECT_FALSE(comm.EventThreadRunning());
    EXPECT_EQ(RaisedBy([&] { comm.Close(); }).Code, 1);

    // Reopening after Close must start a fresh event thread; the fixture's destructor then has to
    // close it.
    comm.Open();  // a closed port opens again
    EXPECT_TRUE(comm.EventThreadRunning());
}

TEST_F(XCommPortTest, DeviceNameIsFixedWhileOpen) {
    comm.Open();
    // The name is frozen while the port is open, so this set is ignored silently rather than
    // raising.
    comm.SetDeviceName("/dev/ttyS9");
    EXPECT_EQ(comm.DeviceName(), pty.SlavePath());
    comm.Close();
    comm.SetDeviceName("/dev/ttyS9");
    EXPECT_EQ(comm.DeviceName(), "/dev/ttyS9");
}

TEST_F(XCommPortTest, OpenIsExclusive) {
    comm.Open();
    TXComm second;
    second.SetDeviceName(pty.SlavePath());
    // The second component fails with the usual open error, 65535, until the first one lets go.
    const TRaised r = RaisedBy([&] { second.Open(); });
    EXPECT_EQ(r.Code, 65535);
    EXPECT_EQ(r.Message, "Cannot open device " + pty.SlavePath());
    EXPECT_FALSE(second.Opened());

    comm.Close();
    second.Open();
    EXPECT_TRUE(second.Opened());
}

TEST_F(XCommPortTest, DestructorReleasesAnOpenPort) {
    {
        TXComm first;
        first.SetDeviceName(pty.SlavePath());
        // The destructor must close the slave, otherwise the exclusive open below would fail.
        first.Open();
    }
    comm.Open();
    EXPECT_TRUE(comm.Opened());
}

TEST_F(XCommPortTest, BytesWrittenArriveAtTheFarEnd) {
    comm.Open();
    ASSERT_TRUE(comm.WriteString("+0001VER\r"));
    EXPECT_EQ(pty.ReadMasterLine(2000ms), "+0001VER\r");
    EXPECT_EQ(comm.BytesWritten(), 9u);

    // An empty write succeeds, adds nothing to the counter and puts no bytes on the line.
    ASSERT_TRUE(comm.WriteString(""));
    EXPECT_EQ(comm.BytesWritten(), 9u);
    EXPECT_EQ(pty.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 50ms), "");
}

TEST_F(XCommPortTest, BytesFromTheFarEndAreReadAndCounted) {
    comm.Open();
    std::string s = "stale";
    // With nothing waiting, ReadString returns false and still clears its output.
    EXPECT_FALSE(comm.ReadString(s));
    EXPECT_EQ(s, "");

    pty.WriteMaster(":01 OK\r");
    // InQueue(0) reports the bytes waiting; the read below empties it and adds them to BytesRead.
    ASSERT_TRUE(WaitFor([&] { return comm.InQueue(0) == 7; }));
    EXPECT_TRUE(comm.ReadString(s));
    EXPECT_EQ(s, ":01 OK\r");
    EXPECT_EQ(comm.InQueue(0), 0u);
    EXPECT_EQ(comm.BytesRead(), 7u);

    comm.WriteString("ab");
    EXPECT_EQ(comm.BytesWritten(), 2u);
    // Close resets both byte counters to zero.
    comm.Close();
    EXPECT_EQ(comm.BytesRead(), 0u);
    EXPECT_EQ(comm.BytesWritten(), 0u);
}

TEST_F(XCommPortTest, EveryByteValuePassesUnchangedBothWays) {
    // Leave the line cooked (echo, CR/LF translation, line editing) before the port opens.
    termios cooked = LineSettings();
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    ASSERT_EQ(tcsetattr(pty.MasterFd(), TCSANOW, &cooked), 0);

    comm.Open();
    const std::string all = AllByteValues();
    ASSERT_TRUE(comm.WriteString(all));
    EXPECT_EQ(pty.ReadMasterUntil([](const std::string& s) { return s.size() >= 256; }, 2000ms), all);

    pty.WriteMaster(all);
    EXPECT_EQ(ReadAll(256), all);
    // Nothing echoed back to the far end.
    EXPECT_EQ(pty.ReadMasterUntil([](const std::string& s) { return !s.empty(); }, 50ms), "");
}

TEST_F(XCommPortTest, SettingsReachTheLineBeforeAndAfterOpen) {
    const struct {
        const char* Name;
        std::function<void(TXComm&)> Setup;
        tcflag_t CflagMask, Cflag, IflagMask, Iflag;
        uint32_t Baud;
    } cases[] = {
        {"port worker settings", [](TXComm& c) { c.SetBaudRate(TBaudRate::br19200); },
         CSTOPB | CMSPAR | PARODD | CRTSCTS | HUPCL, HUPCL, IXON | IXOFF | INPCK, 0, 19200},
        {"115200", [](TXComm& c) { c.SetBaudRate(TBaudRate::br115200); }, 0, 0, 0, 0, 115200},
        {"speed without a termios code", [](TXComm& c) { c.SetBaudRate(TBaudRate::br14400); }, 0, 0, 0, 0, 14400},
        {"custom speed",
         [](TXComm& c) { c.SetBaudRate(TBaudRate::brCustom); c.SetBaudValue(250000); }, 0, 0, 0, 0, 250000},
        {"two stop bits, odd mark parity flags",
         [](TXComm& c) { c.DataControl().SetStopBits(TStopBits::sb2); c.DataControl().SetParity(TParity::paMark); },
         CSTOPB | CMSPAR | PARODD, CSTOPB | CMSPAR | PARODD, 0, 0, 9600},
        {"RTS/CTS", [](TXComm& c) { c.SetFlowControl(TFlowControl::fcRtsCts); }, CRTSCTS, CRTSCTS, 0, 0, 9600},
        {"XON/XOFF", [](TXComm& c) { c.SetFlowControl(TFlowControl::fcSoftware); }, 0, 0,
         IXON | IXOFF, IXON | IXOFF, 9600},
        {"parity check", [](TXComm& c) { c.SetOptions({TCommOption::coParityCheck}); }, 0, 0, INPCK, INPCK, 9600},
    };
    // Every case runs on a fresh pseudo-terminal both before and after Open, so both paths of
    // pushing settings to the line are checked. 14400 and 250000 have no fixed termios code and
    // must still read back through BaudValue.
    for (const bool setFirst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (setFirst ? ", set before open" : ", set while open"));
            PtyPair line;
            TXComm port;
            port.SetDeviceName(line.SlavePath());
            if (setFirst) c.Setup(port);
            port.Open();
            if (!setFirst) c.Setup(port);
            termios t{};
            ASSERT_EQ(tcgetattr(line.MasterFd(), &t), 0);
            EXPECT_EQ(t.c_cflag & c.CflagMask, c.Cflag);
            EXPECT_EQ(t.c_iflag & c.IflagMask, c.Iflag);
            EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
            EXPECT_EQ(t.c_cc[VMIN], 0);
            EXPECT_EQ(port.BaudValue(), c.Baud);
        }
    }
}

TEST_F(XCommPortTest, OpenPortReportsTheLiveLineSettings) {
    comm.DataControl().SetDataBits(TDataBits::db7);
    comm.DataControl().SetParity(TParity::paEven);
    comm.Open();

    // The line changes behind the component's back.
    termios t = LineSettings();
    t.c_cflag |= CSTOPB;
    cfsetspeed(&t, B57600);
    ASSERT_EQ(tcsetattr(pty.MasterFd(), TCSANOW, &t), 0);
    t = LineSettings();
    // The pseudo-terminal may not keep CS7 or PARENB, so the expected values come from what the
    // line reports.
    const TDataBits liveBits = (t.c_cflag & CSIZE) == CS7 ? TDataBits::db7 : TDataBits::db8;
    const TParity liveParity = (t.c_cflag & PARENB) ? TParity::paEven : TParity::paNone;

    EXPECT_EQ(comm.BaudValue(), 57600u);
    EXPECT_EQ(comm.DataControl().StopBits(), TStopBits::sb2);
    EXPECT_EQ(comm.DataControl().DataBits(), liveBits);
    EXPECT_EQ(comm.DataControl().Parity(), liveParity);

    comm.Close();
    // After Close the stored settings return: 9600 and one stop bit, with the 7-bit, even-parity
    // values set before Open.
    EXPECT_EQ(comm.BaudValue(), 9600u);
    EXPECT_EQ(comm.DataControl().StopBits(), TStopBits::sb1);
    EXPECT_EQ(comm.DataControl().DataBits(), TDataBits::db7);
    EXPECT_EQ(comm.DataControl().Parity(), TParity::paEven);
}

TEST_F(XCommPortTest, RefusedSettingsLeaveThePortOpen) {
    const struct {
        const char* Name;
        std::function<void(TXComm&)> Setup;
    } cases[] = {
        {"4 data bits", [](TXComm& c) { c.DataControl().SetDataBits(TDataBits::db4); }},
        {"speed 0", [](TXComm& c) { c.SetBaudRate(TBaudRate::brCustom); c.SetBaudValue(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PtyPair line;
        TXComm port;
        port.SetDeviceName(line.SlavePath());
        c.Setup(port);
        // A setting the line refuses raises code 3 from Open, yet the port stays open with its
        // event thread running, so the caller still has to Close it.
        const TRaised r = RaisedBy([&] { port.Open(); });
        EXPECT_EQ(r.Code, 3);
        EXPECT_EQ(r.Message, "Unable to update device control block.");
        EXPECT_TRUE(port.Opened());
        EXPECT_TRUE(port.EventThreadRunning());
        port.Close();
        EXPECT_FALSE(port.EventThreadRunning());
    }
    comm.Open();
    // The same refusal while open raises code 3 and leaves the port open.
    EXPECT_EQ(RaisedBy([&] { comm.DataControl().SetDataBits(TDataBits::db4); }).Code, 3);
    EXPECT_TRUE(comm.Opened());
}

TEST_F(XCommPortTest, OptionLeaveDtrOpenIsFixedWhileOpen) {
    comm.SetOptions({TCommOption::coLeaveDTROpen});
    comm.Open();
    EXPECT_EQ(LineSettings().c_cflag & HUPCL, 0u);
    // coLeaveDTROpen is fixed while open: dropping it is ignored and adding it later is ignored as
    // well. HUPCL on the line follows only the value taken at Open.
    comm.SetOptions({TCommOption::coParityCheck});
    EXPECT_EQ(comm.Options(), (TCommOptions{TCommOption::coParityCheck, TCommOption::coLeaveDTROpen}));
    comm.Close();
    comm.SetOptions({});
    comm.Open();
    comm.SetOptions({TCommOption::coLeaveDTROpen});
    EXPECT_TRUE(comm.Options().Empty());
    EXPECT_NE(LineSettings().c_cflag & HUPCL, 0u);
}

TEST_F(XCommPortTest, QueueSizeChangeOnAnOpenPortDiscardsWaitingInput) {
    comm.Open();
    for (auto resize : std::vector<std::function<void()>>{
             [&] { comm.Buffers().SetInputSize(1024); }, [&] { comm.Buffers().SetOutputSize(300); }}) {
        pty.WriteMaster("abc");
        ASSERT_TRUE(WaitFor([&] { return comm.InQueue(0) == 3; }));
        resize();
        // Changing either queue size on an open port throws away input already waiting.
        EXPECT_EQ(comm.InQueue(0), 0u);
    }
    // The same size again changes nothing and discards nothing.
    pty.WriteMaster("abc");
    ASSERT_TRUE(WaitFor([&] { return comm.InQueue(0) == 3; }));
    comm.Buffers().SetInputSize(1024);
    // Setting the size it already has is treated as no change and keeps the waiting bytes.
    EXPECT_EQ(comm.InQueue(0), 3u);
}

TEST_F(XCommPortTest, WriteMovesChunksOfTheOutputSize) {
    comm.Buffers().SetOutputSize(128);
    comm.Open();
    int sends = 0;
    std::vector<TDeviceEvents> events;
    const auto writer = std::this_thread::get_id();
    bool otherThread = false;
    comm.OnSend = [&](TCustomComm* sender) {
        EXPECT_EQ(sender, &comm);
        // While a send handler runs, the lock state is 1.
        EXPECT_EQ(comm.GetLockState(), 1);
        ++sends;
    };
    comm.OnCommEvent = [&](TCustomComm*, TDeviceEvents e) {
        events.push_back(e);
        otherThread = otherThread || std::this_thread::get_id() != writer;
    };
    const std::string data(1000, 'x');
    EXPECT_EQ(comm.Write(data.data(), 1000, 1000), 1000u);
    // A 128-byte output size splits 1000 bytes into 7 × 128 = 896 plus 104, which is 8 sends, each
    // followed by one deOutEmpty event delivered on the writing thread.
    EXPECT_EQ(sends, 8);  // 7 x 128 + 104
    EXPECT_EQ(events.size(), 8u);
    for (const TDeviceEvents& e : events) EXPECT_EQ(e, TDeviceEvents{TDeviceEvent::deOutEmpty});
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(comm.GetLockState(), 0);
    EXPECT_EQ(pty.ReadMasterUntil([](const std::string& s) { return s.size() >= 1000; }, 2000ms), data);

    // Without deOutEmpty among the monitored events the handler hears nothing.
    events.clear();
    // With deOutEmpty no longer monitored, the write still goes out but raises no event.
    comm.SetMonitorEvents({TDeviceEvent::deChar});
    comm.WriteString("z");
    EXPECT_TRUE(events.empty());
}

TEST_F(XCommPortTest, WriteStopsAtTheTimeoutWhenTheFarEndDoesNotRead) {
    comm.Open();
    const std::string data(1 << 20, 'y');
    const auto start = std::chrono::steady_clock::now();
    // The far end never reads, so the pseudo-terminal's buffer fills. Write must give up after its
    // 100 ms timeout with a partial count, and that count must match BytesWritten.
    const uint32_t n = comm.Write(data.data(), static_cast<uint32_t>(data.size()), 100);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(n, data.size());
    EXPECT_EQ(comm.BytesWritten(), n);
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 2000ms);
}

TEST_F(XCommPortTest, TransfersFromTheirOwnHandlersAreRefused) {
    comm.Open();
    TRaised inSend, inRead;
    int lockInRead = -1;
    // A transfer started from inside a send handler raises code 4, while the outer write still
    // completes.
    comm.OnSend = [&](TCustomComm* c) { inSend = RaisedBy([&] { c->WriteString("again"); }); };
    comm.OnRead = [&](TCustomComm* c) {
        lockInRead = c->GetLockState();
        char b[4];
        inRead = RaisedBy([&] { c->Read(b, 4, 10); });
    };
    ASSERT_TRUE(comm.WriteString("once"));
    EXPECT_EQ(inSend.Code, 4);
    EXPECT_EQ(inSend.Message, "Device locked. Cannot perform send operations.");
    EXPECT_EQ(pty.ReadMasterUntil([](const std::string& s) { return s.size() >= 4; }, 2000ms), "once");

    pty.WriteMaster("data");
    EXPECT_EQ(ReadAll(4), "data");
    // Inside a read handler the lock state is 2, and a nested Read raises code 5; after both
    // transfers the lock is back to 0.
    EXPECT_EQ(lockInRead, 2);
    EXPECT_EQ(inRead.Code, 5);
    EXPECT_EQ(inRead.Message, "Device locked. Cannot perform read operations.");
    EXPECT_EQ(comm.GetLockState(), 0);
}

TEST_F(XCommPortTest, DispatchTellsTheHandlers) {
    comm.Open();
    pty.WriteMaster("12345");
    ASSERT_TRUE(WaitFor([&] { return comm.InQueue(0) == 5; }));
    std::vector<uint32_t> data;
    std::vector<TDeviceEvents> told;
    // Dispatch is called directly, with 5 bytes waiting, to check the filtering without waiting on
    // the event thread.
    comm.OnData = [&](TCustomComm*, uint32_t received) { data.push_back(received); };
    comm.OnCommEvent = [&](TCustomComm*, TDeviceEvents e) { told.push_back(e); };

    const struct {
        TDeviceEvents Events;
        bool Data;
        TDeviceEvents Told;  // empty: OnCommEvent not called
    } cases[] = {
        {{TDeviceEvent::deChar}, true, {TDeviceEvent::deChar}},
        {{TDeviceEvent::deFlag, TDeviceEvent::deCTS}, true, {TDeviceEvent::deFlag}},
        {{TDeviceEvent::deError}, false, {}},
        {{TDeviceEvent::deOutEmpty, TDeviceEvent::deRing}, false, {TDeviceEvent::deOutEmpty}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Events.Bits());
        data.clear();
        told.clear();
        comm.Dispatch(c.Events);
        EXPECT_EQ(data, c.Data ? std::vector<uint32_t>{5} : std::vector<uint32_t>{});
        EXPECT_EQ(told, c.Told.Empty() ? std::vector<TDeviceEvents>{} : std::vector<TDeviceEvents>{c.Told});
    }
    comm.Close();
    data.clear();
    told.clear();
    comm.Dispatch({TDeviceEvent::deChar, TDeviceEvent::deOutEmpty});
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(told.empty());
}

TEST_F(XCommPortTest, SetRtsOnAPseudoTerminalIsRefusedByResult) {
    comm.Open();
    // A pseudo-terminal has no RTS line, so the refusal comes back as false rather than as an
    // exception.
    EXPECT_FALSE(comm.SetRts(true));
    EXPECT_FALSE(comm.SetRts(false));
    EXPECT_TRUE(comm.Opened());
}

TEST_F(XCommPortTest, VanishedFarEndFailsTransfersWithoutHanging) {
    comm.Open();
    // Closing the master makes I/O on the slave fail. The write raises code 11 with the system
    // error number in its message.
    pty.CloseMaster();
    const auto start = std::chrono::steady_clock::now();

    const TRaised w = RaisedBy([&] { comm.WriteString("+0001VER\r"); });
    EXPECT_EQ(w.Code, 11);
    EXPECT_EQ(w.Message.rfind("Unable to write to port. (system error 5: ", 0), 0u) << w.Message;

    char buf[16];
    uint32_t got = 99;
    const TRaised r = RaisedBy([&] { got = comm.Read(buf, sizeof buf, 100); });
    // Depending on the platform a read either raises code 10 or returns nothing, and both are
    // accepted. All three calls together must finish within 2 s, which shows none of them hangs.
    EXPECT_TRUE(r.Code == 10 || (r.Code == 0 && got == 0)) << r.Code << " " << r.Message;
    if (r.Code == 10) {
        EXPECT_EQ(r.Message.rfind("Unable to read from port. (system error ", 0), 0u) << r.Message;
    }

    std::string s = "stale";
    bool read = true;
    const TRaised rs = RaisedBy([&] { read = comm.ReadString(s); });
    EXPECT_TRUE(rs.Code == 10 || (rs.Code == 0 && !read && s.empty())) << rs.Code;

    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    comm.Close();
    EXPECT_FALSE(comm.EventThreadRunning());
}

TEST_F(XCommPortTest, EventThreadReportsALineFailureOnceAndThenIdles) {
    std::atomic<int> errors{0};
    // Without synchronising, handlers run on the event thread itself, so the counter is atomic.
    comm.SetSynchronize(false);
    comm.SetMonitorEvents({TDeviceEvent::deError});
    comm.OnCommEvent = [&](TCustomComm*, TDeviceEvents e) {
        if (e.Has(TDeviceEvent::deError)) ++errors;
    };
    comm.Open();

    double cpu = ProcessCpuMs();
    std::this_thread::sleep_for(150ms);
    // Less than 50 ms of CPU over 150 ms of sleep shows the event thread blocks instead of polling
    // in a tight loop.
    EXPECT_LT(ProcessCpuMs() - cpu, 50.0) << "the event thread must sleep while the line is quiet";

    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return errors.load() == 1; }));
    cpu = ProcessCpuMs();
    std::this_thread::sleep_for(150ms);
    EXPECT_LT(ProcessCpuMs() - cpu, 50.0) << "a failed line must not keep the event thread busy";
    // After the hang-up the error is reported once, and the thread then idles instead of reporting
    // the same failure again and again.
    EXPECT_EQ(errors.load(), 1);

    comm.Close();
    EXPECT_FALSE(comm.EventThreadRunning());
}

TEST_F(XCommPortTest, SynchronizedEventsRunThroughTheSyncRunner) {
    std::atomic<int> viaRunner{0};
    std::atomic<int> handled{0};
    std::atomic<bool> handledInRunner{false};
    // A thread_local flag marks code that runs inside the runner, so the handler can prove it was
    // called through it.
    thread_local bool inRunner = false;
    comm.SetSyncRunner([&](const std::function<void()>& fn) {
        ++viaRunner;
        inRunner = true;
        fn();
        inRunner = false;
    });
    comm.SetMonitorEvents({TDeviceEvent::deError});
    comm.OnCommEvent = [&](TCustomComm*, TDeviceEvents) {
        handledInRunner = inRunner;
        ++handled;
    };
    comm.Open();
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return handled.load() == 1; }));
    // With synchronising on, which is the default, each event goes through the runner exactly once
    // and the handler runs inside that call.
    EXPECT_EQ(viaRunner.load(), 1);
    EXPECT_TRUE(handledInRunner.load());
}

}  // namespace
