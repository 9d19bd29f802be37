/*
 * Builds an error whose message adds the errno value and its strerror text, and keeps the errno in
 * SystemErrno.
 */
#include "link/DeviceError.h"

#include <cstring>

EDeviceError EDeviceError::WithSystemError(const std::string& msg, int errorCode, int sysErrno) {
    EDeviceError error(msg + " (system error " + std::to_string(sysErrno) + ": " + std::strerror(sysErrno) + ")",
                       errorCode);
    error.SystemErrno = sysErrno;
    return error;
}
