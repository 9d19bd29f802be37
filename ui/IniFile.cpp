#include "ui/IniFile.h"

#include "engine/WholeFile.h"
#include "ui/ReplaceFile.h"

#include <QStringDecoder>

namespace {

// Whether the bytes begin with the byte-order mark of UTF-16 or UTF-32 text.
bool hasWideTextMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}

// The file as text: UTF-8, or Windows-1251 when the bytes are no valid UTF-8 (files written
// by older versions of the tool). Empty when the bytes are such text; otherwise why they are not.
QString decodeText(const QByteArray& bytes, QString& text)
{
    if (hasWideTextMark(bytes))
        return QStringLiteral("текст в кодировке UTF-16 или UTF-32, а программа читает UTF-8 и Windows-1251");
    if (bytes.contains('\0'))
        return QStringLiteral("в файле есть нулевые байты, это не текстовый файл");
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {};
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid()) {
        text = cp1251.decode(bytes);
        if (!cp1251.hasError())
            return {};
    }
    return QStringLiteral("текст не в кодировке UTF-8 или Windows-1251");
}

// A string that owns its characters: the keys and values read refer to the text they were read
// from, and no copy of them may outlive it.
QString ownCopy(const QString& s)
{
    return QString(s.constData(), s.size());
}

}  // namespace

TIniFile::TIniFile(const QString& fileName, qint64 maxSize) : fileName_(fileName)
{
    if (fileName_.isEmpty())
        return;  // held in memory only
    const TWholeFile file(fileName_, maxSize);
    if (file.IsMissing())
        return;  // a new file (a link to no file is one too); a write says what is in the way
    QString text;
    readError_ = file.IsRead() ? decodeText(file.Bytes(), text) : file.Why();
    if (readError_.isEmpty())
        SetText(text);
}

void TIniFile::SetText(const QString& text)
{
    // The keys and values read stay in this one copy of the text (they refer to it without
    // copying their characters); what leaves the object is copied out of it.
    sections_.clear();
    sectionIndex_ = TNameIndex();
    text_ = QString(text.constData(), text.size());
    const QStringView all(text_);

    // First the sections and how many key lines each receives, so that each section's keys
    // are laid out once; then the keys.
    std::vector<size_t> headerSections;
    std::vector<size_t> keyCounts;
    size_t current = TNameIndex::npos;
    forEachLine(all, [&](const TLine& line) {
        if (line.kind == TLine::Header) {
            Section& s = insertSection(line.name.toString());
            current = static_cast<size_t>(&s - sections_.data());
            headerSections.push_back(current);
            keyCounts.resize(sections_.size());
        } else if (current != TNameIndex::npos) {
            ++keyCounts[current];
        }
    });
    for (size_t i = 0; i < sections_.size(); ++i)
        sections_[i].keys.reserve(keyCounts[i]);

    size_t header = 0;
    Section* section = nullptr;
    forEachLine(all, [&](const TLine& line) {
        if (line.kind == TLine::Header)
            section = &sections_[headerSections[header++]];
        else if (section)  // a key before any section is dropped
            section->keys.emplace_back(QString::fromRawData(line.name.data(), line.name.size()),
                                       QString::fromRawData(line.value.data(), line.value.size()));
    });
    // Indexing drops the repeated keys.
    for (Section& s : sections_)
        s.reindex();
}

