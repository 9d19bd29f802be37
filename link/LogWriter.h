#pragma once

#include <string>

// Sink for log lines (serial traffic): the bytes as they went down the line, Windows-1251 text.
// Implementations must be safe to call from any thread.
class TLogWriter {
public:
    virtual ~TLogWriter() = default;
    virtual void Write(const std::string& text) = 0;
};
