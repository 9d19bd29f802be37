#pragma once

// The benchmark program's cases besides the port-worker transactions; each prints its figures
// next to its goal.

// Loads and saves a generated current.ini of 1.5 M keys.
void RunIniFileCase();
