#pragma once

#include "ui/FormIncl.h"

class QCheckBox;
class QLineEdit;

// The panel's codes page: the programming code, with which the settings are changed from the
// panel's keypad, and ten user codes for arming and disarming, each with the six partitions
// it may arm and disarm and its duress flag. A user code of "0000" is an empty slot.
//
// Page rules: every code field always holds four digits ("12" shows as "0012", nothing as
// "0000"); a partition box can be ticked only for a code that is not empty, for a partition
// that some loop of the zones page belongs to and that is not a 24-hour partition of the
// partitions page. Changing a code applies this to its own row, showing the page to all ten
// rows; loading and defaults leave the partition columns to the zones page's rule. The duress
// boxes are never disabled. The settings engine fills and reads the controls by name.
class TformCodes : public TformIncl {
    Q_OBJECT
public:
    static constexpr int CodeCount = 10;
    static constexpr int PartitionCount = 6;

    explicit TformCodes(QWidget* parent = nullptr);

    // The base load, then the zones page's rule for the partition columns.
    void LoadFromIni(TIniFile& ini) override;
    // The base defaults, then the two factory codes, then the zones page's column rule.
    void SetDefaults() override;

    // Disables the six partition boxes of one code (1..10); their checks stay.
    void DisableCodeRow(int code);
    // Enables each partition box of one code (1..10) exactly for the partitions that a loop
    // uses and that are not 24-hour partitions; checks stay.
    void EnableCodeRow(int code);

    // A code field's text as the field keeps it: blanks count as '0', anything that is no
    // number as 0, written back in four digits.
    static QString FormatCode(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void meMCodeChange();
    void etCode1Change(int code);
    void FormShow();
    // Normalises a code field; returns its value.
    int normalise(QLineEdit* edit);
    QCheckBox* partitionBox(int code, int partition) const;

    QLineEdit* meMCode = nullptr;
    QLineEdit* etCode[CodeCount] = {};
    QCheckBox* cbRazd[CodeCount][PartitionCount] = {};
    QCheckBox* cbForce[CodeCount] = {};
};
