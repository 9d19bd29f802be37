#include "link/LineSpeed.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace {

int ioctlRetry(int fd, unsigned long request, termios2* t) {
    int r;
    do {
        r = ioctl(fd, request, t);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

bool SetAnyLineSpeed(int fd, uint32_t baud) {
    termios2 t{};
    if (ioctlRetry(fd, TCGETS2, &t) != 0) return false;
    // Output speed from c_ospeed; a zero input-speed field makes the input follow it.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ospeed = baud;
    t.c_ispeed = baud;
    return ioctlRetry(fd, TCSETS2, &t) == 0;
}

bool ReadLineSpeed(int fd, uint32_t& baud) {
    termios2 t{};
    if (ioctlRetry(fd, TCGETS2, &t) != 0) return false;
    // The kernel keeps c_ospeed in bit/s for standard speed codes as well.
    baud = t.c_ospeed;
    return true;
}
