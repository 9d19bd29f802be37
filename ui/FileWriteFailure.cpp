/*
 * Turns a failed file write into a short Russian reason for the user. The file system is checked
 * first, then the error the file reported. FileWriteFailure asks IsWriteProtected, which reads the
 * file's mode with stat and asks access whether the running user may write it.
 */
#include "ui/FileWriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

QString FileWriteFailure(const QString& fileName, QFileDevice::FileError error) {
    const QFileInfo file(fileName);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    // The folder checks come first: a file in a missing or unwritable folder would otherwise only
    // show the reported error, which seldom names the cause.
    if (!QFileInfo(file.absolutePath()).isDir()) return QStringLiteral("папка %1 не существует").arg(folder);
    if (file.isDir()) return QStringLiteral("под этим именем уже есть папка");
    if (!QFileInfo(file.absolutePath()).isWritable()) return QStringLiteral("нет права записи в папку %1").arg(folder);
    if (IsWriteProtected(fileName)) return QStringLiteral("файл защищён от записи");
    switch (error) {
    case QFileDevice::OpenError: return QStringLiteral("файл не удалось открыть для записи");
    case QFileDevice::WriteError: return QStringLiteral("ошибка записи (возможно, на диске нет места)");
    case QFileDevice::ResourceError: return QStringLiteral("на диске нет места или не хватает системных ресурсов");
    case QFileDevice::PermissionsError: return QStringLiteral("нет права записи");
    default: return QStringLiteral("ошибка файловой системы");
    }
}

bool IsWriteProtected(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // A file that does not exist or is a directory counts as not protected, so a file still to be
    // created is never reported as write-protected.
    if (::stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Mode bits 0444 count as protected even when access would let the superuser write; a writable
    // mode counts too when access refuses this user.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.constData(), W_OK) != 0;
}
