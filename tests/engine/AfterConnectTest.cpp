/*
 * Checks, for each firmware version and connection state, what TController::AfterConnect does to
 * the host's pages. Each case sets Major, Minor and Connected on the controller and sets every
 * version-dependent control to the opposite of its expected visibility. It then checks the
 * published firmware numbers, each control group's visibility, one radio button's caption, and the
 * enabled state of the connect and disconnect commands and history buttons. Last, it checks the
 * page-tree rebuild and the sequence of host calls, and that nothing went through the host's
 * queue.
 */
#include "StandInHost.h"

#include "engine/Controller.h"
#include "engine/FirmwareVersion.h"

#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

namespace {

// Groups of controls that the layout shows or hides together: page, control names.
struct ControlGroup {
    const char* Page;
    QStringList Names;
};

// Each group is a page name plus the controls on it that one case flag governs together; a control
// listed twice would be checked twice against possibly different flags.
const ControlGroup kV15{"formPartitions", {"etSyr", "lbSyr"}};
const ControlGroup kV21{"formPartitions", {"meCA", "lbCA", "lbWithoutLimit", "cbWithoutLimit"}};
const ControlGroup kV27{"formACPs",
                        {"etNomZone11", "etNomZone21", "etNomZone31", "etNomZone12", "etNomZone22", "etNomZone32",
                         "etNomZone13", "etNomZone23", "etNomZone33"}};
const ControlGroup kV33{"formCommon", {"RzGroupBox5", "RzGroupBox6"}};
const ControlGroup kV38Common{"formCommon", {"rgSyr"}};
const ControlGroup kV38Partitions{"formPartitions", {"lbSyr1", "cbSyr1"}};
const ControlGroup kV39{"formCommon", {"RzGroupBox7"}};
const ControlGroup kMasterKey{"formCommon", {"lbMasterKey", "meMasterKey"}};
const ControlGroup kOutputs{"formCommon", {"RzGroupBox2"}};
const ControlGroup kLampTest{"formCommon", {"btLamptest"}};
const ControlGroup kLinkLoss{"formKbds", {"lbACIDcode", "cbACIDcode"}};
const ControlGroup kModuleNote{"formCommon", {"Label4"}};
const ControlGroup kPanelNote{"formCommon", {"Label1"}};

const QStringList kCommands{"mnuDisconnect", "tbtnDisconnect", "tbtnRead",    "tbtnReadAll",   "tbtnWrite",
                            "tbtnWriteAll",  "N1",             "N2",          "tbtnDefault",   "tbtnDefaultAll"};

// The two captions AfterConnect can put on rbAlarmBtnOn4; in the table only the 0.38 case expects
// k3s, so both 0.14 and 0.39 must give k4s.
const QString k3s = QStringLiteral("Непрерывно держать 3 секунды");
const QString k4s = QStringLiteral("Непрерывно держать 4 секунды");

// One row per version scenario: the flags give the expected visibility of each group, TreeNodes
// the expected top-level count (3 for the module tree, 5 for the panel tree), Caption the expected
// button text.
struct LayoutCase {
    const char* Name;
    int Major;
    int Minor;
    bool Connected;
    bool V15, V21, V27, V33, V38, V39;
    bool MasterKey, Outputs, LampTest, LinkLoss, PanelNote;
    int TreeNodes;
    QString Caption;
};
// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }

// Maps each group to the flag that governs it; two flags drive two groups each: V38 covers both
// kV38 groups and LinkLoss covers kLinkLoss and kModuleNote, so those pairs always move together.
std::vector<std::pair<ControlGroup, bool>> Expected(const LayoutCase& c) {
    return {{kV15, c.V15},           {kV21, c.V21},
            {kV27, c.V27},           {kV33, c.V33},
            {kV38Common, c.V38},     {kV38Partitions, c.V38},
            {kV39, c.V39},           {kMasterKey, c.MasterKey},
            {kOutputs, c.Outputs},   {kLampTest, c.LampTest},
            {kLinkLoss, c.LinkLoss}, {kModuleNote, c.LinkLoss},
            {kPanelNote, c.PanelNote}};
}

class AfterConnectTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AfterConnectTest, LaysOutThePagesByVersion) {
    const LayoutCase& tc = GetParam();
    StandInHost host;
    TController controller(nullptr, 1, &host);
    controller.Major = tc.Major;
    controller.Minor = tc.Minor;
    controller.Connected = tc.Connected;
    // Every control starts in the state opposite to the expected one, so each must be set.
    for (const auto& [group, visible] : Expected(tc))
        for (const QString& name : group.Names) host.Control(group.Page, name)->setProperty("visible", !visible);
    // Another kind's tree, and another page shown, so the rebuild and the selection are seen.
    host.SetPageTree(tc.TreeNodes == 5);
    // A page other than formCommon is shown and another is current, so the switch AfterConnect
    // makes to formCommon is visible in both checks below.
    host.SetShownPage("formACPs");
    controller.SetCurrentPage(host.Page("formCodes"));

