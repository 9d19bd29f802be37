// Session and service commands against the emulated panel and module.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "DevTorvixTestRig.h"

namespace {

using Kind = DeviceEmulator::Kind;
using Frames = std::vector<std::string>;

struct LoginCase {
    const char* name;
    // The key the tool sends decides the frames. The default key 9471 sends no "id=" request at
    // all.
    std::string key;                              // the key the tool sends; the panel's is 5555
    // May be null. The test calls it only when it is set, before Login runs.
    std::function<void(DeviceEmulator&)> arrange;
    bool result;
    // The exact frames the emulator must receive, in order. The '+' request comes first, the '%'
    // retry only when the first answer neither refuses nor carries "OK", and "m=0" only after an
    // accepted login.
    Frames frames;
    friend void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }
};

class LoginTest : public testing::TestWithParam<LoginCase> {};

TEST_P(LoginTest, JudgesTheAnswerTexts) {
    const LoginCase& c = GetParam();
    DevTorvixRig rig(Kind::Panel, kPanel, "5555");
    // Every case starts in the grand mode, so the last check can tell from the emulator whether
    // "m=0" reached the panel.
    rig.emu.UpdatePanel([](PanelState& p) { p.grandMode = true; });
    if (c.arrange) c.arrange(rig.emu);
    std::string answer = "untouched";
    EXPECT_EQ(rig.dev->Login(c.key, answer), c.result);
    EXPECT_EQ(rig.Frames(), c.frames);
    // "m=0" follows every accepted login and takes the panel out of the grand mode.
    EXPECT_EQ(rig.emu.Panel().grandMode, !c.result);
}

const std::string kPlusId = "+0001id=5555";
const std::string kPctId = "%0001id=5555";
const std::string kLeave = "%0001m=0";

