#pragma once

#include <cstdint>

// Milliseconds from an arbitrary origin on the monotonic clock, kept in 32 bits.
uint32_t MsClock();

// Milliseconds from `start` to `now`, correct across a wrap of the 32-bit value.
inline uint32_t MsElapsed(uint32_t start, uint32_t now) { return now - start; }
