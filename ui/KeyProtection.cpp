#include "ui/KeyProtection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/WholeFile.h"
#include "ui/IniFile.h"

namespace {

constexpr char kPrefix[] = "sb1:";
constexpr char kFolder[] = "torvix-config";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool writeAll(int fd, const unsigned char* buf, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The key file holds the key and nothing else: a larger file is not read.
constexpr qint64 KeyFileSize = crypto_secretbox_KEYBYTES;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why a file could not be made in `folder`, from the system's error, in Russian.
QString makeFailure(int error, const QString& folder)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("на диске нет места");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права записи в папку %1").arg(nativePath(folder));
    case EROFS:
        return QStringLiteral("папка %1 на файловой системе только для чтения").arg(nativePath(folder));
    default:
        return QStringLiteral("ошибка файловой системы (системная ошибка %1: %2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Why the user's key cannot be had: the key file is there and was not read, or it could not be
// made. `Reason` alone, for a line that names the file itself; Text() whole.
struct KeyTrouble {
    enum class TKind { None, NotRead, NotMade } Kind = TKind::None;
    QString Reason;

    void Set(TKind kind, const QString& reason)
    {
        Kind = kind;
        Reason = reason;
    }
    QString Text() const
    {
        const QString file = nativePath(TKeyProtection::KeyFilePath());
        switch (Kind) {
        case TKind::NotRead:
            return QStringLiteral("файл ключа %1 не прочитан: %2").arg(file, Reason);
        case TKind::NotMade:
            return QStringLiteral("файл ключа %1 не удалось создать: %2").arg(file, Reason);
        case TKind::None:
            break;
        }
        return {};
    }
};

// The user's key when the key file was read and holds exactly one key; the bytes read are
// wiped once taken.
bool keyFromFile(TWholeFile& file, Key& key)
{
    if (!file.IsRead())
        return false;
    QByteArray bytes = file.TakeBytes();
    const bool ok = bytes.size() == static_cast<qsizetype>(key.size());
    if (ok)
        std::copy(bytes.cbegin(), bytes.cend(), key.begin());
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return ok;
}

// The key file is read through TWholeFile: never a named pipe or a device, and nothing waits.
// A file read whole is kept private to the user: group and others lose their rights on the
// very file read, not on whatever its name stands for after the read.
TWholeFile readKeyFile(const QString& path)
{
    return TWholeFile(path, KeyFileSize, [](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
    });
}

bool loadKey(const QString& path, Key& key)
{
    TWholeFile file = readKeyFile(path);
    return keyFromFile(file, key);
}

// Makes the folder and the folders above it that are missing, private to the user; false with
// why when one cannot be made (a file stands where a folder should, a folder not writable, a
// full or read-only file system).
bool makeFolder(const QString& folder, QString& why)
{
    QStringList missing;
    QString at = QDir::cleanPath(folder);
    struct stat st {};
    // Up to the nearest name that stands for something; a file on the way (ENOTDIR) is met
    // there.
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            why = makeFailure(errno, QFileInfo(at).path());
            return false;
        }
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = QStringLiteral("%1 — файл, а не папка").arg(nativePath(at));
        return false;
    }
    for (const QString& dir : missing)
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
            why = makeFailure(errno, QFileInfo(dir).path());
            return false;
        }
    return true;
}

// Creates a new key file: a private temporary file in the same folder, moved into place.
// When another process created the file meanwhile, its key is taken instead.
bool createKey(const QString& file, Key& key, QString& why)
{
    const QString folder = QFileInfo(file).path();
    const QByteArray path = QFile::encodeName(file);
    QByteArray tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) {
        why = makeFailure(errno, folder);
        return false;
    }
    randombytes_buf(key.data(), key.size());
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    bool ok = false;
    if (written) {
        if (::link(tmpl.constData(), path.constData()) == 0)
            ok = true;
        else if (errno == EEXIST && loadKey(file, key))
            ok = true;
        else if (::rename(tmpl.constData(), path.constData()) == 0)
            ok = true;
        else
            error = errno;
    }
    ::unlink(tmpl.constData());
    if (!ok)
        why = makeFailure(error, folder);
    return ok;
}

bool userKey(Key& key, bool create, KeyTrouble* trouble = nullptr)
{
    KeyTrouble none;
    KeyTrouble& t = trouble ? *trouble : none;
    if (sodium_init() < 0) {
        t.Set(KeyTrouble::TKind::NotRead, QStringLiteral("библиотеку шифрования не удалось запустить"));
        return false;
    }
    const QString file = TKeyProtection::KeyFilePath();
    TWholeFile read = readKeyFile(file);
    if (keyFromFile(read, key))
        return true;
    // A key file that is there but was not read (no regular file, larger than a key, not
    // readable) is kept as it is: no new key is put in its place.
    if (read.State() == TWholeFile::TState::Refused) {
        t.Set(KeyTrouble::TKind::NotRead, read.Why());
        return false;
    }
    if (!create)
        return false;
    const QString dir = QFileInfo(file).absolutePath();
    QString why;
    if (!makeFolder(dir, why)) {
        t.Set(KeyTrouble::TKind::NotMade, why);
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // A damaged key file (wrong size) is replaced: nothing it held can be read back anyway.
    if (!createKey(file, key, why)) {
        t.Set(KeyTrouble::TKind::NotMade, why);
        return false;
    }
    return true;
}

bool isPlainKey(const QString& text)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(text).hasMatch();
}

}  // namespace

