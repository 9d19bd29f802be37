/*
 * Helpers for file tests: one builds a file name of an exact UTF-8 length, the other lets a child
 * process die from a file-size limit partway through an ini file write and reports whether it did.
 */
#include "FileNames.h"

#include "ui/IniFile.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

QString NameOfBytes(qsizetype bytes, QChar letter, const QString& suffix) {
    const qsizetype letterBytes = QString(letter).toUtf8().size();
    const qsizetype room = bytes - suffix.toUtf8().size();
    // With 255 bytes, a two-byte letter and ".ini": room is 251, which is odd, so one 'x' goes
    // first, then 125 letters, giving 1 + 250 + 4 = 255.
    QString name = room % letterBytes ? QStringLiteral("x") : QString();
    name += QString(room / letterBytes, letter) + suffix;
    return name;
}

bool KillWriteMidway(const QString& file) {
    const pid_t child = fork();
    if (child == -1) return false;
    if (child == 0) {
        struct rlimit noCore {};
        // A zero core limit keeps the killed child from leaving a core dump.
        setrlimit(RLIMIT_CORE, &noCore);
        struct rlimit limited {};
        getrlimit(RLIMIT_FSIZE, &limited);
        // The 64 KiB value passes this 4096-byte soft limit. With SIGXFSZ at its default action,
        // the write kills the process instead of failing with an error.
        limited.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limited);
        std::signal(SIGXFSZ, SIG_DFL);
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("Big"), QStringLiteral("value"), QString(64 * 1024, u'x'));
        ini.UpdateFile();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}
