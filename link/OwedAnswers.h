#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "link/AnswerCounter.h"

// What a port's line still owes when its worker lets it go: the answers owed to requests that
// went out, and what the rules that take them as lost go by. A worker that opens the same port
// next starts from it (TComPortWorker::TakeOver), so that none of those answers is taken by its
// own requests.
struct TOwedAnswers {
    std::string devicePath;  // the port the requests went out on; empty: nothing owed
    int count = 0;
    TAnswerCounter counter;  // holds the bytes of an answer begun
    int lastTimeoutMs = 0;
    uint32_t lastRequestAt = 0;  // MsClock
    uint32_t lastAnswerAt = 0;   // MsClock
    bool hideKey = false;        // the last request carried the master key
    // When the answers are taken as lost unless more of the line's bytes come (steady clock,
    // so that an old hand-over never looks new).
    std::chrono::steady_clock::time_point lostBy;
};
