#include "link/AnswerCounter.h"

#include <algorithm>

#include "link/Hex.h"

void TAnswerCounter::Reset(const std::string& terminator) {
    term_ = UpperAscii(AnswerTerminator(terminator));
    pending_.clear();
}

int TAnswerCounter::Hear(const std::string& bytes) {
    // Only the end of a line that babbles for long can still complete an answer.
    constexpr size_t kKeep = 4096;
    pending_ += bytes;
    if (pending_.size() > 4 * kKeep) pending_.erase(0, pending_.size() - kKeep);
    int count = 0;
    for (;;) {
        const size_t term = UpperAscii(pending_).find(term_);
        // The first refusal word, exact upper case as the device sends it.
        size_t refusal = std::string::npos;
        for (const char* word : {"ERR", "IGN"}) refusal = std::min(refusal, pending_.find(word));
        size_t end = std::string::npos;
        if (refusal != std::string::npos && refusal < term) {
            const size_t lineEnd = pending_.find_first_of("\r\n", refusal + 3);
            if (lineEnd != std::string::npos && lineEnd < term) end = lineEnd + 1;
        }
        if (end == std::string::npos && term != std::string::npos) end = term + term_.size();
        if (end == std::string::npos) return count;
        pending_.erase(0, end);
        ++count;
    }
}
