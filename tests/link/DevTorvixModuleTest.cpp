// The module's list commands against the emulated module.
#include <gtest/gtest.h>

#include <ostream>

#include "DevTorvixTestRig.h"
#include "link/ConvertError.h"

namespace {

using Frames = std::vector<std::string>;

// Wraps a bare answer body in the module's frame so SetReply can hand the driver any answer.
std::string framed(const std::string& text) { return DeviceEmulator::Framed(kModule, text); }

// Each test gets a fresh module rig; dev and emu are declared after rig because members are
// initialised in declaration order and both refer into it.
class DevTorvixModuleTest : public testing::Test {
protected:
    DevTorvixRig rig{DeviceEmulator::Kind::Module, kModule};
    TDevTorvix& dev = *rig.dev;
    DeviceEmulator& emu = rig.emu;
};

// Values travel as hex: count 3 goes out as "03", index 253 as "FD" (15*16+13), and the numbers
// are stored as 0x1234 and 0xBEEF; each read sends the same command without the "=" part.
TEST_F(DevTorvixModuleTest, NetworkListWriteThenRead) {
    ASSERT_TRUE(dev.WriteNetworkCount("3"));
    ASSERT_TRUE(dev.WriteNetworkNumber(0, "1234"));
    ASSERT_TRUE(dev.WriteNetworkNumber(253, "BEEF"));
    const ModuleState m = emu.Module();
    EXPECT_EQ(m.networkCount, 3);
    EXPECT_EQ(m.networkNumbers[0], 0x1234);
    EXPECT_EQ(m.networkNumbers[253], 0xBEEF);

    int count = -1;
    ASSERT_TRUE(dev.ReadNetworkCount(count));
    EXPECT_EQ(count, 3);
    std::string number;
    ASSERT_TRUE(dev.ReadNetworkNumber(0, number));
    EXPECT_EQ(number, "1234");
    ASSERT_TRUE(dev.ReadNetworkNumber(253, number));
    EXPECT_EQ(number, "BEEF");
    EXPECT_EQ(rig.Frames(), (Frames{"+000Ak=03", "+000AK00=1234", "+000AKFD=BEEF", "+000Ak",
                                    "+000AK00", "+000AKFD"}));

    emu.ClearLog();
    // The conversion fails before any frame is built, so the emulator receives nothing.
    EXPECT_THROW(dev.WriteNetworkCount("three"), EConvertError);
    EXPECT_EQ(emu.ReceivedCount(), 0u);
}

TEST_F(DevTorvixModuleTest, NetworkCountThatIsNoNumberIsNotRead) {
    emu.UpdateModule([](ModuleState& m) { m.networkCount = 5; });
    // The reply override wins over the stored count of 5.
    emu.SetReply("k", framed("five"));
    int count = -1;
    EXPECT_FALSE(dev.ReadNetworkCount(count));
    EXPECT_EQ(count, -1);
    // The largest count two digits carry is still the module's report.
    emu.SetReply("k", framed("FF"));
    EXPECT_TRUE(dev.ReadNetworkCount(count));
    EXPECT_EQ(count, 255);
}

// frames is how many times the query is sent: one on a good answer, three when the answer is
// refused.
struct NumberCase {
    const char* name;
    std::string text;
    bool result;
    std::size_t frames;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class ReadNetworkNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNetworkNumberTest, NeedsFourHexDigits) {
    DevTorvixRig rig(DeviceEmulator::Kind::Module, kModule);
    // The query for index 5 is "K05"; its answer is replaced by the case's text.
    rig.emu.SetReply("K05", framed(GetParam().text));
    std::string number;
    EXPECT_EQ(rig.dev->ReadNetworkNumber(5, number), GetParam().result);
    // number carries the answer text in every case, even when the read fails.
    EXPECT_EQ(number, GetParam().text);
    EXPECT_EQ(rig.emu.ReceivedCount(), GetParam().frames);
}

// Exactly four hex digits are accepted, lower case kept as sent; anything else is refused and
// asked twice more.
INSTANTIATE_TEST_SUITE_P(Answers, ReadNetworkNumberTest,
                         testing::Values(NumberCase{"Four", "00FE", true, 1},
                                         NumberCase{"LowerCase", "abcd", true, 1},
                                         NumberCase{"Three", "0FE", false, 3},
                                         NumberCase{"Five", "000FE", false, 3},
                                         NumberCase{"NonHex", "00FG", false, 3},
                                         NumberCase{"Empty", "", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTorvixModuleTest, NetworkNumberSilentOnceThenGood) {
    emu.UpdateModule([](ModuleState& m) { m.networkNumbers[1] = 0x0C0D; });
    // The first K01 query gets no answer; the second send is answered, so the read succeeds after
    // one retry.
    emu.SetSilentFor("K01", 1);
    std::string number;
    EXPECT_TRUE(dev.ReadNetworkNumber(1, number));
    EXPECT_EQ(number, "0C0D");
    EXPECT_EQ(rig.Frames(), (Frames{"+000AK01", "+000AK01"}));
}

TEST_F(DevTorvixModuleTest, LinkLossCodeWriteThenRead) {
    ASSERT_TRUE(dev.WriteLinkLossCode("1354"));
    EXPECT_EQ(emu.Module().linkLossCode, "1354");
    std::string text;
    ASSERT_TRUE(dev.ReadLinkLossCode(text));
    EXPECT_EQ(text, "1354");
    // The link-loss code goes as text under "AAF" and is read back with the bare command.
    EXPECT_EQ(rig.Frames(), (Frames{"+000AAF=1354", "+000AAF"}));
}

TEST_F(DevTorvixModuleTest, ModuleGeneralSettings) {
    ASSERT_TRUE(dev.WriteSpeed(1));
    ASSERT_TRUE(dev.WriteRestartEvent(true));
    ASSERT_TRUE(dev.WriteMasterKey("1357"));
    const ModuleState m = emu.Module();
    EXPECT_EQ(m.speedItem, 1);
    EXPECT_TRUE(m.restartEvent);
    EXPECT_EQ(m.masterKey, "1357");
    uint8_t speed = 0;
    bool on = false;
    std::string key;
    ASSERT_TRUE(dev.ReadSpeed(speed));
    ASSERT_TRUE(dev.ReadRestartEvent(on));
    ASSERT_TRUE(dev.ReadMasterKey(key));
    EXPECT_EQ(speed, 1);
    EXPECT_TRUE(on);
    EXPECT_EQ(key, "1357");

    // Changing the object number changes every later frame's prefix: after 0x00B0 the speed query
    // goes out as "+00B0b" instead of "+000Ab".
    ASSERT_TRUE(dev.SetObjectNumber(0x00B0));
    EXPECT_EQ(emu.Module().objectNumber, 0x00B0);
    ASSERT_TRUE(dev.ReadSpeed(speed));
    EXPECT_EQ(rig.Frames().back(), "+00B0b");
}

}  // namespace
