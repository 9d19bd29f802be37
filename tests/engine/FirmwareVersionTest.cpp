/*
 * Checks that the firmware-version globals start at 999 before any connect, then runs three
 * version predicates over a table of major/minor pairs. Each GateCase row gives one version and
 * the result expected from each predicate, and GateTest runs every row as its own parameterised
 * case.
 */
#include "engine/FirmwareVersion.h"

#include <gtest/gtest.h>

namespace {

// Read before any test runs: the globals are constant-initialised.
const uint16_t kStartMajor = FirmwareMajor;
const uint16_t kStartMinor = FirmwareMinor;

TEST(FirmwareVersionTest, UnknownUntilTheFirstConnect) {
    EXPECT_EQ(kStartMajor, 999);
    EXPECT_EQ(kStartMinor, 999);
}

struct GateCase {
    int Major;
    int Minor;
    bool Module;
    bool From1005;
    bool V21;  // FeatureGate(21)
    bool V38;  // FeatureGate(38)
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, Predicates) {
    const GateCase& c = GetParam();
    EXPECT_EQ(ModuleFirmware(c.Major, c.Minor), c.Module);
    EXPECT_EQ(ModuleFrom1005(c.Major, c.Minor), c.From1005);
    // Per the table, FeatureGate(n) holds for major 0 from minor n on (0.20 fails and 0.21 passes
    // for 21), and for any major from 1 to 99.
    EXPECT_EQ(FeatureGate(21, c.Major, c.Minor), c.V21);
    EXPECT_EQ(FeatureGate(38, c.Major, c.Minor), c.V38);
}

// Rows sit on each side of every boundary: minors 20/21 and 37/38 for the gates, 100.4/100.5 for
// ModuleFrom1005, and negative numbers, which no predicate accepts.
INSTANTIATE_TEST_SUITE_P(Versions, GateTest,
                         ::testing::Values(
                             //       major minor module 100.5  V21    V38
                             GateCase{0, 0, false, false, false, false},
                             GateCase{0, 20, false, false, false, false},
                             GateCase{0, 21, false, false, true, false},
                             GateCase{0, 37, false, false, true, false},
                             GateCase{0, 38, false, false, true, true},
                             GateCase{1, 0, false, false, true, true},
                             GateCase{99, 999, false, false, true, true},
                             GateCase{100, -1, false, false, false, false},
                             GateCase{100, 0, true, false, false, false},
                             GateCase{100, 4, true, false, false, false},
                             GateCase{100, 5, true, true, false, false},
                             GateCase{101, 0, true, true, false, false},
                             GateCase{-1, 50, false, false, false, false}));

}  // namespace