    controller.AfterConnect();

    // AfterConnect copies the controller's numbers into the globals FirmwareMajor and
    // FirmwareMinor.
    EXPECT_EQ(FirmwareMajor, tc.Major);
    EXPECT_EQ(FirmwareMinor, tc.Minor);
    for (const auto& [group, visible] : Expected(tc))
        for (const QString& name : group.Names)
            EXPECT_EQ(!qobject_cast<QWidget*>(host.Control(group.Page, name))->isHidden(), visible)
                << group.Page << "." << name.toStdString();
    EXPECT_EQ(host.Control("formCommon", "rbAlarmBtnOn4")->property("text").toString(), tc.Caption);

    for (const QString& name : kCommands)
        EXPECT_EQ(host.WindowControl(name)->property("enabled").toBool(), tc.Connected) << name.toStdString();
    // The connect commands take the inverse of Connected, so exactly one of connect and disconnect
    // is usable.
    EXPECT_EQ(host.WindowControl("tbtnConnect")->property("enabled").toBool(), !tc.Connected);
    EXPECT_EQ(host.WindowControl("mnuConnect")->property("enabled").toBool(), !tc.Connected);
    for (const char* name : {"btnBackward", "Button2", "btnClear"})
        EXPECT_EQ(host.Control("FormHistory", name)->property("enabled").toBool(), tc.Connected) << name;
    EXPECT_EQ(host.Control("formCommon", "btLamptest")->property("enabled").toBool(), tc.Connected);

    // The tree is rebuilt, the network-number and history pages hidden, the general page shown.
    EXPECT_EQ(host.Tree()->topLevelItemCount(), tc.TreeNodes);
    EXPECT_EQ(host.Tree()->currentItem(), host.Tree()->topLevelItem(0));
    EXPECT_EQ(host.ShownPage(), host.Page("formCommon"));
    EXPECT_EQ(controller.CurrentPage.load(), host.Page("formCommon"));
    // The expected tree call is chosen from the count: 3 nodes means the module tree, anything
    // else the panel tree.
    const QString tree = tc.TreeNodes == 3 ? "SetPageTree(module)" : "SetPageTree(panel)";
    // mid(1) drops the first recorded host call; the remaining calls must be exactly these four,
    // in this order.
    EXPECT_EQ(host.Calls().mid(1), (QStringList{tree, "HidePage(formKbds)", "HidePage(FormHistory)", "SelectFirstTreeNode"}));
    EXPECT_TRUE(qobject_cast<QWidget*>(host.Page("formKbds"))->isHidden());
    EXPECT_TRUE(qobject_cast<QWidget*>(host.Page("FormHistory"))->isHidden());
    // The layout changes the controls directly, nothing goes through the queue.
    EXPECT_TRUE(host.Drain().empty());
}

// Reading the rows: panel 0.14 gets none of the V groups, 0.38 adds V15 to V38, and 0.39 adds V39.
// Modules show the master key but no outputs or lamp test; 100.005 differs from 100.004 only by
// showing the link-loss pair and hiding Label1. The BootLoader row is disconnected, so every
// command expectation flips. The name generator makes each row's Name its test name.
INSTANTIATE_TEST_SUITE_P(
    Versions, AfterConnectTest,
    ::testing::Values(
        //          name          maj  min  conn   V15    V21    V27    V33    V38    V39    key    outp   lamp   loss   Label1 tree caption
        LayoutCase{"Panel0_14", 0, 14, true, false, false, false, false, false, false, false, true, true, false, true, 5, k4s},
        LayoutCase{"Panel0_38", 0, 38, true, true, true, true, true, true, false, true, true, true, false, true, 5, k3s},
        LayoutCase{"Panel0_39", 0, 39, true, true, true, true, true, true, true, true, true, true, false, true, 5, k4s},
        LayoutCase{"Panel1_000", 1, 0, true, true, true, true, true, true, true, true, true, true, false, true, 5, k4s},
        LayoutCase{"Module100_004", 100, 4, true, false, false, false, false, false, false, true, false, false, false, true, 3, k4s},
        LayoutCase{"Module100_005", 100, 5, true, false, false, false, false, false, false, true, false, false, true, false, 3, k4s},
        LayoutCase{"BootLoader", 0, 0, false, false, false, false, false, false, false, false, true, true, false, true, 5, k4s}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

}  // namespace
