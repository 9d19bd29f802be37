#pragma once

#include "ui/FormIncl.h"

class QPushButton;
class QTableWidget;
class TformMain;

// The RS-485 module's event history, 32 records a page in a ten-column grid. The engine fills
// the grid through the output queue; the page paints event rows in the colours of the event
// table, pages and erases through the worker's commands, keeps the column widths in the ini
// file and exports the page shown as a spreadsheet.
//
// Row 0 of the grid holds the column headers (the export writes it); the grid's own header
// shows the same texts and lets the user resize the columns.
class TFormHistory : public TformIncl {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 10;
    static constexpr int RowCount = 33;

    explicit TFormHistory(QWidget* parent = nullptr);

    void LoadFromIni(TIniFile& ini) override;
    void SaveToIni(TIniFile& ini) override;
    void SetDefaults() override;

    QTableWidget* Grid() const { return StringGrid1; }
    // A column's width when the settings hold none: its header and the widest value it can
    // hold fit, in the grid's font (for the event column, the longest text of the event table).
    int DefaultColumnWidth(int col) const;
    // The colour key of a grid row: event code and qualifier digit ("1301", "1303"), or empty
    // for a row that is painted normally.
    QString RowEventKey(int row) const;

    // Empties every cell and writes the headers into row 0. The engine runs it on this thread.
    Q_INVOKABLE void ClearGrid();

public slots:
    void btnBackwardClick();
    void Button2Click();
    void btnClearClick();
    void Button1Click();

private:
    TformMain* mainWindow() const;
    void setDefaultWidths();
    // Writes the event text into column 4 of an event row that has none yet.
    void fillEventText(int row);

    QPushButton* btnBackward = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnClear = nullptr;
    QTableWidget* StringGrid1 = nullptr;
};
