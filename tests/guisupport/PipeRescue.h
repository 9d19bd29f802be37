#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Should a reader wait in the open of a named pipe, a writer comes after 5 s, and again until
// this ends, so that a test of a program that waits ends; Rescued() then says that a reader
// waited. A program that never waits for a writer has no reader on the pipe when the writer
// comes, however busy the machine is.
class TPipeRescue {
public:
    explicit TPipeRescue(const QString& pipe) : path_(QFile::encodeName(pipe)) {
        thread_ = std::thread([this] {
            for (int i = 0; i < 500 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~TPipeRescue() {
        done_ = true;
        thread_.join();
    }
    bool Rescued() const { return rescued_; }
    TPipeRescue(const TPipeRescue&) = delete;
    TPipeRescue& operator=(const TPipeRescue&) = delete;

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};
