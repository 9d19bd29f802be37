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

// The user's key when the key file was read and holds exactly one key; the bytes read are
// wiped once taken.
bool keyFromFile(const QString& path, TWholeFile& file, Key& key)
{
    if (!file.IsRead())
        return false;
    QByteArray bytes = file.TakeBytes();
    const bool ok = bytes.size() == static_cast<qsizetype>(key.size());
    if (ok)
        std::copy(bytes.cbegin(), bytes.cend(), key.begin());
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    // Kept private to the user.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (ok && ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), 0600);
    return ok;
}

// The key file is read through TWholeFile: never a named pipe or a device, and nothing waits.
bool loadKey(const QString& path, Key& key)
{
    TWholeFile file(path, KeyFileSize);
    return keyFromFile(path, file, key);
}

// Creates a new key file: a private temporary file in the same folder, moved into place.
// When another process created the file meanwhile, its key is taken instead.
bool createKey(const QString& file, Key& key)
{
    const QByteArray path = QFile::encodeName(file);
    QByteArray tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0)
        return false;
    randombytes_buf(key.data(), key.size());
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key.data(), key.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    bool ok = false;
    if (written) {
        if (::link(tmpl.constData(), path.constData()) == 0)
            ok = true;
        else if (errno == EEXIST && loadKey(file, key))
            ok = true;
        else
            ok = ::rename(tmpl.constData(), path.constData()) == 0;
    }
    ::unlink(tmpl.constData());
    return ok;
}

bool userKey(Key& key, bool create)
{
    if (sodium_init() < 0)
        return false;
    const QString file = TKeyProtection::KeyFilePath();
    TWholeFile read(file, KeyFileSize);
    if (keyFromFile(file, read, key))
        return true;
    // A key file that is there but was not read (no regular file, larger than a key, not
    // readable) is kept as it is: no new key is put in its place.
    if (!create || read.State() == TWholeFile::TState::Refused)
        return false;
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // A damaged key file (wrong size) is replaced: nothing it held can be read back anyway.
    return createKey(file, key);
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
    TWholeFile file(KeyFilePath(), KeyFileSize);
    if (file.IsMissing())
        return {};
    if (!file.IsRead())
        return QStringLiteral("%1. Файл оставлен без изменений; сохранённые в защищённом виде мастер-ключи не прочитаны "
                              "(взяты ключи по умолчанию), а новые не будут сохранены, пока файл не исправлен")
            .arg(file.Why());
    KeyHolder k;
    if (keyFromFile(KeyFilePath(), file, k.key))
        return {};
    return QStringLiteral("в файле нет ключа (нужно ровно %1). Сохранённые в защищённом виде мастер-ключи не прочитаны "
                          "(взяты ключи по умолчанию); при следующем сохранении ключа файл будет заменён новым ключом")
        .arg(TWholeFile::SizeText(KeyFileSize));
}

bool TKeyProtection::Protect(const QString& plain, QString& stored)
{
    KeyHolder k;
    if (!userKey(k.key, true))
        return false;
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
                              const QString& plain)
{
    QString stored;
    if (!Protect(plain, stored))
        return false;
    ini.WriteString(section, key, stored);
    return true;
}
