/*
 * Wraps a raw-mode pseudo-terminal whose master end plays the far side of a serial line. The
 * constructor opens both ends and makes the master non-blocking, so reads and writes wait only
 * inside poll; WriteMaster loops until every byte is out, and readSome serves ReadMasterLine and
 * the ReadMasterUntil template with the time left to their deadline.
 */
#include "support/PtyPair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    char name[256] = {};
    termios raw{};
    // Raw mode: no echo and no line editing, so bytes pass unchanged both ways.
    cfmakeraw(&raw);
    if (openpty(&master_, &slaveKeep_, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    // The slave descriptor stays open on our side too: closing the last one before the
    // component opens the path would hang up the line.
}

PtyPair::~PtyPair() {
    if (master_ >= 0) close(master_);
    if (slaveKeep_ >= 0) close(slaveKeep_);
}

void PtyPair::WriteMaster(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            throw std::runtime_error("write to pty master failed");
        }
    }
}

bool PtyPair::readSome(std::string& into, int waitMs) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, waitMs);
    // A timeout, a poll error or a hang-up without data appends nothing and returns false.
    if (r <= 0 || !(p.revents & POLLIN)) return false;
    char buf[512];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<size_t>(n));
    return true;
}

std::string PtyPair::ReadMasterLine(std::chrono::milliseconds timeout) {
    // Stops once a CR is anywhere in the text, so bytes after it from the same read are returned
    // too.
    return ReadMasterUntil([](const std::string& s) { return s.find('\r') != std::string::npos; }, timeout);
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) {
        close(master_);
        // Marked closed so the destructor and a second call do not close it again.
        master_ = -1;
    }
}
