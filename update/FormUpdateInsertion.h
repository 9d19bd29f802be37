#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

// The Intel HEX viewer "Обновление версии прошивки": the user picks a firmware file and sees its
// data records as a table of 16 bytes per row, addressed from 0. The engineering flashing command
// shows it modally and, on OK, flashes the table row by row as shown.
//
// The table in the terms the flashing command uses: row 0 is the header ("00" to "0F"), row
// r >= 1 holds the 16 bytes from address (r - 1) * 16 with the label of its first address (five
// upper-case hex digits), each byte the two characters taken from the file or "FF" where the
// file gives none. It has at least 9 rows and grows by one whenever reading moves past its last
// row; rows after the last row read stay empty. On screen the header row and the label column
// are the grid's own headers.
class TformUpdateInsertion : public QDialog {
    Q_OBJECT
public:
    explicit TformUpdateInsertion(QWidget* parent = nullptr);

    // Shows the open-file dialog and reads the chosen file; Cancel changes nothing.
    void RzBitBtn1Click();
    // Reads an Intel HEX file into the table (everything after the file dialog) and checks it
    // whole for flashing. A file that is not read whole (TWholeFile) changes nothing: a message
    // box says why.
    void ReadHexFile(const QString& fileName);
    // A 64 KB image takes some 180 KB in records of 16 bytes and under 1 MB even in records of
    // one byte each; a larger file is not read.
    static constexpr qint64 MaxFileSize = 2 * 1024 * 1024;
    // Why the file read last cannot be flashed (a Russian text naming the line and the fault);
    // empty when it can, or when no file was read. The table holds what the file places, and the
    // flash writes the table: a file is refused only for what the table cannot show -- a line
    // that is no well-formed record of a known type (a bad checksum, say), data beyond the first
    // 64 KB, a data record the reading stopped at (out of place: a gap of a row or more, a step
    // back, an overlap, or one that crosses its row's end), or no data at all.
    QString ImageFault() const { return imageFault_; }

    // The table: row count with the header row; a row's label; a byte cell (column 1 to 16).
    int RowCount() const;
    QString RowLabel(int row) const;
    QString Cell(int row, int column) const;

    QGroupBox* RzGroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* etPath = nullptr;
    QToolButton* RzBitBtn1 = nullptr;
    QTableWidget* sgHex = nullptr;
    QDialogButtonBox* RzDialogButtons1 = nullptr;

    static constexpr int MinRows = 9;
    static constexpr int ByteColumns = 16;

private:
    // One byte row: its label and its 16 cells; a null text is a cell the file did not reach.
    struct THexRow {
        QString Label;
        QString Cells[ByteColumns];
    };
    // The byte rows from table row 1 on.
    using THexTable = std::vector<THexRow>;

    // The rows that the reading rule fills from the file's lines, and where and why the reading
    // stopped before the file's end.
    struct THexReading {
        THexTable Table;
        std::size_t StopLine = static_cast<std::size_t>(-1);  // index of the line; -1: read to the end
        QString StopReason;                                    // what is wrong with that line
    };
    static THexReading ReadHexTable(const std::vector<std::string>& lines);
    // Replaces the table's rows with these, in one pass.
    void showTable(const THexTable& table);
    void FormCreate();

    QString imageFault_;
};
