// Times the Intel HEX viewer filling its table from a firmware file of real size: a generated
// image of 16-byte data records from address 0 with an extended-address record first and an
// end-of-file record last, as compilers write them. The window is shown offscreen and the time
// runs from the start of the reading until every pending layout and paint event has run.

#include "bench_hexviewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "update/FormUpdateInsertion.h"

namespace {

constexpr double kGoalMs = 500.0;

std::string Record(unsigned address, const unsigned char* data, int count, int type) {
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + static_cast<unsigned>(type);
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", count & 0xFF, address & 0xFFFF, type & 0xFF);
    std::string line = head;
    char byte[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", data[i]);
        line += byte;
        sum += data[i];
    }
    std::snprintf(byte, sizeof byte, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + byte + "\r\n";
}

// `kilobytes` of data in 16-byte records, bytes varying from record to record.
QString WriteImage(const QString& path, int kilobytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    const unsigned char zero[2] = {0, 0};
    file.write(Record(0, zero, 2, 4).c_str());
    const int records = kilobytes * 1024 / 16;
    for (int r = 0; r < records; ++r) {
        unsigned char data[16];
        for (int i = 0; i < 16; ++i) data[i] = static_cast<unsigned char>(r * 7 + i * 13 + (r >> 8));
        file.write(Record(static_cast<unsigned>(r * 16), data, 16, 0).c_str());
    }
    file.write(":00000001FF\r\n");
    return path;
}

double FillMs(TformUpdateInsertion& viewer, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    viewer.ReadHexFile(path);
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

void RunHexViewerBench() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_transactions";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the HEX viewer case needs a QApplication");

    QTemporaryDir dir;
    TformUpdateInsertion viewer;
    viewer.show();
    QCoreApplication::processEvents();

    std::printf("Intel HEX viewer: the time from reading a firmware file to a shown table\n"
                "(16-byte data records from address 0, an extended-address record first,\n"
                "the end-of-file record last; the window shown offscreen).\n");
    for (int kilobytes : {2, 16, 64}) {
        const QString path = WriteImage(dir.filePath(QStringLiteral("fw%1.hex").arg(kilobytes)), kilobytes);
        const double ms = FillMs(viewer, path);
        std::printf("  %2d KB (%4d rows): %8.1f ms, table of %d rows, last label %s\n", kilobytes,
                    kilobytes * 64, ms, viewer.RowCount(), qPrintable(viewer.RowLabel(viewer.RowCount() - 1)));
        if (kilobytes == 64)
            std::printf("  64 KB goal: under %.0f ms: %s\n", kGoalMs, ms < kGoalMs ? "met" : "NOT met");
    }
}