QString TKeyProtection::KeyFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + u'/' + QLatin1String(kFolder) + QStringLiteral("/key");
}

QString TKeyProtection::KeyFileProblem()
{
    TWholeFile file = readKeyFile(KeyFilePath());
    if (file.IsMissing()) {
        KeyHolder k;
        KeyTrouble trouble;
        if (userKey(k.key, true, &trouble) || trouble.Kind != KeyTrouble::TKind::NotMade)
            return {};
        return QStringLiteral("его не удалось создать (%1). Мастер-ключи хранятся только в защищённом виде, поэтому "
                              "введённые ключи не будут сохранены, пока это не исправлено")
            .arg(trouble.Reason);
    }
    if (!file.IsRead())
        return QStringLiteral("%1. Файл оставлен без изменений; сохранённые в защищённом виде мастер-ключи не прочитаны "
                              "(взяты ключи по умолчанию), а новые не будут сохранены, пока файл не исправлен")
            .arg(file.Why());
    KeyHolder k;
    if (keyFromFile(file, k.key))
        return {};
    return QStringLiteral("в файле нет ключа (нужно ровно %1). Сохранённые в защищённом виде мастер-ключи не прочитаны "
                          "(взяты ключи по умолчанию); при следующем сохранении ключа файл будет заменён новым ключом")
        .arg(TWholeFile::SizeText(KeyFileSize));
}

bool TKeyProtection::Protect(const QString& plain, QString& stored, QString* why)
{
    KeyHolder k;
    KeyTrouble trouble;
    if (!userKey(k.key, true, &trouble)) {
        if (why)
            *why = trouble.Text();
        return false;
    }
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), 0);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, k.key.data());
    stored = QLatin1String(kPrefix) + QString::fromLatin1(box.toBase64());
    return true;
}

bool TKeyProtection::IsProtectedForm(const QString& stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

bool TKeyProtection::Unprotect(const QString& stored, QString& plain)
{
    if (isPlainKey(stored)) {
        plain = stored;
        return true;
    }
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(sizeof kPrefix) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& box = decoded.decoded;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || box.size() < overhead)
        return false;
    KeyHolder k;
    if (!userKey(k.key, false))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray message(box.size() - overhead, 0);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() -
                                                                   crypto_secretbox_NONCEBYTES),
                                   nonce, k.key.data()) != 0)
        return false;
    plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return true;
}

QString TKeyProtection::ReadKey(const TIniFile& ini, const QString& section, const QString& key,
                                const QString& def)
{
    if (!ini.ValueExists(section, key))
        return def;
    QString plain;
    return Unprotect(ini.ReadString(section, key, QString()), plain) ? plain : def;
}

bool TKeyProtection::WriteKey(TIniFile& ini, const QString& section, const QString& key,
                              const QString& plain, const QString& what, const QString& factoryKey)
{
    QString stored;
    QString why;
    if (Protect(plain, stored, &why)) {
        ini.WriteString(section, key, stored);
        ini.ForgetWithheld(section, key);
        return true;
    }
    // Never in clear. A value stored protected before stays: where the key file it was made
    // with is back, the next start still has a key of the user's own rather than the factory
    // key. A plain value (an older file's) goes, as the program never writes a key in clear.
    const bool keptEarlier = IsProtectedForm(ini.ReadString(section, key, QString()));
    if (!keptEarlier)
        ini.DeleteKey(section, key);
    if (!factoryKey.isEmpty() && plain == factoryKey) {
        // The factory key is what a key not stored gives anyway: nothing of the user's is lost.
        ini.ForgetWithheld(section, key);
        return false;
    }
    const QString file = ini.FileName().isEmpty() ? QStringLiteral("файле") : QFileInfo(ini.FileName()).fileName();
    const QString shownNext = factoryKey.isEmpty() ? QStringLiteral("ключ по умолчанию")
                                                   : QStringLiteral("заводской ключ %1").arg(factoryKey);
    ini.NoteWithheld({section, key, what.isEmpty() ? key : what, why,
                      keptEarlier ? QStringLiteral("в %1 оставлено прежнее значение, сохранённое в защищённом виде").arg(file)
                                  : QStringLiteral("в %1 ключа нет: в следующий раз будет показан %2").arg(file, shownNext)});
    return false;
}

QString TKeyProtection::KeysNotSavedMessage(const TIniFile& ini)
{
    if (ini.Withheld().empty())
        return {};
    QStringList lines{QStringLiteral("Не сохранены мастер-ключи: в открытом виде они не записываются, а в защищённом "
                                     "виде сохранить их не удалось.")};
    for (const TIniFile::TWithheld& note : ini.Withheld())
        lines << QStringLiteral("• %1, ключ %3 раздела [%2]: %4; %5.").arg(note.What, note.Section, note.Key, note.Why, note.Outcome);
    return lines.join(u'\n');
}
