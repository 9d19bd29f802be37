/*
 * Keeps the connected device's version numbers and tests that classify them by firmware kind.
 */
#include "engine/FirmwareVersion.h"

uint16_t FirmwareMajor = 999;
uint16_t FirmwareMinor = 999;

bool ModuleFirmware(int major, int minor) { return (major == 100 && minor >= 0) || major > 100; }

// Any major of 100 or above fails, so module firmware passes no gate.
bool FeatureGate(int n, int major, int minor) { return (major == 0 && minor >= n) || (major >= 1 && major <= 99); }

bool ModuleFrom1005(int major, int minor) { return (major == 100 && minor >= 5) || major > 100; }
