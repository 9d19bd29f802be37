#pragma once

#include <chrono>
#include <string>

// A pseudo-terminal in raw mode: the slave path is what the serial component opens, the
// master end is the far side of the line (a device emulator or a test peer).
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Writes all bytes to the master end.
    void WriteMaster(const std::string& bytes);
    // Reads from the master end until `done(received)` holds or the deadline passes; returns
    // what arrived.
    template <typename Pred>
    std::string ReadMasterUntil(Pred done, std::chrono::milliseconds timeout);
    // Reads whatever arrives within `timeout` and stops at the first CR.
    std::string ReadMasterLine(std::chrono::milliseconds timeout);
    // Closes the master end: the line "disappears" for whoever holds the slave.
    void CloseMaster();

private:
    bool readSome(std::string& into, int waitMs);

    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the slave side alive until the component opens it
    std::string slavePath_;
};

template <typename Pred>
std::string PtyPair::ReadMasterUntil(Pred done, std::chrono::milliseconds timeout) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        readSome(got, static_cast<int>(left));
    }
    return got;
}
