/*
 * Turns a QTableWidget into a spreadsheet byte stream and writes it to a file. The stream is a
 * beginning record, one text record per cell taken column by column, and an end record. Each
 * record is a 16-bit type, a 16-bit body length and the body, all low byte first.
 */
#include "pages/GridXls.h"

#include "ui/ReplaceFile.h"

#include <QStringEncoder>
#include <QTableWidget>

#include <cstdint>
#include <limits>

namespace {

// Only the low 16 bits are kept, low byte first.
void put16(QByteArray& stream, int value) {
    const auto v = static_cast<uint16_t>(value);
    stream.append(static_cast<char>(v & 0xFF));
    stream.append(static_cast<char>(v >> 8));
}

// Beginning of a worksheet: version 0, sheet type 0x0010, build 0, year 0.
void writeBof(QByteArray& stream) {
    // The second value, 8, is the body length: the four 16-bit values after it.
    for (int v : {0x0809, 8, 0, 0x0010, 0, 0}) put16(stream, v);
}

void writeEof(QByteArray& stream) {
    for (int v : {0x000A, 0}) put16(stream, v);
}

}  // namespace

void XlsWriteLabel(QByteArray& stream, int col, int row, const QString& text) {
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    // The record's length field is 16 bits; no cell text comes near that, but never overflow it.
    constexpr int maxText = std::numeric_limits<uint16_t>::max() - 8;
    // This cap keeps length + 8 within 65535, that is, at most 65527 text bytes.
    if (bytes.size() > maxText) bytes.truncate(maxText);
    const int length = static_cast<int>(bytes.size());
    put16(stream, 0x0204);
    // The 8 bytes are the row, column, 0 and length fields. For "AB" the field is 10 and the
    // record is 14 bytes long.
    put16(stream, length + 8);
    put16(stream, row);
    put16(stream, col);
    put16(stream, 0);
    put16(stream, length);
    stream.append(bytes);
}

QByteArray GridXlsBytes(const QTableWidget& grid) {
    QByteArray stream;
    writeBof(stream);
    for (int col = 0; col < grid.columnCount(); ++col)
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QTableWidgetItem* item = grid.item(row, col);
            // A cell with no item still gets a record, with empty text.
            XlsWriteLabel(stream, col, row, item ? item->text() : QString());
        }
    writeEof(stream);
    return stream;
}

bool SaveGridAsXls(const QTableWidget& grid, const QString& fileName, QString* error) {
    QString why;
    const bool ok = ReplaceFileContent(fileName, GridXlsBytes(grid), why);
    // The error text is written only on failure, and only when a destination is given.
    if (!ok && error) *error = why;
    return ok;
}
