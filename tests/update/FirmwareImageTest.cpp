// Firmware images: lines, version line, and what the images add to the main window's title.
#include "update/FirmwareImage.h"

#include "guisupport/MainWindowRig.h"
#include "ui/FormMain.h"
#include "update/FormUpdateIns.h"
#include "update/UpdateWindows.h"

#include <gtest/gtest.h>

namespace {

const QString Title = QStringLiteral("Программа настройки RS485 и Torvix v 2.0.045");

struct VersionCase {
    const char* name;
    QString line;
    int major;
    int minor;
};

class VersionLineTest : public ::testing::TestWithParam<VersionCase> {};

// The image is built from the version line and an end-of-file record. It counts as versioned only
// when both numbers were read, so one -1 is enough to make it unknown.
TEST_P(VersionLineTest, ReadsMajorAndMinor) {
    const TFirmwareImage image(QStringList{GetParam().line, QStringLiteral(":00000001FF")});
    EXPECT_EQ(image.Major(), GetParam().major);
    EXPECT_EQ(image.Minor(), GetParam().minor);
    EXPECT_EQ(image.VersionKnown(), GetParam().major >= 0 && GetParam().minor >= 0);
}

// These cases read the major number from the digits between the line's last two dots and the minor
// number from the digits after the last dot. For example, "1.2.3.4.5" gives 4 and 5. A letter, a
// blank or a missing dot gives -1 for the affected number.
INSTANTIATE_TEST_SUITE_P(
    FirmwareImage, VersionLineTest,
    ::testing::Values(VersionCase{"ThreeDigitNumbers", "TVX v.000.045", 0, 45},
                      VersionCase{"FirstFourCharactersSkipped", "1.2.3.4.5", 4, 5},
                      VersionCase{"ShortNumbers", "Ver 2.1.7", 1, 7},
                      VersionCase{"MajorNotANumber", "TVX v.0x1.045", -1, 45},
                      VersionCase{"MinorNotANumber", "TVX v.001.4b", 1, -1},
                      VersionCase{"BlankInNumber", "TVX v. 1.045", -1, 45},
                      VersionCase{"NoSecondDot", "TVX v.045", -1, -1},
                      VersionCase{"EmptyLine", "", -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareImage, LinesEndWithCrLfCrOrLf) {
    // The "\n\n" gives an empty line, and the byte E9 comes back as U+00E9. An empty byte string
    // and a resource path with nothing behind it both give an empty image.
    const TFirmwareImage image = TFirmwareImage::FromBytes("TVX v.000.045\r\n:AA\r:BB\n\n:CC\xE9\r\n");
    EXPECT_EQ(image.Lines(), (QStringList{"TVX v.000.045", ":AA", ":BB", "", QStringLiteral(":CC\u00E9")}));
    EXPECT_EQ(image.Minor(), 45);
    EXPECT_TRUE(TFirmwareImage::FromBytes("").IsEmpty());
    EXPECT_TRUE(TFirmwareImage::FromResource(QStringLiteral(":/firmware/absent.txt")).IsEmpty());
}

struct TitleCase {
    const char* name;
    QStringList panel;
    QStringList module;
    QString title;
    bool offers;  // the firmware check is to run
    // In order: the panel image's major and minor, then the module image's major and minor, with
    // -1 wherever the number is unreadable or the image is absent.
    int versions[4];
};

class ImageTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ImageTitleTest, ExtendsTheMainWindowTitle) {
    const TitleCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    rig.SetFirmwareImages(TFirmwareImage(c.panel), TFirmwareImage(c.module));
    EXPECT_EQ(rig.Window().windowTitle(), c.title);
    TformUpdateIns& dialog = rig.UpdateWindows().formUpdateIns();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.ImageVersion[i], c.versions[i]) << i;
    int major = 0;
    int minor = 0;
    // The return value says whether the panel firmware check runs. When it does, the major and
    // minor passed back are the panel image's numbers, even if they are -1.
    EXPECT_EQ(rig.Window().PanelImageVersion(major, minor), c.offers);
    if (c.offers) {
        EXPECT_EQ(major, c.versions[0]);
        EXPECT_EQ(minor, c.versions[1]);
    }
}

// A readable module line goes in parentheses after "RS485", and a readable panel line goes at the
// end. An unreadable module major leaves the title as it was but still keeps its minor. An
// unreadable panel line adds nothing to the title, yet the check still runs with -1 and -1.
INSTANTIATE_TEST_SUITE_P(
    FirmwareImage, ImageTitleTest,
    ::testing::Values(
        TitleCase{"NoImages", {}, {}, Title, false, {-1, -1, -1, -1}},
        TitleCase{"ModuleImageInTheMiddle", {}, {"RSM v.100.007"},
                  QStringLiteral("Программа настройки RS485 (RSM v.100.007) и Torvix v 2.0.045"), false, {-1, -1, 100, 7}},
        TitleCase{"PanelImageAtTheEnd", {"TVX v.000.045"}, {},
                  Title + QStringLiteral(" (TVX v.000.045)"), true, {0, 45, -1, -1}},
        TitleCase{"BothImages", {"TVX v.000.045"}, {"RSM v.100.007"},
                  QStringLiteral("Программа настройки RS485 (RSM v.100.007) и Torvix v 2.0.045 (TVX v.000.045)"), true,
                  {0, 45, 100, 7}},
        TitleCase{"ModuleMajorUnreadable", {"TVX v.000.045"}, {"RSM v.1x0.007"},
                  Title + QStringLiteral(" (TVX v.000.045)"), true, {0, 45, -1, 7}},
        TitleCase{"PanelVersionUnreadableStillChecks", {"TVX v.045"}, {}, Title, true, {-1, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareImage, ThisBuildEmbedsNoImage) {
    // With no images set on the rig, the title is the bare one and the dialog holds two empty
    // images.
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    EXPECT_EQ(rig.Window().windowTitle(), Title);
    int major = 0;
    int minor = 0;
    EXPECT_FALSE(rig.Window().PanelImageVersion(major, minor));
    EXPECT_TRUE(rig.UpdateWindows().formUpdateIns().PanelImage().IsEmpty());
    EXPECT_TRUE(rig.UpdateWindows().formUpdateIns().ModuleImage().IsEmpty());
}

}  // namespace
