#pragma once

#include <QDialog>
#include <QString>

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
    // Reads an Intel HEX file into the table (everything after the file dialog).
    void ReadHexFile(const QString& fileName);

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

private:
    void FormCreate();
    void setRowCount(int rows);
    void setRowLabel(int row, const QString& label);
    void setCell(int row, int column, const QString& text);
};
