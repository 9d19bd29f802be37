// The device emulator's own behaviour, checked with raw bytes through the pseudo-terminal's
// slave side, the way the serial component sees it.

#include "support/DeviceEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tool's end of the line: the slave path opened raw.
class RawPort {
public:
    // Non-blocking mode keeps ReadUntil's poll-then-read from blocking past its deadline, and
    // O_NOCTTY stops the slave from becoming the process's controlling terminal. cfmakeraw turns
    // off echo, line editing and CR/LF translation, so the compared bytes are exactly the bytes
    // the emulator sent.
    explicit RawPort(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // A constructor that threw never reaches the destructor, so the -1 default is never closed.
    ~RawPort() { close(fd_); }

    void Send(const std::string& frame) {
        // A short or failed write records a fatal failure and returns from Send only. The test
        // that called it keeps running unless it checks for fatal failures itself.
        ASSERT_EQ(write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }

    // One read's bytes together with their arrival time, so the chunking test can measure gaps
    // between reads.
    struct Piece {
        Clock::time_point at;
        std::string bytes;
    };

    // Reads until the received text holds `end` or the deadline passes; every read is kept as
    // one piece.
    std::string ReadUntil(const std::string& end, std::chrono::milliseconds timeout = 2000ms) {
        std::string got;
        const auto deadline = Clock::now() + timeout;
        // The search runs over everything read so far, so an end marker split across two reads
        // still stops the loop.
        while (got.find(end) == std::string::npos && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The timeout is at least 1 ms, so a remainder that rounds down to 0 still waits a
            // little instead of spinning. A timeout or interrupted poll goes back to the deadline
            // check.
            if (poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
            char buf[8192];
            const ssize_t n = read(fd_, buf, sizeof buf);
            // A zero or failed read ends the loop early; on a hung-up line this is how it stops
            // before the deadline.
            if (n <= 0) break;
            // pieces is never cleared, so it gathers every read made on this port, not only those
            // of the latest call.
            pieces.push_back({Clock::now(), std::string(buf, static_cast<std::size_t>(n))});
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    // One request, the answer up to its line end.
    std::string Ask(const std::string& frame) {
        Send(frame);
        // ReadUntil returns all bytes read, including any after the "\n" in the same read. Tests
        // that leave a frame unanswered rely on no answer at all coming for it.
        return ReadUntil("\n");
    }

    // Both members are public so tests can poll the descriptor directly and inspect read timing.
    std::vector<Piece> pieces;
    int fd_ = -1;
};

struct Exchange {
    std::string frame;
    std::string answer;
};

class EmulatorTest : public ::testing::Test {
protected:
    void Begin(DeviceEmulator::Kind kind, int object = 1, int module = 0x0A,
               const std::string& key = "9471") {
        // The last constructor argument is always "9471", whatever key the test passes in.
        emu_ = std::make_unique<DeviceEmulator>(kind, object, module, key, "9471");
        emu_->Start();
        port_ = std::make_unique<RawPort>(emu_->SlavePath());
    }
    void Expect(const std::vector<Exchange>& exchanges) {
        // The exchanges run in order on one emulator, so later answers depend on state left by
        // earlier frames. The frame is streamed into the failure message to show which step went
        // wrong.
        for (const auto& e : exchanges) EXPECT_EQ(port_->Ask(e.frame), e.answer) << e.frame;
    }

    std::unique_ptr<DeviceEmulator> emu_;
    std::unique_ptr<RawPort> port_;
};

TEST_F(EmulatorTest, PanelAnswersReadsAndWritesChangeTheState) {
    // The key here is "1234", so "id=9999" is refused and "id=1234" is accepted. Each answer
    // repeats the frame's prefix and address and ends in "OK" or "ERR" followed by CR LF.
    Begin(DeviceEmulator::Kind::Panel, 1, 0x0A, "1234");
    Expect({
        {"+0001v\r", "+0001:VER Torvix 000.038OK\r\n"},
        {"+0001id=9999\r", "+0001:ERR\r\n"},
        {"+0001id=1234\r", "+0001:OK\r\n"},
        {"%0001m=0\r", "%0001:OK\r\n"},
        {"+0001m=1\r", "+0001:^OK\r\n"},
        {"+0001z\r", "+0001:01113000 01113000 01213000 01213000 01313000 01313000OK\r\n"},
        {"+0001z3=12213005\r", "+0001:OK\r\n"},
        {"+0001z\r", "+0001:01113000 01113000 12213005 01213000 01313000 01313000OK\r\n"},
        {"+0001t20=3FF\r", "+0001:OK\r\n"},
        {"+0001t2\r", "+0001:3FF 12C 1F4 2BC 384OK\r\n"},
        {"+0001kA=4321051\r", "+0001:OK\r\n"},
        {"+0001kA\r", "+0001:4321051OK\r\n"},
        {"+0001x=21\r", "+0001:OK\r\n"},
        {"+0001x\r", "+0001:21OK\r\n"},
        {"+0001p7=000000000\r", "+0001:ERR\r\n"},
        {"+0001FMW=5555\r", "+0001:OK\r\n"},
        {"+0001nonsense\r", "+0001:ERR\r\n"},
    });
    // The copy taken here reflects the frames above: "z3=" replaced zone index 2, "FMW=" set the
    // master key and "x=21" set the mask to 0x21. The command log holds "v" without prefix,
    // address or CR.
    const PanelState p = emu_->Panel();
    EXPECT_TRUE(p.loggedIn);
    EXPECT_TRUE(p.grandMode);
    EXPECT_EQ(p.zones[2], "12213005");
    EXPECT_EQ(p.masterKey, "5555");
    EXPECT_EQ(p.exitButtonMask, 0x21);
    EXPECT_EQ(emu_->Commands().front(), "v");
}

TEST_F(EmulatorTest, OnlyFramesToTheDeviceAreAnsweredAndObjectNumberMovesIt) {
    Begin(DeviceEmulator::Kind::Panel);
    port_->Send("+0002v\r");
    // The next answer to arrive belongs to the second frame: the first got none.
    EXPECT_EQ(port_->Ask("+0001v\r"), "+0001:VER Torvix 000.038OK\r\n");
    // Frames for other addresses are still logged, stripped of their CR.
    EXPECT_EQ(emu_->ReceivedFrames(), (std::vector<std::string>{"+0002v", "+0001v"}));

    // After "o=0005" the old address no longer answers: the frame sent next gets nothing, so the
    // following answer comes from address 0005.
    EXPECT_EQ(port_->Ask("+0001o=0005\r"), "+0001:OK\r\n");  // answered from the old address
    port_->Send("+0001v\r");
    EXPECT_EQ(port_->Ask("+0005v\r"), "+0005:VER Torvix 000.038OK\r\n");
    EXPECT_EQ(emu_->Panel().objectNumber, 5);
}

TEST_F(EmulatorTest, PanelBehindModuleAnswersOnlyInPassThrough) {
    Begin(DeviceEmulator::Kind::PanelBehindModule, 1, 0x0A);
    port_->Send("+0001v\r");  // the module does not pass it on yet
    // While passThrough is on, frames addressed to the panel reach it. The same letter gets the
    // module's or the panel's answer depending on the address used, as the two "k" answers show.
    Expect({
        {"+000Av\r", "+000A:VER RS485 100.005OK\r\n"},
        {"+000AM=1\r", "+000A:OK\r\n"},
        {"+0001v\r", "+0001:VER Torvix 000.038OK\r\n"},
        {"+000Ak\r", "+000A:00OK\r\n"},  // the module's meaning of "k"
        {"+0001k\r", "+0001:1OK\r\n"},   // the panel's
        {"+000AM=0\r", "+000A:OK\r\n"},
    });
    // After "M=0" the panel frame is again left unanswered, so the next answer read is the
    // module's reply to "sp".
    port_->Send("+0001v\r");
    EXPECT_EQ(port_->Ask("+000Asp\r"), "+000A:OK\r\n");
    EXPECT_FALSE(emu_->Module().passThrough);
}

TEST_F(EmulatorTest, ModuleHistoryPointerRecordsAndErase) {
    Begin(DeviceEmulator::Kind::Module, 1, 0x0A);
    // An empty record has 36 characters; the short-record check at the end expects the first 35.
    ASSERT_EQ(EmptyHistoryRecord().size(), 36u);
    const std::string cid = MakeContactId("0001", '1', "130", "01", "015");
    EXPECT_EQ(cid, "0001181130010158");
    // The fixed expected text checks the contact-ID builder against the fields passed in before
    // the event is stored.
    emu_->AddHistoryEvent(cid);
    // "FP" reports the pointer after one event, and "fer" answers carry no ':' after the address.
    // Slot FFFF was never written, so it reads as an empty record. "FH" erases the history and the
    // pointer returns to zero.
    Expect({
        {"+000AFP\r", "+000A:P0001OK\r\n"},
        {"+000Afer0000\r", "+000A01/01/24 00:00:00 0 0001181130010158OK\r\n"},
        {"+000AferFFFF\r", "+000A" + EmptyHistoryRecord() + "OK\r\n"},
        {"+000AK01=1234\r", "+000A:OK\r\n"},
        {"+000AK01\r", "+000A:1234OK\r\n"},
        {"+000AFH\r", "+000A:OK\r\n"},
        {"+000AFP\r", "+000A:P0000OK\r\n"},
    });
    EXPECT_TRUE(emu_->Module().history.empty());
    // Short records make a record answer one character short, even for an empty slot.
    emu_->SetShortRecords(true);
    EXPECT_EQ(port_->Ask("+000Afer0000\r"), "+000A" + EmptyHistoryRecord().substr(0, 35) + "OK\r\n");
}

TEST_F(EmulatorTest, BootLoaderEchoesGroupsStoresTheImageAndEndsWithTheFirstGroup) {
    Begin(DeviceEmulator::Kind::Panel);
    // The boot state's firmwareVersion is the version the panel reports once flashing is complete,
    // as the last "v" shows.
    emu_->UpdatePanel([](PanelState& p) { p.boot.firmwareVersion = "VER Torvix 000.041"; });
    // "W" is refused outside the boot loader. Inside it, writes fail until "EE" has run, and a bad
    // check byte also fails. An accepted write answers with its group address, and the write to
    // group 0 ends the update.
    Expect({
        {"+0001W0004:11223344:44\r", "+0001:ERR\r\n"},  // working firmware
        {"+0001BL\r", "+0001:BootLdrOK\r\n"},
        {"+0001W0004:11223344:44\r", "+0001ERR OK\r\n"},  // nothing erased yet
        {"+0001v\r", "+0001:VER BootLdr 001.000OK\r\n"},
        {"+0001EE\r", "+0001:OK\r\n"},
        {"+0001W0004:11223344:45\r", "+0001ERR OK\r\n"},  // wrong check byte
        {"+0001W0004:11223344:44\r", "+0001004OK\r\n"},
        {"+0001W0000:A0:A0\r", "+0001000OK\r\n"},
        {"+0001v\r", "+0001:VER Torvix 000.041OK\r\n"},
    });
    const BootState boot = emu_->Panel().boot;
    EXPECT_TRUE(boot.completed);
    // writeOrder keeps group addresses in arrival order.
    EXPECT_EQ(boot.writeOrder, (std::vector<int>{4, 0}));
    const auto image = boot.Image();
    // Group 4 lands at byte 64 and group 0 at byte 0, which makes the image 64 + 4 = 68 bytes. The
    // byte right after the one written at 0 reads 0xFF.
    ASSERT_EQ(image.size(), 68u);
    EXPECT_EQ(image[0], 0xA0);
    EXPECT_EQ(image[1], 0xFF);
    EXPECT_EQ(image[64], 0x11);
    EXPECT_EQ(image[67], 0x44);
}

TEST_F(EmulatorTest, ModuleFlashEndsOnlyWithMatchingCheckSums) {
    Begin(DeviceEmulator::Kind::Module, 1, 0x0A);
    Expect({
        {"+000ABE\r", "+000A:OK\r\n"},
        {"+000AW0000:01:01\r", "+000A000OK\r\n"},
        {"+000AW0004:02:02\r", "+000A004OK\r\n"},
        {"+000AW0008:10:10\r", "+000A008OK\r\n"},
        {"+000AEE01100000\r", "+000A:ERR\r\n"},  // sum 1 must be 01 xor 02
    });
    // A refused close leaves the module in boot mode, so the next "EE" with the right sums can
    // still end it.
    EXPECT_TRUE(emu_->Module().boot.active);
    EXPECT_EQ(port_->Ask("+000AEE03100000\r"), "+000A:OK\r\n");
    const BootState boot = emu_->Module().boot;
    EXPECT_FALSE(boot.active);
    EXPECT_TRUE(boot.completed);
    // closingCheck keeps the accepted check text.
    EXPECT_EQ(boot.closingCheck, "03100000");
}

TEST_F(EmulatorTest, SilentAndForcedAnswers) {
    Begin(DeviceEmulator::Kind::Panel);
    emu_->SetSilent(true);
    port_->Send("+0001v\r");
    // Waiting until the frame is logged makes sure silence was in force when it arrived, before
    // silence is switched off.
    ASSERT_TRUE(emu_->WaitForFrames(1, 2000ms));
    emu_->SetSilent(false);
    // These faults are counted: one "a" goes unanswered and one "e" gets the forced reply, after
    // which normal answers return.
    emu_->SetSilentFor("a", 1);
    port_->Send("+0001a\r");
    emu_->SetReply("e", "+0001:7OK\r\n", 1);
    Expect({
        {"+0001a\r", "+0001:200 200 200OK\r\n"},  // the first "a" and the "v" stayed unanswered
        {"+0001e\r", "+0001:7OK\r\n"},
        {"+0001e\r", "+0001:00OK\r\n"},  // the forced answer was for one frame
    });
    emu_->SetNoTerminator(true);
    // Without the terminator the answer loses its "OK" but keeps CR LF, so Ask still ends on it.
    EXPECT_EQ(port_->Ask("+0001y\r"), "+0001:3C\r\n");
    emu_->ClearFaults();
    emu_->SetShortRecords(true);
    EXPECT_EQ(port_->Ask("+0001a\r"), "+0001:200 200OK\r\n");
    emu_->SetShortRecords(false);
    emu_->SetNonHex(true);
    EXPECT_EQ(port_->Ask("+0001y\r"), "+0001:GGOK\r\n");
    emu_->ClearFaults();
    emu_->SetGarbage(true);
    // The log is cleared first so that the last outgoing record is the junk answer to this very
    // frame.
    emu_->ClearLog();
    port_->Send("+0001v\r");
    ASSERT_TRUE(emu_->WaitFor(
        [](const auto& log) { return !log.empty() && log.back().dir == DeviceEmulator::FrameRecord::Dir::Out; },
        2000ms));
    const std::string sentJunk = emu_->Frames().back().bytes;
    // The junk itself serves as the end marker, so exactly those bytes are read.
    const std::string junk = port_->ReadUntil(sentJunk);
    EXPECT_EQ(junk, sentJunk);
    // The junk holds none of the markers an answer is recognised by, so it cannot pass for one.
    EXPECT_EQ(junk.find_first_of("OoKk+%:"), std::string::npos);
}

TEST_F(EmulatorTest, ChunkedAnswerArrivesInPiecesAndDelayHoldsItBack) {
    Begin(DeviceEmulator::Kind::Panel);
    emu_->SetChunks(5, 40);
    emu_->SetDelayMs(100);
    const auto sent = Clock::now();
    // The thresholds, 90 ms for a 100 ms delay and 150 ms between first and last piece, leave room
    // for scheduling jitter.
    EXPECT_EQ(port_->Ask("+0001v\r"), "+0001:VER Torvix 000.038OK\r\n");
    ASSERT_GE(port_->pieces.size(), 3u);
    EXPECT_GE(port_->pieces.front().at - sent, 90ms);
    EXPECT_GE(port_->pieces.back().at - port_->pieces.front().at, 150ms);
    const auto frames = emu_->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].dir, DeviceEmulator::FrameRecord::Dir::Out);
    // One incoming and one outgoing record, at least 90 ms apart, so the delay lies between
    // receiving and answering.
    EXPECT_GE(frames[1].at - frames[0].at, 90ms);
}

TEST_F(EmulatorTest, OverLongAnswerKeepsItsValue) {
    Begin(DeviceEmulator::Kind::Panel);
    emu_->SetOverLong(6000);
    const std::string answer = port_->Ask("+0001b\r");
    // The answer exceeds one 8192-byte read at times and must still arrive in full within the 2 s
    // deadline, keeping its leading value and its "OK" end.
    EXPECT_GE(answer.size(), 6000u);
    EXPECT_EQ(answer.substr(0, 7), "+0001:0");
    EXPECT_EQ(answer.substr(answer.size() - 4), "OK\r\n");
}

TEST_F(EmulatorTest, ClosedLineHangsUpTheSlave) {
    Begin(DeviceEmulator::Kind::Panel);
    emu_->CloseLine();
    char c = 0;
    pollfd p{port_->fd_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    // POLLHUP, POLLERR and POLLIN are all accepted as signs of the hang-up, and the read must then
    // return 0 or fail.
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR | POLLIN));
    EXPECT_LE(read(port_->fd_, &c, 1), 0);
}

}  // namespace
