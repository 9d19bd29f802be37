/*
 * Gives fuzz targets their input as a byte copy or as a file on disk, and sets up a widgets
 * application that runs offscreen with a temporary config home.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

namespace {

// The static folder is made once per process, so every scratch file lands in the same place.
QTemporaryDir& ScratchDir() {
    static QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for the fuzz input");
    return dir;
}

}  // namespace

QByteArray FuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString FuzzScratchFile(const QByteArray& bytes) {
    const QString path = ScratchDir().filePath(QStringLiteral("input"));
    QFile file(path);
    // Truncate keeps a shorter input from leaving bytes of the previous one behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fuzz input");
    return path;
}

void FuzzWidgetsApp(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so the config folder outlives this call and the whole run.
    static QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The application lives for the whole run, as the program's does.
    new QApplication(*argc, *argv);
}
