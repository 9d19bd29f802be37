#include "engine/ExeDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ExeDir()
{
    QString dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        // Before (or without) the application object: the kernel's link to the program file.
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        dir = program.isEmpty() ? QDir::currentPath() : QFileInfo(program).absolutePath();
    }
    return dir.endsWith(u'/') ? dir : dir + u'/';
}
