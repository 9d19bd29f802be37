/*
 * Lists serial ports by scanning a sysfs tty directory: an entry is kept when it has a device
 * link, and a ttyS entry only when its type file reports a UART. The kept names are sorted by stem
 * and trailing number, then appended as paths under the device directory. ListComPorts runs the
 * same scan over the live /sys/class/tty and /dev.
 */
#include "link/ListComPorts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

bool hasDeviceLink(const fs::path& ttyDir) {
    std::error_code ec;
    // symlink_status checks the link itself without following it; an error while checking also
    // counts as no link, and the entry is skipped.
    return fs::symlink_status(ttyDir / "device", ec).type() != fs::file_type::not_found && !ec;
}

// The 8250 driver registers every ttyS line it has room for; its "type" file tells whether a
// UART answered behind it (0 = none).
bool uartPresent(const fs::path& ttyDir) {
    std::ifstream in(ttyDir / "type");
    long type = 0;
    return (in >> type) && type != 0;
}

// "ttyUSB10" sorts after "ttyUSB2": the name's stem first, then its trailing number.
std::tuple<std::string, unsigned long, std::string> nameOrder(const std::string& name) {
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    const std::string tail = name.substr(digits);
    // A tail longer than nine digits is taken as 0, so stoul never overflows; "ttyUSB10" gives
    // ("ttyUSB", 10, "ttyUSB10"), and the full name breaks ties.
    unsigned long number = tail.empty() || tail.size() > 9 ? 0 : std::stoul(tail);
    return {name.substr(0, digits), number, name};
}

}  // namespace

void ListComPortsFrom(const std::string& sysClassTty, const std::string& devDir,
                      std::vector<std::string>& list) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path ttyDir = it->path();
        const std::string name = ttyDir.filename().string();
        if (!hasDeviceLink(ttyDir)) continue;
        // The ttyS test compares the stem only, so "ttyS0" and "ttyS12" are checked and "ttySAC0"
        // is not.
        if (std::get<0>(nameOrder(name)) == "ttyS" && !uartPresent(ttyDir)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return nameOrder(a) < nameOrder(b); });
    for (const std::string& name : names) list.push_back(devDir + "/" + name);
}

void ListComPorts(std::vector<std::string>& list) {
    ListComPortsFrom("/sys/class/tty", "/dev", list);
}
