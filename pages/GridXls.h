#pragma once

#include <QByteArray>
#include <QString>

class QTableWidget;

// The history page's spreadsheet export: a minimal BIFF worksheet stream, every number
// little-endian, texts in Windows-1251. A BOF record, one LABEL record per cell column by
// column (row 0 first within each column, empty cells included), an EOF record.

// Appends one LABEL record: type 0x0204, length, row, column, format 0, text length, text.
void XlsWriteLabel(QByteArray& stream, int col, int row, const QString& text);
// The whole worksheet stream of the grid.
QByteArray GridXlsBytes(const QTableWidget& grid);
// Writes the grid's worksheet into the file (through a temporary file renamed over it, so a
// failed write leaves an existing file as it was). False with the reason, in Russian, in `error`.
bool SaveGridAsXls(const QTableWidget& grid, const QString& fileName, QString* error = nullptr);
