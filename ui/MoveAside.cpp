/*
 * Renames a file to the first free name made from a suffix and a counter. Each name is tried with
 * a rename that never replaces. The system error of a failed try becomes a reason in Russian.
 */
#include "ui/MoveAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Renames without replacing a file that has the new name: false with errno EEXIST then.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean this file system or kernel lacks the no-replace rename, so a link is
    // tried instead. Any other error, EEXIST included, goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a second link, then the old name goes.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

QString reason(int error, const QString& folder)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("нет права записи в папку %1").arg(folder);
    case EROFS: return QStringLiteral("папка %1 только для чтения").arg(folder);
    case ENOSPC: return QStringLiteral("на диске нет места");
    default: return QStringLiteral("ошибка файловой системы (код %1)").arg(error);
    }
}

}  // namespace

std::optional<QString> MoveAside(const QString& fileName, const QString& suffix, QString& why)
{
    const QByteArray from = QFile::encodeName(fileName);
    // The names tried are fileName plus suffix, then suffix-2 up to suffix-1000. For example,
    // a.ini with .bad tries a.ini.bad, then a.ini.bad-2. Only EEXIST moves on to the next name.
    for (int n = 1; n <= 1000; ++n) {
        const QString to = fileName + suffix + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (renameNoReplace(from, QFile::encodeName(to)))
            return to;
        const int error = errno;
        if (error != EEXIST) {
            why = reason(error, QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()));
            return std::nullopt;
        }
    }
    why = QStringLiteral("все имена вида %1%2-N заняты").arg(QFileInfo(fileName).fileName(), suffix);
    return std::nullopt;
}