template <class OnLine>
void TIniFile::forEachLine(QStringView text, const OnLine& onLine)
{
    // Lines end in LF, CR LF or CR alone, as the files of other systems and editors have them.
    const qsizetype size = text.size();
    for (qsizetype pos = 0; pos <= size;) {
        qsizetype end = pos;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.mid(pos, end - pos).trimmed();
        pos = end + (end + 1 < size && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            onLine(TLine{TLine::Header, line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)  // a line without '=' sets no key
            onLine(TLine{TLine::Key, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

QString TIniFile::ToText() const
{
    qsizetype size = 0;
    for (const Section& s : sections_) {
        size += s.name.size() + 4;
        for (const auto& [key, value] : s.keys)
            size += key.size() + value.size() + 2;
    }
    QString out;
    out.reserve(size);
    for (const Section& s : sections_) {
        out += u'[';
        out += s.name;
        out += u"]\n";
        for (const auto& [key, value] : s.keys) {
            out += key;
            out += u'=';
            out += value;
            out += u'\n';
        }
        out += u'\n';
    }
    return out;
}

bool TIniFile::UpdateFile()
{
    error_.clear();
    // A file that was not read whole keeps every byte: its content is not what is held here.
    if (!ReadWhole()) {
        error_ = QStringLiteral("файл не удалось прочитать (%1), поэтому он оставлен без изменений").arg(readError_);
        return false;
    }
    return ReplaceFileContent(fileName_, ToText().toUtf8(), error_);
}

size_t TIniFile::Section::position(QStringView key) const
{
    return index.Find(key, [this](size_t i) { return QStringView(keys[i].first); });
}

const QString* TIniFile::Section::find(QStringView key) const
{
    const size_t i = position(key);
    return i == TNameIndex::npos ? nullptr : &keys[i].second;
}

QString& TIniFile::Section::insert(const QString& key)
{
    const size_t i = index.FindOrInsert(key, keys.size(), [this](size_t k) { return QStringView(keys[k].first); });
    if (i != TNameIndex::npos)
        return keys[i].second;
    keys.emplace_back(key, QString());
    return keys.back().second;
}

void TIniFile::Section::reindex()
{
    const std::vector<size_t> repeated =
        index.Rebuild(keys.size(), [this](size_t k) { return QStringView(keys[k].first); });
    if (repeated.empty())
        return;
    // Of a repeated key the first counts: drop the others and index what is left.
    size_t next = 0;
    size_t kept = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (next < repeated.size() && repeated[next] == i) {
            ++next;
            continue;
        }
        if (kept != i)
            keys[kept] = std::move(keys[i]);
        ++kept;
    }
    keys.resize(kept);
    index.Rebuild(keys.size(), [this](size_t k) { return QStringView(keys[k].first); });
}

const TIniFile::Section* TIniFile::findSection(QStringView name) const
{
    const size_t i = sectionIndex_.Find(name, [this](size_t k) { return QStringView(sections_[k].name); });
    return i == TNameIndex::npos ? nullptr : &sections_[i];
}

TIniFile::Section* TIniFile::findSection(QStringView name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

TIniFile::Section& TIniFile::insertSection(const QString& name)
{
    const size_t i = sectionIndex_.FindOrInsert(name, sections_.size(),
                                                [this](size_t k) { return QStringView(sections_[k].name); });
    if (i != TNameIndex::npos)
        return sections_[i];
    sections_.push_back({name, {}, {}});
    return sections_.back();
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && s->find(key);
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(sections_.size()));
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList TIniFile::Keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section)) {
        names.reserve(static_cast<qsizetype>(s->keys.size()));
        for (const auto& kv : s->keys)
            names << ownCopy(kv.first);
    }
    return names;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = findSection(section);
    const QString* v = s ? s->find(key) : nullptr;
    return v ? ownCopy(*v) : def;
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
    const QString* v = s ? s->find(key) : nullptr;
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
    insertSection(section).insert(key) = value;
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
    Section* s = findSection(section);
    const size_t i = s ? s->position(key) : TNameIndex::npos;
    if (i == TNameIndex::npos)
        return;
    s->keys.erase(s->keys.begin() + static_cast<std::ptrdiff_t>(i));
    s->reindex();
}

void TIniFile::EraseSection(const QString& section)
{
    const Section* s = findSection(section);
    if (!s)
        return;
    sections_.erase(sections_.begin() + (s - sections_.data()));
    sectionIndex_.Rebuild(sections_.size(), [this](size_t k) { return QStringView(sections_[k].name); });
}

namespace {

bool sameKey(const TIniFile::TWithheld& note, const QString& section, const QString& key)
{
    return note.Section.compare(section, Qt::CaseInsensitive) == 0 && note.Key.compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

void TIniFile::NoteWithheld(const TWithheld& note)
{
    ForgetWithheld(note.Section, note.Key);
    withheld_.push_back(note);
}

void TIniFile::ForgetWithheld(const QString& section, const QString& key)
{
    std::erase_if(withheld_, [&](const TWithheld& note) { return sameKey(note, section, key); });
}
