#include "ui/KeyProtection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool readAll(int fd, unsigned char* buf, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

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

// The user's key when the key file exists and holds exactly one key.
bool loadKey(const QByteArray& path, Key& key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    KeyHolder read;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_size == static_cast<off_t>(key.size()) &&
                    readAll(fd, read.key.data(), read.key.size());
    if (ok && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);  // keep it private to the user
    ::close(fd);
    if (ok)
        key = read.key;
    return ok;
}

// Creates a new key file: a private temporary file in the same folder, moved into place.
// When another process created the file meanwhile, its key is taken instead.
bool createKey(const QByteArray& path, Key& key)
{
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
        else if (errno == EEXIST && loadKey(path, key))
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
    const QByteArray path = QFile::encodeName(file);
    if (loadKey(path, key))
        return true;
    if (!create)
        return false;
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // A damaged key file (wrong size) is replaced: nothing it held can be read back anyway.
    return createKey(path, key);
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
