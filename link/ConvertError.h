#pragma once

#include <stdexcept>
#include <string>

// Raised when a device field or a page text does not convert to a number.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& msg) : std::runtime_error(msg) {}
};
