#pragma once

#include <string>

// Counts the complete answers in the bytes a line delivers, piece by piece. An answer is
// complete once it holds the terminator (any letter case), whatever comes before it: a frame
// mark and address, an address and ':', or the text alone. A refusal ("ERR", "IGN") that a
// line end follows before any terminator is complete too; one that the terminator follows on
// the same line ("ERR OK") is one answer.
class TAnswerCounter {
public:
    // Starts counting afresh for answers that end in `terminator`.
    void Reset(const std::string& terminator);
    // Adds bytes; returns how many answers they completed.
    int Hear(const std::string& bytes);

private:
    std::string term_ = "OK";  // in upper case
    std::string pending_;      // as received, after the last complete answer
};

// The terminator an answer ends in: the given one, or a CR when none is given.
inline std::string AnswerTerminator(const std::string& terminator) {
    return terminator.empty() ? std::string("\r") : terminator;
}
