// The ini reader: the bytes as a settings file (read from disk, as current.ini and settings files
// are), and as text compared with a plain model of the text format that finds every name by
// scanning with the case-insensitive string comparison. Reading, looking names up in other
// letter cases, writing, deleting and erasing must agree with the model; a difference aborts.
#include "FuzzSupport.h"

#include "ui/IniFile.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The text format with every lookup a scan: a repeated section adds its keys to the first one,
// the first of repeated keys counts, names keep their first spelling.
class TModelIni {
public:
    explicit TModelIni(const QString& text) {
        int current = -1;
        // Lines end in LF, CR LF or CR.
        static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
        for (const QString& raw : text.split(lineEnd)) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u';')) continue;
            if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
                const QString name = line.mid(1, line.size() - 2).trimmed();
                current = find(name);
                if (current < 0) {
                    sections_.append({name, {}});
                    current = static_cast<int>(sections_.size()) - 1;
                }
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            if (current < 0 || eq <= 0) continue;
            const QString key = line.left(eq).trimmed();
            if (!value(current, key)) sections_[current].second.append({key, line.mid(eq + 1).trimmed()});
        }
    }

    int find(const QString& name) const {
        for (int i = 0; i < sections_.size(); ++i)
            if (SameName(sections_[i].first, name)) return i;
        return -1;
    }
    const QString* value(int section, const QString& key) const {
        for (const auto& kv : sections_[section].second)
            if (SameName(kv.first, key)) return &kv.second;
        return nullptr;
    }
    void write(const QString& section, const QString& key, const QString& text) {
        // A line break in a value becomes a blank.
        const QString value = QString(text).replace(u'\r', u' ').replace(u'\n', u' ');
        int s = find(section);
        if (s < 0) {
            sections_.append({section, {}});
            s = static_cast<int>(sections_.size()) - 1;
        }
        for (auto& kv : sections_[s].second) {
            if (SameName(kv.first, key)) {
                kv.second = value;
                return;
            }
        }
        sections_[s].second.append({key, value});
    }
    void deleteKey(const QString& section, const QString& key) {
        const int s = find(section);
        if (s >= 0) sections_[s].second.removeIf([&](const auto& kv) { return SameName(kv.first, key); });
    }
    void erase(const QString& section) {
        sections_.removeIf([&](const auto& s) { return SameName(s.first, section); });
    }
    QString text() const {
        QString out;
        for (const auto& [name, keys] : sections_) {
            out += u'[' + name + QStringLiteral("]\n");
            for (const auto& [key, value] : keys) out += key + u'=' + value + u'\n';
            out += u'\n';
        }
        return out;
    }
    const QList<QPair<QString, QList<QPair<QString, QString>>>>& sections() const { return sections_; }

private:
    QList<QPair<QString, QList<QPair<QString, QString>>>> sections_;
};

// A disagreement with the model is a finding: it names its line and ends the run.
#define Require(holds)                                                                  \
    do {                                                                                \
        if (!(holds)) {                                                                 \
            std::fprintf(stderr, "fuzz_ini_file.cpp:%d: %s does not hold\n", __LINE__, #holds); \
            std::abort();                                                               \
        }                                                                               \
    } while (false)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);

    // From disk: the size cap, the NUL test and the UTF-8 or Windows-1251 decoding.
    TIniFile fromFile(FuzzScratchFile(bytes));
    fromFile.ToText();

    // As text, against the model.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    TIniFile ini(QString{});
    ini.SetText(text);
    TModelIni model(text);
    Require(ini.ToText() == model.text());
    if (!utf8.hasError() && !bytes.contains('\0')) Require(fromFile.ToText() == model.text());
    // What was read is written so that it reads back the same.
    TIniFile again(QString{});
    again.SetText(ini.ToText());
    Require(again.ToText() == ini.ToText());

    // Names in other letter cases find what the model finds (which is not always the same
    // entry: a letter whose upper case is two letters compares unequal).
    const auto modelRead = [&model](const QString& section, const QString& key) {
        const int s = model.find(section);
        const QString* v = s >= 0 ? model.value(s, key) : nullptr;
        return v ? *v : QStringLiteral("\x01");
    };
    int step = 0;
    for (int s = 0; s < model.sections().size(); ++s) {
        const QString section = model.sections()[s].first;
        for (const QString& variant : {section, section.toUpper(), section.toLower(), section.toCaseFolded()})
            Require(ini.SectionExists(variant) == (model.find(variant) >= 0));
        const auto keys = model.sections()[s].second;
        for (const auto& kv : keys) {
            // The model as it now stands: a write or delete before may have reached this key
            // through a name in another letter case.
            const QString& key = kv.first;
            Require(ini.ReadString(section, key, QStringLiteral("\x01")) == modelRead(section, key));
            for (const QString& variant : {key.toUpper(), key.toLower(), key.toCaseFolded()})
                Require(ini.ReadString(section.toLower(), variant, QStringLiteral("\x01")) ==
                        modelRead(section.toLower(), variant));
            int n = 0;
            ini.TryReadInteger(section, key, n);
            // Writes, deletes and erasures, by names in another letter case.
            switch (step++ % 4) {
            case 0:
                ini.WriteString(section.toUpper(), key.toLower(), key);
                model.write(section.toUpper(), key.toLower(), key);
                break;
            case 1:
                ini.DeleteKey(section.toLower(), key.toUpper());
                model.deleteKey(section.toLower(), key.toUpper());
                break;
            default:
                break;
            }
            if (step > 64) break;
        }
        if (step > 64) break;
    }
    ini.WriteString(QStringLiteral("Added"), QStringLiteral("Key"), text.left(16));
    model.write(QStringLiteral("Added"), QStringLiteral("Key"), text.left(16));
    if (!model.sections().isEmpty()) {
        const QString first = model.sections().first().first;
        ini.EraseSection(first.toUpper());
        model.erase(first.toUpper());
    }
    Require(ini.ToText() == model.text());
    Require(ini.Sections().size() == model.sections().size());
    return 0;
}
