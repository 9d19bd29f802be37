#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

// Reads a file that the program did not write itself in this run: whole, or not at all.
//
// Only a regular file is read; a named pipe, a device, a socket or a folder is refused without
// being opened for reading, so nothing ever waits for a writer or reads without end. The file is
// opened without blocking and checked once more after opening (the name may have been given to
// something else meanwhile). It may hold at most the limit its kind of file is given; a larger
// one is refused, also one that grows past the limit while it is read. Every refusal carries its
// reason in Russian, for the log pane or a message box.
class TWholeFile {
public:
    enum class TState {
        Read,     // Bytes() holds the whole file
        Missing,  // there is no file of that name (a link to no file counts as none)
        Refused,  // there is one, and it was not read: Why() says why
    };

    // `onRead`, when given, runs with the file's descriptor once the file has been read whole,
    // before it is closed: what is done to the file then (its mode set, say) is done to the very
    // file that was read, whatever its name has been given to meanwhile.
    TWholeFile(const QString& fileName, qint64 maxSize, const std::function<void(int fd)>& onRead = {});

    TState State() const { return state_; }
    bool IsRead() const { return state_ == TState::Read; }
    bool IsMissing() const { return state_ == TState::Missing; }
    // The file's bytes; empty unless it was read.
    const QByteArray& Bytes() const { return bytes_; }
    // Hands the bytes over (to wipe them after use, say); Bytes() is empty afterwards.
    QByteArray TakeBytes() { return std::exchange(bytes_, {}); }
    // Why the file was not read ("файл не найден" for a missing one); empty when it was.
    const QString& Why() const { return why_; }

    // A size as the reasons give it: "16 МБ", "64 КБ", "32 Б".
    static QString SizeText(qint64 bytes);

private:
    void refuse(const QString& why);

    TState state_ = TState::Refused;
    QByteArray bytes_;
    QString why_;
};
