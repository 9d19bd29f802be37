#include "link/DeviceError.h"

#include <cstring>

EDeviceError EDeviceError::WithSystemError(const std::string& msg, int errorCode, int sysErrno) {
    return EDeviceError(msg + " (system error " + std::to_string(sysErrno) + ": " +
                            std::strerror(sysErrno) + ")",
                        errorCode);
}
