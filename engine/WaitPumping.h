#pragma once

#include <cstdint>
#include <functional>

// Waits ms milliseconds while the calling thread's events keep being processed, so the window
// stays responsive; every stepMs milliseconds stepBar is called once to advance a progress bar
// (an empty function steps nothing). On a thread without an event loop it just sleeps in
// 1 ms steps. Time is measured on a monotonic clock, so a change of the wall clock neither
// ends the wait early nor prolongs it.
void WaitPumping(uint32_t ms, const std::function<void()>& stepBar, int32_t stepMs);
