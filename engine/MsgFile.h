#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One row of cells per line of the event-text file.
using TRows = QList<QStringList>;

// The event-text table read from "Messages.txt": one row per line, cells separated by '|'.
// Cell 0 is the key (three-digit Contact ID event code followed by the qualifier digit,
// 1 for an event, 3 for its restore), cell 1 the text (restore rows carry "ВОССТ"),
// cell 2 the history row's background colour and cell 3 its font colour (0x00BBGGRR,
// decimal or '$' followed by hexadecimal digits). Further cells are kept but unused.
//
// Loaded once before any other thread exists and only read afterwards, so the const
// lookups need no lock.
class TMsgFile {
public:
    // Replaces the rows by those of the file, which is read whole (TWholeFile) as Windows-1251.
    // A line without '|' adds no row. Returns false, with the reason in Russian in errorText
    // when given, if the file is missing or is not read whole; the table is then empty.
    [[nodiscard]] bool LoadFromFile(const QString& fileName, QString* errorText = nullptr);

    // The event texts of all Contact ID codes take some ten kilobytes; a file beyond this size
    // is not read.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    int RowCount() const;
    // The cell's text; empty when the row or the cell does not exist.
    QString Cell(int row, int col) const;

    // Lookups by exact key; each gives its default when no row with a non-empty cell matches.
    QString TextOf(const QString& key) const;  // default " "
    int32_t ColorOf(const QString& key) const; // default 0xFFFFFF, also for a cell that is no integer
    int32_t Col3Of(const QString& key) const;  // default 0, also for a cell that is no integer

    // Index of the first row whose key contains text and whose text is not empty; 0 when none.
    int IndexOf(const QString& text) const;
    // Position of the first matching event row (text not empty, without "ВОССТ"), counted
    // among all rows without "ВОССТ" -- the item index in the zones page's event lists.
    // 0 when none.
    int IndexWithoutRestore(const QString& text) const;
    // The same position; -1 when no event row matches.
    int FindWithoutRestore(const QString& text) const;

    TRows Rows;

private:
    int32_t ColorCell(const QString& key, int col, int32_t fallback) const;
};

// The program's one event-text table, loaded by the main window at start-up.
extern TMsgFile MsgFile;
