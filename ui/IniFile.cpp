#include "ui/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// No settings file comes near this size; anything larger is not one and is not read whole.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file as text: UTF-8, or Windows-1251 when the bytes are no valid UTF-8 (files written
// by older versions of the tool). Bytes holding NUL are not text.
bool decodeText(const QByteArray& bytes, QString& text)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (!utf8.hasError())
        return true;
    QStringDecoder cp1251("windows-1251");
    if (!cp1251.isValid())
        return false;
    text = cp1251.decode(bytes);
    return !cp1251.hasError();
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName)
{
    if (fileName_.isEmpty())
        return;  // held in memory only
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    QString text;
    if (bytes.size() <= kMaxFileSize && decodeText(bytes, text))
        SetText(text);
}

void TIniFile::SetText(const QString& text)
{
    sections_.clear();
    Section* current = nullptr;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;  // a key before any section, or a line that sets no key
        const QString key = line.left(eq).trimmed();
        if (!findValue(*current, key))
            current->keys.emplace_back(key, line.mid(eq + 1).trimmed());
    }
}

QString TIniFile::ToText() const
{
    QString out;
    for (const Section& s : sections_) {
        out += u'[' + s.name + QStringLiteral("]\n");
        for (const auto& [key, value] : s.keys)
            out += key + u'=' + value + u'\n';
        out += u'\n';
    }
    return out;
}

bool TIniFile::UpdateFile()
{
    error_.clear();
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray bytes = ToText().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        error_ = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = file.errorString();
        return false;
    }
    return true;
}

const TIniFile::Section* TIniFile::findSection(const QString& name) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const QString* TIniFile::findValue(const Section& s, const QString& key)
{
    for (const auto& [k, v] : s.keys)
        if (sameName(k, key))
            return &v;
    return nullptr;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findValue(*s, key);
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList TIniFile::Keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const auto& kv : s->keys)
            names << kv.first;
    return names;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = findSection(section);
    const QString* v = s ? findValue(*s, key) : nullptr;
    return v ? *v : def;
}

bool TIniFile::ParseInteger(const QString& text, int& value)
{
    QString digits = text;
    int base = 10;
    if (digits.startsWith(u'$')) {
        digits.remove(0, 1);
        base = 16;
    } else if (digits.size() > 2 && digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits.remove(0, 2);
        base = 16;
    }
    if (digits.isEmpty())
        return false;
    bool ok = false;
    const int v = digits.toInt(&ok, base);
    if (ok)
        value = v;
    return ok;
}

bool TIniFile::TryReadInteger(const QString& section, const QString& key, int& value) const
{
    const Section* s = findSection(section);
    const QString* v = s ? findValue(*s, key) : nullptr;
    return v && ParseInteger(*v, value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int value = def;
    return TryReadInteger(section, key, value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    int value = 0;
    return TryReadInteger(section, key, value) ? value != 0 : def;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& text)
{
    // A line break inside a value would end the line and could open a section of its own.
    QString value = text;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (auto& [k, v] : s->keys) {
        if (sameName(k, key)) {
            v = value;
            return;
        }
    }
    s->keys.emplace_back(key, value);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section))
        std::erase_if(s->keys, [&](const auto& kv) { return sameName(kv.first, key); });
}

void TIniFile::EraseSection(const QString& section)
{
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}
