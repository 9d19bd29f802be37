#pragma once

#include <chrono>

// Sets the time of day of this test program back or forward, as an NTP correction or a user
// does, while the monotonic clock runs on: the program's reads of the time of day
// (clock_gettime with CLOCK_REALTIME and gettimeofday, which Qt's QDateTime uses) answer the
// real time plus the shift. Nothing outside this test program is touched.
void ShiftTimeOfDay(std::chrono::seconds by);
