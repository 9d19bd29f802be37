/*
 * Checks the serial-port lister against a fake tty class tree built in a temporary folder.
 * FakeSysfs makes one folder per tty, with an optional "device" symlink and an optional "type"
 * file, and ListComPortsFrom scans that tree and appends device paths under the folder it is
 * given. The expected lists require a device link for every entry, a non-zero type for the ttyS
 * entries, and a numeric order of suffixes. The last test runs the real lister on the machine and
 * only checks the form of what it finds.
 */
#include "link/ListComPorts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A small /sys/class/tty in a temporary folder.
class FakeSysfs {
public:
    // The process id plus a per-process counter keeps folder names apart, both for several
    // fixtures in one run and for test binaries running at the same time.
    FakeSysfs() {
        root_ = fs::temp_directory_path() /
                ("listcomports-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(root_);
    }
    ~FakeSysfs() {
        std::error_code ec;
        // The error_code overload is used so that a failed cleanup cannot throw out of the
        // destructor.
        fs::remove_all(root_, ec);
    }

    // A tty entry; `withDevice` adds the "device" link, `type` (when not empty) the UART type.
    void Add(const std::string& name, bool withDevice, const std::string& type = "") {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        // The link target is never created, so the link dangles; the tests expect these entries to
        // be listed, so the lister must look at the link itself rather than at what it points to.
        if (withDevice) fs::create_directory_symlink(root_ / ".." / ("dev-" + name), dir / "device");
        // The temporary ofstream is closed at the end of the statement, so the file is complete
        // before Add returns.
        if (!type.empty()) std::ofstream(dir / "type") << type << "\n";
    }

    std::string Path() const { return root_.string(); }

private:
    static inline int counter_ = 0;
    fs::path root_;
};

TEST(ListComPortsTest, ListsTtysWithHardwareBehindThem) {
    FakeSysfs sys;
    sys.Add("ttyUSB0", true);
    sys.Add("ttyUSB10", true);
    sys.Add("ttyUSB2", true);
    sys.Add("ttyS0", true, "4");   // a 16550A
    sys.Add("ttyS1", true, "0");   // registered, no UART
    sys.Add("ttyS2", true);        // no type reported
    sys.Add("ttyS3", false, "4");  // no device behind it
    sys.Add("tty0", false);        // virtual console
    sys.Add("ttyACM0", true);
    sys.Add("console", false);

    // The "kept" entry must survive at the front, which shows that ListComPortsFrom appends rather
    // than replaces.
    std::vector<std::string> list = {"kept"};
    ListComPortsFrom(sys.Path(), "/dev", list);
    // ttyUSB2 comes before ttyUSB10, so the suffixes are ordered as numbers, not as text; ttyS1
    // (type "0"), ttyS2 (no type), ttyS3 (no link), tty0 and console are all left out.
    const std::vector<std::string> want = {"kept",          "/dev/ttyACM0",  "/dev/ttyS0",
                                           "/dev/ttyUSB0",  "/dev/ttyUSB2",  "/dev/ttyUSB10"};
    EXPECT_EQ(list, want);
}

TEST(ListComPortsTest, NamesTheDevicesUnderTheGivenFolder) {
    FakeSysfs sys;
    sys.Add("ttyUSB0", true);
    std::vector<std::string> list;
    ListComPortsFrom(sys.Path(), "/tmp/devs", list);
    EXPECT_EQ(list, std::vector<std::string>{"/tmp/devs/ttyUSB0"});
}

TEST(ListComPortsTest, MissingOrEmptySysfsAddsNothing) {
    FakeSysfs empty;
    std::vector<std::string> list;
    ListComPortsFrom(empty.Path(), "/dev", list);
    // A root that does not exist must neither throw nor add anything.
    ListComPortsFrom(empty.Path() + "/absent", "/dev", list);
    EXPECT_TRUE(list.empty());
}

TEST(ListComPortsTest, MachinePortsAreDevicePaths) {
    std::vector<std::string> list;
    ListComPorts(list);
    for (const std::string& port : list) {
        // rfind with position 0 is a starts-with check. A ':' in the name would mean some other
        // naming form had leaked into the list.
        EXPECT_EQ(port.rfind("/dev/tty", 0), 0u) << port;
        EXPECT_EQ(port.find(':'), std::string::npos) << port;
        EXPECT_TRUE(fs::exists(port)) << port;
    }
}

}  // namespace
