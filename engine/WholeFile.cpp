#include "engine/WholeFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a file of that mode (from stat) is not read: it is no regular file.
QString notARegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("под этим именем папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("под этим именем именованный канал, а не файл");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("под этим именем устройство, а не файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("под этим именем сокет, а не файл");
    return QStringLiteral("под этим именем не обычный файл");
}

QString openFailure(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("файл не удалось открыть для чтения: нет права на чтение");
    return QStringLiteral("файл не удалось открыть для чтения");
}

}  // namespace

TWholeFile::TWholeFile(const QString& fileName, qint64 maxSize, const std::function<void(int fd)>& onRead)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            state_ = TState::Missing;
            why_ = QStringLiteral("файл не найден");
        } else {
            refuse(openFailure(errno));
        }
        return;
    }
    const QString tooLarge = QStringLiteral("файл больше %1, а больше файл этого рода не бывает").arg(SizeText(maxSize));
    if (!S_ISREG(st.st_mode)) {
        refuse(notARegularFile(st.st_mode));
        return;
    }
    if (st.st_size > maxSize) {
        refuse(tooLarge);
        return;
    }
    // Without waiting even if the name was given to a pipe since the check above; what was
    // opened is checked once more.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refuse(openFailure(errno));
        return;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse(notARegularFile(st.st_mode));
        return;
    }

    // Room for the size the file has and one byte more, which shows a file grown past it; a file
    // that gives more than its size (one of /proc) gets more room, up to one byte past the limit.
    QByteArray bytes(std::min<qint64>(st.st_size, maxSize) + 1, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxSize)
                break;
            bytes.resize(std::min<qint64>(bytes.size() * 2, maxSize + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            refuse(QStringLiteral("ошибка чтения файла"));
            return;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxSize) {
        refuse(tooLarge);
        return;
    }
    bytes.truncate(done);
    bytes_ = std::move(bytes);
    state_ = TState::Read;
    if (onRead)
        onRead(fd);
}

void TWholeFile::refuse(const QString& why)
{
    state_ = TState::Refused;
    bytes_.clear();
    why_ = why;
}

QString TWholeFile::SizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    if (bytes >= KiB * KiB && bytes % (KiB * KiB) == 0)
        return QStringLiteral("%1 МБ").arg(bytes / (KiB * KiB));
    if (bytes >= KiB && bytes % KiB == 0)
        return QStringLiteral("%1 КБ").arg(bytes / KiB);
    return QStringLiteral("%1 Б").arg(bytes);
}
