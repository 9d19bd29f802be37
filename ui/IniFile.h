#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

#include "ui/NameIndex.h"

// An ini file held wholly in memory between opening and writing.
//
// Text format (lines ending in LF, CR LF or CR): "[Name]" opens a section, "Key=Value" sets a
// key of the section above it, blanks around names and values do not count, empty lines and
// lines beginning with ';' are skipped. Section and key names are compared without regard to
// letter case. Writing a key replaces its value where it stands or appends it at the end of its
// section; a new section is appended at the end. Sections and keys nobody touches are kept as
// they were.
//
// A repeated section adds its keys to the first section of that name, and of a repeated key the
// first value counts; both keep the spelling of their first appearance. Sections and keys are
// indexed by their case-folded names, so reading and writing a file take linear time.
class TIniFile {
public:
    // Reads the file into memory through TWholeFile. A missing file is an empty one. A file that
    // cannot be read whole (it cannot be opened, is no regular file, is larger than `maxSize`, is
    // UTF-16 or UTF-32 text, holds NUL bytes or is no text) loads as one without sections, and
    // ReadWhole() says so. A named pipe is never opened: nothing waits for a writer. Lines may
    // end in LF, CR LF or CR. An empty name gives an ini held in memory only.
    explicit TIniFile(const QString& fileName, qint64 maxSize = MaxFileSize);

    // No settings file or current.ini comes near this size; a larger file is not read.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // install.ini and windows.ini hold a handful of keys; a larger file is not read.
    static constexpr qint64 MaxSmallFileSize = 64 * 1024;

    const QString& FileName() const { return fileName_; }

    // Whether the whole content of the file, if there is one, is held: writing then keeps what
    // it had. False for a file that is there but was not read; ReadError() says why, in Russian,
    // and UpdateFile() leaves such a file as it is.
    bool ReadWhole() const { return readError_.isEmpty(); }
    const QString& ReadError() const { return readError_; }

    // How master keys are kept in this file: protected (the default, for the program's own
    // files) or, in a settings file the user saves to carry elsewhere, as the plain text shown.
    void SetPlainKeys(bool plain) { plainKeys_ = plain; }
    bool PlainKeys() const { return plainKeys_; }

    // A value that belongs in this file and was not written to it, with why (a master key that
    // could not be stored protected, TKeyProtection::WriteKey), for the message at the end of
    // the run. `What` names the value for the user; `Outcome` says what the file holds in its
    // place. One note per key: a later note of the same key replaces it, and a later write of
    // the value takes it away (ForgetWithheld).
    struct TWithheld {
        QString Section;
        QString Key;
        QString What;
        QString Why;
        QString Outcome;
    };
    void NoteWithheld(const TWithheld& note);
    void ForgetWithheld(const QString& section, const QString& key);
    const std::vector<TWithheld>& Withheld() const { return withheld_; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    // The stored value, also when it is empty; `def` only when the key is absent.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The stored value as an integer (decimal; a leading "0x" or "$" marks hexadecimal).
    // False when the key is absent or its value is empty or no integer.
    bool TryReadInteger(const QString& section, const QString& key, int& value) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // An integer other than 0 is true; an absent key or no integer gives `def`.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes the whole content to the file in one step, through a temporary file beside it
    // (ReplaceFileContent), so a failed write leaves the old file as it was. False on failure,
    // with the reason in ErrorString(); false at once for a file not read whole.
    bool UpdateFile();
    const QString& ErrorString() const { return error_; }

    // The text UpdateFile() writes: each section's lines followed by one empty line.
    QString ToText() const;
    // Replaces the content by the parsed text.
    void SetText(const QString& text);

    // Integer parsing shared with the form routines: decimal, or hexadecimal after "0x"/"$".
    static bool ParseInteger(const QString& text, int& value);

private:
    // One line of the text that opens a section (its name) or sets a key (name and value).
    struct TLine {
        enum { Header, Key } kind;
        QStringView name;
        QStringView value;
    };
    template <class OnLine>
    static void forEachLine(QStringView text, const OnLine& onLine);

    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> keys;
        TNameIndex index;  // the keys' positions by name

        size_t position(QStringView key) const;
        const QString* find(QStringView key) const;
        // The value of the key, appended with an empty value when absent.
        QString& insert(const QString& key);
        // Indexes the keys afresh, dropping every repeated key but the first.
        void reindex();
    };

    const Section* findSection(QStringView name) const;
    Section* findSection(QStringView name);
    // The section of that name, appended when absent.
    Section& insertSection(const QString& name);

    QString fileName_;
    QString error_;
    QString readError_;
    QString text_;  // the text read last, which the keys and values read refer to
    std::vector<Section> sections_;
    TNameIndex sectionIndex_;  // the sections' positions by name
    bool plainKeys_ = false;
    std::vector<TWithheld> withheld_;
};
