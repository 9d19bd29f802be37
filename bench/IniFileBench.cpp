// Time to load and to save a settings file of 1.5 M keys (about 15 MB, under the 16 MB the
// program reads), once with every key in one section and once spread over many sections.
#include "BenchCases.h"

#include "ui/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeys = 1500000;
constexpr double kGoalSeconds = 2.0;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Short key names in mixed letter case ("k" and the number in base 36, every other key in
// upper case) and values of up to three digits, so that 1.5 M keys stay under the size cap.
QByteArray GeneratedIni(int keysPerSection) {
    QByteArray text;
    text.reserve(16 * 1024 * 1024);
    for (int i = 0; i < kKeys; ++i) {
        if (i % keysPerSection == 0)
            text += "[Section" + QByteArray::number(i / keysPerSection) + "]\n";
        QByteArray key = "k" + QByteArray::number(i, 36);
        if (i % 2) key = key.toUpper();
        text += key + '=' + QByteArray::number(i % 1000) + '\n';
    }
    return text;
}

void RunShape(const QString& folder, const char* shape, int keysPerSection) {
    const QString fileName = folder + QStringLiteral("/current.ini");
    const QByteArray bytes = GeneratedIni(keysPerSection);
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the generated file");
    }

    const Clock::time_point loadStart = Clock::now();
    TIniFile ini(fileName);
    const double load = SecondsSince(loadStart);

    // Every key must have been read: count them and look a few up in another letter case.
    qsizetype keys = 0;
    for (const QString& section : ini.Sections()) keys += ini.Keys(section).size();
    const bool found = ini.ReadString(QStringLiteral("SECTION0"), QStringLiteral("K1"), {}) == QStringLiteral("1") &&
                       ini.ValueExists(QStringLiteral("section%1").arg((kKeys - 1) / keysPerSection),
                                       QStringLiteral("k") + QString::number(kKeys - 1, 36));

    const Clock::time_point saveStart = Clock::now();
    const bool saved = ini.UpdateFile();
    const double save = SecondsSince(saveStart);

    std::printf("  %s: %.1f MB, %lld keys read%s; load %.2f s, save %.2f s%s (goal: each under %.0f s) %s\n",
                shape, bytes.size() / 1e6, static_cast<long long>(keys), found ? "" : " (LOOKUP FAILED)", load, save,
                saved ? "" : " (SAVE FAILED)", kGoalSeconds,
                load < kGoalSeconds && save < kGoalSeconds ? "met" : "NOT MET");
}

}  // namespace

void RunIniFileCase() {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    std::printf("Settings file of %d keys, loaded from and saved to disk.\n", kKeys);
    RunShape(dir.path(), "one section of 1.5 M keys", kKeys);
    RunShape(dir.path(), "1 500 sections of 1 000 keys", 1000);
}