// The cases trace the rules. ERR or IGN in the '+' answer refuses at once with no retry. A
// lower-case "ok" or an answer with neither "OK" nor a refusal leads to the '%' request and counts
// as accepted. Silence on both tries also counts as logged in.
INSTANTIATE_TEST_SUITE_P(
    Rules, LoginTest,
    testing::Values(
        LoginCase{"DefaultKeySendsOnlyLeaveGrandMode", "9471", nullptr, true, {kLeave}},
        LoginCase{"PlusOkNeedsNoPercent", "5555", nullptr, true, {kPlusId, kLeave}},
        LoginCase{"WrongKeyRefused", "1234", nullptr, false, {"+0001id=1234"}},
        LoginCase{"BothSilentCountsAsLoggedIn", "5555",
                  [](DeviceEmulator& e) { e.SetSilentFor("id=5555", 2); }, true,
                  {kPlusId, kPctId, kLeave}},
        LoginCase{"PercentErrRefusesWithoutLeave", "1234",
                  [](DeviceEmulator& e) { e.SetReply("id=1234", "+0001:WAIT\r\n", 1); }, false,
                  {"+0001id=1234", "%0001id=1234"}},
        LoginCase{"ErrBeforeOk", "5555",
                  [](DeviceEmulator& e) { e.SetReply("id=5555", "+0001:ERR OK\r\n"); }, false,
                  {kPlusId}},
        LoginCase{"IgnRefuses", "5555",
                  [](DeviceEmulator& e) { e.SetReply("id=5555", "+0001:IGN OK\r\n"); }, false,
                  {kPlusId}},
        LoginCase{"LowerCaseOkAsksAgainWithPercent", "5555",
                  [](DeviceEmulator& e) { e.SetReply("id=5555", "+0001:ok\r\n", 1); }, true,
                  {kPlusId, kPctId, kLeave}},
        LoginCase{"PercentAnswerWithoutRefusalAccepted", "5555",
                  [](DeviceEmulator& e) { e.SetReply("id=5555", "+0001:?\r\n"); }, true,
                  {kPlusId, kPctId, kLeave}},
        // The refusal of the '+' request comes after its try gave up: still a refusal.
        LoginCase{"LateRefusalRefuses", "1234", [](DeviceEmulator& e) { e.SetLateMs(900); }, false,
                  {"+0001id=1234", "%0001id=1234"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DevTorvixSessionTest, LoginLogShowsNoKey) {
    DevTorvixRig rig(Kind::Panel, kPanel, "5555");
    std::string answer;
    ASSERT_TRUE(rig.dev->Login("5555", answer));
    const auto lines = rig.log.Lines();
    // Six lines in all. The checks fix the first line, the sent "id=" frame with its key as
    // asterisks, the masked answer and the sent "m=0" frame.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "$$$: ");
    EXPECT_EQ(lines[1], "#com<-: +0001id=****\r");
    // The logged answer has gone through MaskDigits. The next check proves no digit of the key or
    // anything else is left in it.
    EXPECT_EQ(lines[2], "@com->: " + TComPortWorker::MaskDigits(answer));
    EXPECT_EQ(lines[2].find_first_of("0123456789"), std::string::npos) << lines[2];
    // The "m=0" that follows carries no key and is logged as it stands.
    EXPECT_EQ(lines[4], "#com<-: %0001m=0\r");
}

TEST(DevTorvixSessionTest, LoginWithTheDeviceKeyLogsIn) {
    DevTorvixRig rig(Kind::Panel, kPanel, "5555");
    std::string answer;
    ASSERT_TRUE(rig.dev->Login("5555", answer));
    EXPECT_NE(answer.find("OK"), std::string::npos);
    // Success is judged twice: by "OK" in the answer text and by the emulator's own logged-in
    // flag.
    EXPECT_TRUE(rig.emu.Panel().loggedIn);
}

TEST(DevTorvixSessionTest, EnterGrandModeWaitsForTheMark) {
    DevTorvixRig rig;
    std::string answer;
    ASSERT_TRUE(rig.dev->EnterGrandMode(answer));
    EXPECT_NE(answer.find('^'), std::string::npos);
    EXPECT_TRUE(rig.emu.Panel().grandMode);
    EXPECT_EQ(rig.Frames(), Frames{"+0001m=1"});

    // An answer without the mark is tried again, at most three times.
    rig.emu.ClearLog();
    // The count 2 forces only the next two answers. The third try gets the emulator's own answer
    // with the mark, so the call succeeds after exactly three frames.
    rig.emu.SetReply("m=1", "+0001:OK\r\n", 2);
    ASSERT_TRUE(rig.dev->EnterGrandMode(answer));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001m=1", "+0001m=1", "+0001m=1"}));

    rig.emu.ClearLog();
    // Without a count the forced answer stays, so all three tries lack the mark. The call fails
    // and no fourth frame is sent.
    rig.emu.SetReply("m=1", "+0001:OK\r\n");
    EXPECT_FALSE(rig.dev->EnterGrandMode(answer));
    EXPECT_EQ(rig.emu.ReceivedCount(), 3u);
}

TEST(DevTorvixSessionTest, EnterGrandModeOnALostLineIsFalse) {
    DevTorvixRig rig;
    rig.emu.CloseLine();
    std::string answer;
    EXPECT_FALSE(rig.dev->EnterGrandMode(answer));
}

TEST(DevTorvixSessionTest, GetVersionAcceptsOnlyVerWithoutMark) {
    DevTorvixRig rig;
    std::string text;
    ASSERT_TRUE(rig.dev->GetVersion(text));
    EXPECT_EQ(text, "VER Torvix 000.038");
    EXPECT_EQ(rig.dev->VersionText, "VER Torvix 000.038");

    // Each of these fails: one carries the mark '^', one lacks "VER", and one has it in lower
    // case. After them the check shows VersionText still holds the last accepted text.
    rig.emu.SetReply("v", DeviceEmulator::Framed(kPanel, "VER ^ 000.039"));
    EXPECT_FALSE(rig.dev->GetVersion(text));
    rig.emu.SetReply("v", DeviceEmulator::Framed(kPanel, "Torvix 000.039"));
    EXPECT_FALSE(rig.dev->GetVersion(text));
    rig.emu.SetReply("v", DeviceEmulator::Framed(kPanel, "ver 000.039"));
    EXPECT_FALSE(rig.dev->GetVersion(text));
    EXPECT_EQ(rig.dev->VersionText, "VER Torvix 000.038");

    // Clearing the forced reply lets the emulator answer with its own, just-updated version text.
    rig.emu.ClearReply("v");
    rig.emu.UpdatePanel([](PanelState& p) { p.versionText = "VER Torvix 001.002"; });
    ASSERT_TRUE(rig.dev->GetVersion(text));
    EXPECT_EQ(rig.dev->VersionText, "VER Torvix 001.002");
}

TEST(DevTorvixSessionTest, SilentQueryFailsWithEmptyText) {
    DevTorvixRig rig;
    rig.emu.SetSilent(true);
    std::string text = "stale";
    EXPECT_FALSE(rig.dev->Query("v", text));
    EXPECT_EQ(text, "");
    // Three tries for a silent device, and the out-text is emptied rather than left stale.
    EXPECT_EQ(rig.Frames(), (Frames{"+0001v", "+0001v", "+0001v"}));
}

TEST(DevTorvixSessionTest, ServiceCommandsReachThePanel) {
    DevTorvixRig rig;
    EXPECT_TRUE(rig.dev->SendSp());
    rig.dev->LampTest();
    // The argument picks the frame's lead character: true sends "%0001rb" and false "+0001rb". The
    // emulator counts both as restarts.
    rig.dev->Restart(true);
    rig.dev->Restart(false);
    EXPECT_TRUE(rig.dev->Quit());
    EXPECT_EQ(rig.Frames(),
              (Frames{"+0001sp", "+0001T", "%0001rb", "+0001rb", "+0001qt"}));
    EXPECT_EQ(rig.emu.Panel().lampTests, 1);
    EXPECT_EQ(rig.emu.Panel().restarts, 2);
}

TEST(DevTorvixSessionTest, BootLoaderPrimitivesReturnTheRawAnswer) {
    DevTorvixRig rig;
    std::string answer;
    // The last argument chooses whether the port worker logs. With false nothing is recorded; the
    // erase with true adds three lines.
    ASSERT_TRUE(rig.dev->BootQuery("BL", answer, false));
    EXPECT_EQ(answer.rfind("+0001:BootLdr", 0), 0u) << answer;
    EXPECT_TRUE(rig.emu.Panel().boot.active);
    EXPECT_TRUE(rig.log.Lines().empty());  // the caller chose no log

    ASSERT_TRUE(rig.dev->EraseQuery("EE", answer, true));
    EXPECT_TRUE(rig.emu.Panel().boot.erased);
    EXPECT_EQ(rig.log.Lines().size(), 3u);

    // The flash line's data field is stored in the emulator as boot group 1, and the answer starts
    // with the address followed by "001".
    ASSERT_TRUE(rig.dev->FlashLineQuery("W0001:00112233445566778899AABBCCDDEEFF:00", answer, false));
    EXPECT_EQ(answer.substr(0, 8), "+0001001");
    EXPECT_EQ(rig.emu.Panel().boot.groups.at(1), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(rig.Frames(), (Frames{"+0001BL", "+0001EE",
                                    "+0001W0001:00112233445566778899AABBCCDDEEFF:00"}));
}

TEST(DevTorvixSessionTest, SetObjectNumberMovesTheAddress) {
    DevTorvixRig rig;
    // Setting the number already in use sends nothing.
    EXPECT_TRUE(rig.dev->SetObjectNumber(kPanel));
    EXPECT_EQ(rig.emu.ReceivedCount(), 0u);

    // The "o=" command goes out under the old address. Every later frame, like the version query,
    // carries the new one.
    ASSERT_TRUE(rig.dev->SetObjectNumber(0x12AB));
    EXPECT_EQ(rig.dev->ObjectNumber, 0x12AB);
    EXPECT_EQ(rig.emu.Panel().objectNumber, 0x12AB);
    std::string text;
    ASSERT_TRUE(rig.dev->GetVersion(text));
    EXPECT_EQ(rig.Frames(), (Frames{"+0001o=12AB", "+12ABv"}));
}

TEST(DevTorvixSessionTest, TransparentModeThroughTheModule) {
    DevTorvixRig rig(Kind::PanelBehindModule, kPanel);
    TDevTorvix& dev = *rig.dev;
    dev.Rs485Number = kModule;
    // State -1 means pass-through was never requested, so the TransparentOff below returns false
    // without sending.
    dev.TransparentState = -1;
    dev.RouteViaRs485 = true;

    // Pass-through never requested: nothing to switch off.
    EXPECT_FALSE(dev.TransparentOff());
    EXPECT_EQ(rig.emu.ReceivedCount(), 0u);

    std::string answer;
    // With RouteViaRs485 set the frames carry the module's address. The default key logs in with
    // "m=0" alone, sent to the module.
    ASSERT_TRUE(dev.Login("9471", answer));
    ASSERT_TRUE(dev.TransparentOn());
    EXPECT_EQ(dev.TransparentState, 1);
    EXPECT_TRUE(rig.emu.Module().passThrough);

    // With routing off the frames carry the panel's address, and the module in pass-through
    // forwards them to the panel.
    dev.RouteViaRs485 = false;
    std::string version;
    ASSERT_TRUE(dev.GetVersion(version));
    EXPECT_EQ(version, rig.emu.Panel().versionText);

    dev.RouteViaRs485 = true;
    ASSERT_TRUE(dev.TransparentOff());
    EXPECT_FALSE(rig.emu.Module().passThrough);
    EXPECT_EQ(rig.Frames(), (Frames{"%000Am=0", "+000AM=1", "+0001v", "+000AM=0"}));

    // With the pass-through off the panel behind the module is out of reach.
    dev.RouteViaRs485 = false;
    EXPECT_FALSE(dev.GetVersion(version));
}

TEST(DevTorvixSessionTest, HistoryPointerRecordsAndErase) {
    DevTorvixRig rig(Kind::Module, kModule);
    // Two Contact ID events. The pointer then reads 2, and each record is fetched with "fer" and a
    // four-digit hex index.
    const std::string first = MakeContactId("0001", '1', "130", "01", "015");
    const std::string second = MakeContactId("0001", '3', "602", "01", "003");
    rig.emu.AddHistoryEvent(first);
    rig.emu.AddHistoryEvent(second, false);

    uint16_t pointer = 0;
    ASSERT_TRUE(rig.dev->ReadHistoryPointer(pointer));
    EXPECT_EQ(pointer, 2);
    std::string rec;
    rig.dev->ReadHistoryRecord(1, rec);
    EXPECT_EQ(rec, rig.emu.Module().history.at(1));
    EXPECT_EQ(rec.size(), 36u);
    // A record is 36 characters with the event text from character 20 on.
    EXPECT_EQ(rec.substr(20), second);
    // An index with no event gives the empty record form.
    rig.dev->ReadHistoryRecord(0x1234, rec);
    EXPECT_EQ(rec, EmptyHistoryRecord());

    // Erasing sends "FH". It empties the module's history and sets the pointer back to 0.
    ASSERT_TRUE(rig.dev->ClearHistory());
    EXPECT_TRUE(rig.emu.Module().history.empty());
    ASSERT_TRUE(rig.dev->ReadHistoryPointer(pointer));
    EXPECT_EQ(pointer, 0);
    EXPECT_EQ(rig.Frames(), (Frames{"+000AFP", "+000Afer0001", "+000Afer1234", "+000AFH", "+000AFP"}));
}

TEST(DevTorvixSessionTest, HistoryRecordIsCutFromTheTrimmedAnswer) {
    DevTorvixRig rig(Kind::Module, kModule);
    std::string rec;
    // Twenty characters after trimming: the fifteen from the sixth on.
    rig.emu.SetReply("fer0005", "\r\n +000A0123456789ABCOK \r\n");
    rig.dev->ReadHistoryRecord(5, rec);
    EXPECT_EQ(rec, "0123456789ABCOK");
    // Longer than the record: 36 characters only.
    rig.emu.SetReply("fer0006", "+000A" + std::string(40, '7') + "OK\r\n");
    rig.dev->ReadHistoryRecord(6, rec);
    EXPECT_EQ(rec, std::string(36, '7'));
    // Five characters or fewer: nothing.
    rig.emu.SetReply("fer0007", " OK\r\n");
    rig.dev->ReadHistoryRecord(7, rec);
    EXPECT_EQ(rec, "");
}

// A pointer answer's text after the frame, and the expected result and pointer. 0x5A5A is the
// start value, so seeing it means the reader left the pointer untouched.
struct PointerCase {
    const char* name;
    std::string text;
    bool result;
    uint16_t pointer;
    friend void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }
};

class HistoryPointerTest : public testing::TestWithParam<PointerCase> {};

// The mark is followed by up to four hex digits in either case. Fewer are read as a smaller
// number: "P12" gives 0x12. A bare mark, a non-hex character or an empty answer fails and leaves
// the pointer as it was.
TEST_P(HistoryPointerTest, ReadsCharactersTwoToFive) {
    DevTorvixRig rig(Kind::Module, kModule);
    rig.emu.SetReply("FP", DeviceEmulator::Framed(kModule, GetParam().text));
    uint16_t pointer = 0x5A5A;
    EXPECT_EQ(rig.dev->ReadHistoryPointer(pointer), GetParam().result);
    EXPECT_EQ(pointer, GetParam().pointer);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryPointerTest,
    testing::Values(PointerCase{"Full", "PFFFF", true, 0xFFFF},
                    PointerCase{"LowerCase", "P01ab", true, 0x01AB},
                    // At most four digits after the mark; fewer when the answer is shorter.
                    PointerCase{"Extra", "P0010ZZ", false, 0x5A5A},
                    PointerCase{"Short", "P12", true, 0x0012},
                    PointerCase{"OnlyMark", "P", false, 0x5A5A},
                    PointerCase{"NonHex", "P00X1", false, 0x5A5A},
                    PointerCase{"Empty", "", false, 0x5A5A}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
