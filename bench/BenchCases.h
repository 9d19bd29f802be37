#pragma once

// The benchmark program's cases besides the port-worker transactions; each prints its figures
// next to its goal.

// Loads and saves a generated current.ini of 1.5 M keys.
void RunIniFileCase();

// The program's own CPU time over 10 s idle, connected to the panel emulator, with the general
// page and with the loop-threshold page shown.
void RunIdleCase();

// How a device answers late: every answer the same time after its frame (Late); taking no frame
// while it prepares an answer, so that its lateness adds up (Slow); healthy for the connect and
// then like Slow (Queue); like Late, in the form address, ':', text, "OK" without the frame mark
// (Bare).
enum class LateKind { Late, Slow, Queue, Bare };

// Read-all then write-all through the window against a device answering every request late:
// for link type 1, 2, 3 (0: each) and a lateness in ms (negative: the kind's own set: 0, 600,
// 1200 and 2000 ms; for Queue 1250, 1300 and 1400 ms; for Bare 600 ms).
void RunLateAnswerCase(int linkType, int lateMs, LateKind lateKind);

// Read-all then write-all through the window for panels of each firmware generation and the
// module, healthy and with refused values; the device must keep every setting.
void RunRoundTripCase();

// A connect again right after a disconnect with answers still owed to the old connection (a
// read cut short on a device that became slow), for link types 2 and 3, against a healthy
// device for comparison.
void RunReconnectCase();
