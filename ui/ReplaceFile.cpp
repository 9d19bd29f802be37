#include "ui/ReplaceFile.h"

#include "ui/FileWriteFailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr QLatin1String TemporaryMark{".torvix-tmp-"};
constexpr qsizetype TemporaryLetters = 6;
constexpr qsizetype DigestDigits = 8;

// The file that a write of `fileName` replaces: a link is followed.
QString writeTarget(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isSymLink()) return fileName;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

// The longest file name, in bytes, that the folder's file system takes; never more than the
// 255 bytes of the common file systems, whose limit a larger figure may count in other units.
qsizetype nameLimit(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? std::min<qsizetype>(limit, NAME_MAX) : NAME_MAX;
}

// The beginning of `name` whose UTF-8 takes at most `bytes` bytes, cut at a whole character.
QString headWithin(const QString& name, qsizetype bytes) {
    qsizetype end = 0;
    qsizetype used = 0;
    while (end < name.size()) {
        const bool pair = name[end].isHighSurrogate() && end + 1 < name.size() && name[end + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const qsizetype size = name.mid(end, length).toUtf8().size();
        if (used + size > bytes) break;
        used += size;
        end += length;
    }
    return name.left(end);
}

// The temporary file names of a write of `target` begin with this, in its folder; six letters
// follow.
QString temporaryStem(const QString& target) {
    const QFileInfo info(target);
    const QString name = info.fileName();
    const qsizetype room = nameLimit(info.absolutePath()) - TemporaryMark.size() - TemporaryLetters;
    if (QFile::encodeName(name).size() <= room) return name + TemporaryMark;
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256).toHex();
    return headWithin(name, std::max<qsizetype>(0, room - 1 - DigestDigits)) + QLatin1Char('~') +
           QString::fromLatin1(digest.left(DigestDigits)) + TemporaryMark;
}

QString temporaryName(const QString& folder, const QString& stem) {
    QString name = stem;
    for (qsizetype i = 0; i < TemporaryLetters; ++i) {
        const int letter = QRandomGenerator::global()->bounded(52);
        name += QLatin1Char(static_cast<char>(letter < 26 ? 'A' + letter : 'a' + (letter - 26)));
    }
    return QDir(folder).filePath(name);
}

}  // namespace

bool ReplaceFileContent(const QString& fileName, const QByteArray& bytes, QString& error) {
    error.clear();
    const QString target = writeTarget(fileName);
    const QFileInfo existing(target);
    const QString folder = existing.absolutePath();
    const qsizetype nameBytes = QFile::encodeName(existing.fileName()).size();
    const qsizetype limit = nameLimit(folder);
    if (nameBytes > limit) {
        error = QStringLiteral("имя файла занимает %1 байт, а файловая система допускает не больше %2").arg(nameBytes).arg(limit);
        return false;
    }
    // A file its user protected stays as it is: the rename below would replace it in any folder
    // the user may write to.
    if (IsWriteProtected(target)) {
        error = FileWriteFailure(fileName, QFileDevice::PermissionsError);
        return false;
    }

    // The new content goes into a file of the program's own name beside the old one, created
    // afresh (never one that is there already) with the permissions new files get. Unbuffered:
    // what a full disk refuses is not held back to be written again on closing.
    const QString stem = temporaryStem(target);
    QFile file;
    for (int attempt = 0; attempt < 64 && !file.isOpen(); ++attempt) {
        file.setFileName(temporaryName(folder, stem));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) && !file.exists()) break;
    }
    if (!file.isOpen()) {
        error = FileWriteFailure(fileName, QFileDevice::OpenError);
        return false;
    }
    // A failed write removes what it wrote at once. By name: QFile::remove() on the file itself
    // gives up when closing it reports an error, as closing a file cut short by a full disk may.
    auto discard = qScopeGuard([&] {
        file.close();
        QFile::remove(file.fileName());
    });
    if (existing.exists()) file.setPermissions(existing.permissions());
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        error = FileWriteFailure(fileName, file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error());
        return false;
    }
    file.close();
    // Renaming replaces the old file in one step: a reader sees the old content or the new.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        error = FileWriteFailure(fileName, QFileDevice::RenameError);
        return false;
    }
    discard.dismiss();
    return true;
}

int RemoveInterruptedWrites(const QString& fileName) {
    // Only the writer's own temporary files of this file, where the writer puts them: the
    // temporary names of the file, then six letters. A user's copy beside it
    // ("current.ini.backup") is never one of them, nor is another file's temporary file.
    const QFileInfo target(writeTarget(fileName));
    const QRegularExpression temporary(QStringLiteral("\\A") + QRegularExpression::escape(temporaryStem(target.filePath())) +
                                       QStringLiteral("[A-Za-z]{%1}\\z").arg(TemporaryLetters));
    int removed = 0;
    for (const QFileInfo& entry : target.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (temporary.match(entry.fileName()).hasMatch() && QFile::remove(entry.filePath())) ++removed;
    return removed;
}
