#pragma once

// Prints the time the Intel HEX viewer takes to show firmware files of 2, 16 and 64 KB, and
// whether 64 KB stays within its goal of under 0.5 s. Creates an offscreen QApplication when
// none exists.
void RunHexViewerBench();
