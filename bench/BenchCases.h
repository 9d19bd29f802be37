#pragma once

// The benchmark program's cases besides the port-worker transactions; each prints its figures
// next to its goal.

// Loads and saves a generated current.ini of 1.5 M keys.
void RunIniFileCase();

// The program's own CPU time over 10 s idle, connected to the panel emulator, with the general
// page and with the loop-threshold page shown.
void RunIdleCase();

// Read-all then write-all through the window against a device answering every request late:
// for link type 1, 2, 3 (0: each) and a lateness in ms (negative: 0, 600, 1200 and 2000). A
// slow device takes no frame while it prepares an answer, so its lateness adds up.
void RunLateAnswerCase(int linkType, int lateMs, bool slowDevice);
