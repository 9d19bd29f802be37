#pragma once

#include <cstdint>

// The connected device's version numbers: 999 until the first connect, then copied from the
// controller by every post-connect layout; a disconnect leaves them as they are.
extern uint16_t FirmwareMajor;
extern uint16_t FirmwareMinor;

// Major 100 with minor 0 or more, or above 100: the RS-485 interface module.
bool ModuleFirmware(int major, int minor);
// V(n): a panel of major version 0 from minor n on, or any panel of major 1..99.
bool FeatureGate(int n, int major, int minor);
// Module firmware from 100.5 on.
bool ModuleFrom1005(int major, int minor);
