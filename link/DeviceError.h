#pragma once

#include <stdexcept>
#include <string>

// The serial layer's exception: an English message and a numeric error code.
class EDeviceError : public std::runtime_error {
public:
    EDeviceError(const std::string& msg, int errorCode)
        : std::runtime_error(msg), ErrorCode(errorCode) {}

    // Builds the message "<msg> (system error <errno>: <strerror>)" from the given errno value.
    static EDeviceError WithSystemError(const std::string& msg, int errorCode, int sysErrno);

    int ErrorCode;
    // The platform's error number behind the failure (errno), 0 when none is known.
    int SystemErrno = 0;
};
