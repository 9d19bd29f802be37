#pragma once

#include "ui/FormIncl.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QTableWidget;
class TFormKbdConfig;

// The RS-485 module's network-number page: the network numbers of the Torvix panels on the
// module's bus and the alarm code the module reports when it loses the link to a panel.
//
// The list is the grid SG: entry r stands in row r (1..254), column 1, as four upper-case
// hexadecimal digits; row 0 carries the header texts and stays hidden (the grid's own header
// shows them), column 0 holds the row numbers. The count is the decimal text of etKBSNum; rows
// beyond it are drawn blank. cbACIDcode offers one item per row of the event-text table.
//
// Entries are added, changed and deleted through the network-number dialog, which the page
// creates with itself and keeps for the whole run. Besides its generic section the page keeps
// the grid in the ini section KBDNUMS (keys "1".."254").
class TformKbds : public TformIncl {
    Q_OBJECT
public:
    static constexpr int MaxEntries = 254;

    explicit TformKbds(QWidget* parent = nullptr);

    // The base clearing, which leaves the count, the entries and the link-loss item as they
    // were: a read that cannot get the module's list must not leave an empty list behind for
    // the next write to put on the module.
    void ClearPage() override;
    // The base load, then the entries from KBDNUMS (a missing key reads "0000"). The count and
    // the entries are taken whole or not at all: one entry that is no network number leaves
    // them as they were, and the log pane names it.
    void LoadFromIni(TIniFile& ini) override;
    // The base save, then all 254 entries into KBDNUMS.
    void SaveToIni(TIniFile& ini) override;
    // The base defaults, then every entry "0000".
    void SetDefaults() override;

    // The count as the page's handlers use it: etKBSNum read as a decimal number (0 when it
    // holds none), at most MaxEntries.
    int Count() const;
    void SetCount(int count);
    // Text of the grid cell (col, row); empty outside the grid.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Whether the row is drawn blank: it lies beyond the count in etKBSNum. Nothing is blank
    // while etKBSNum holds no number.
    bool RowBlanked(int row) const;

    TFormKbdConfig* KbdConfig() const { return formKbdConfig_; }
    QTableWidget* Grid() const { return SG; }

    // "Добавить № Торвикс": opens the dialog to add entry count + 1; nothing at 254 entries.
    void Button1Click();
    // A mouse press at `pos` in the grid's viewport: on an entry of column "№ в сети" within
    // the count it opens the dialog to change or delete that entry.
    void SGMouseDown(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void InitGrid();
    void fillLinkLossCodes();
    void setAllEntries(const QString& text);

    QGroupBox* gbKbds = nullptr;
    QLabel* lbKBDSNUM = nullptr;
    QLineEdit* etKBSNum = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* SG = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lbACIDcode = nullptr;
    QComboBox* cbACIDcode = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    TFormKbdConfig* formKbdConfig_ = nullptr;
};
