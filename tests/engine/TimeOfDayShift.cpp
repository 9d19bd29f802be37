#include "TimeOfDayShift.h"

#include <atomic>
#include <cstdint>

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<int64_t> shiftSeconds{0};

bool IsTimeOfDay(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

}  // namespace

void ShiftTimeOfDay(std::chrono::seconds by) { shiftSeconds += by.count(); }

// These definitions take the place of the C library's for the whole test program (Qt's
// library included); they ask the kernel directly.
extern "C" int clock_gettime(clockid_t clock, struct timespec* tp) noexcept {
    const long result = syscall(SYS_clock_gettime, clock, tp);
    if (result == 0 && IsTimeOfDay(clock)) tp->tv_sec += static_cast<time_t>(shiftSeconds.load());
    return static_cast<int>(result);
}

extern "C" int gettimeofday(struct timeval* tv, void* tz) noexcept {
    (void)tz;  // the zone argument is obsolete and unused
    struct timespec now {};
    const int result = clock_gettime(CLOCK_REALTIME, &now);
    if (result == 0) {
        tv->tv_sec = now.tv_sec;
        tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    }
    return result;
}
