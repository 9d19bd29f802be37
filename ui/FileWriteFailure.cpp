#include "ui/FileWriteFailure.h"

#include <QDir>
#include <QFileInfo>

QString FileWriteFailure(const QString& fileName, QFileDevice::FileError error) {
    const QFileInfo file(fileName);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!QFileInfo(file.absolutePath()).isDir()) return QStringLiteral("папка %1 не существует").arg(folder);
    if (file.isDir()) return QStringLiteral("под этим именем уже есть папка");
    if (!QFileInfo(file.absolutePath()).isWritable()) return QStringLiteral("нет права записи в папку %1").arg(folder);
    if (file.exists() && !file.isWritable()) return QStringLiteral("файл защищён от записи");
    switch (error) {
    case QFileDevice::OpenError: return QStringLiteral("файл не удалось открыть для записи");
    case QFileDevice::WriteError: return QStringLiteral("ошибка записи (возможно, на диске нет места)");
    case QFileDevice::ResourceError: return QStringLiteral("на диске нет места или не хватает системных ресурсов");
    case QFileDevice::PermissionsError: return QStringLiteral("нет права записи");
    default: return QStringLiteral("ошибка файловой системы");
    }
}
