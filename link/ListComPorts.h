#pragma once

#include <string>
#include <vector>

// Appends to `list` the device paths of the machine's serial ports that have real hardware
// behind them (USB adapters, ACM devices, UARTs the driver reports), in name order.
void ListComPorts(std::vector<std::string>& list);

// The same, reading from a sysfs tree rooted at `sysClassTty` (for tests) and naming the
// devices under `devDir`.
void ListComPortsFrom(const std::string& sysClassTty, const std::string& devDir,
                      std::vector<std::string>& list);
