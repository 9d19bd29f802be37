#pragma once

#include "ui/FormIncl.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TThreeDigitEdit;

// The partitions page: the six partitions of the panel, one row each (state, two quick-arming
// flags, waiting for an empty event log, siren, 24-hour and fire flags, exit delay), the
// partitions on the panel's EXIT button, and three settings common to all partitions (events
// per partition or no limit, siren duration, siren off by the cancel key), which the post-connect
// layout shows by firmware version. The settings engine fills and reads the controls by name.
//
// Page rules: a 24-hour partition is armed with both quick-arming flags and cannot be a fire
// partition; a fire partition is armed with both quick-arming flags, without the 24-hour and
// empty-log flags and without exit delay; the numeric fields keep their ranges; old firmware
// allows one partition on the EXIT button. Everything that couples partitions to loops is in
// TLoopRules. The ini section carries two keys of the page's own: "EnCombo" ("1" makes the
// state lists usable) and "showQuick1Empty" ("1" the full layout, "0" the narrow one without
// the quick-arming-1 and empty-log columns).
class TformPartitions : public TformIncl {
    Q_OBJECT
    // False while the narrow layout hides the quick-arming-1 column (the engine then writes
    // quick arming 1 as set).
    Q_PROPERTY(bool quick1Shown READ Quick1Shown)
public:
    static constexpr int PartitionCount = 6;

    explicit TformPartitions(QWidget* parent = nullptr);

    void ClearPage() override;
    void LoadFromIni(TIniFile& ini) override;
    void SaveToIni(TIniFile& ini) override;
    void SetDefaults() override;

    // The fire box of partition p (1..6) is checked.
    Q_INVOKABLE bool IsFirePartition(int partition) const;
    Q_INVOKABLE void UpdateExitButtonBoxes();

    bool Quick1Shown() const;
    // Set once by the first load; until then the 24-hour and fire boxes apply no rule.
    bool HandlersActive = false;
    // False only while the fire handler makes its own changes.
    bool Allow24hReset = true;
    // True while the controls take their values from an ini file. Before any firmware is known
    // the EXIT boxes then keep every partition the file holds (current.ini at start keeps what a
    // newer panel gave); with a known firmware that takes one partition, the load leaves one,
    // as clicks on the boxes in their order would, and the log pane names those it took off.
    bool LoadingValues = false;

private:
    void buildControls();
    void buildRows(QWidget* parent);
    void buildCommon(QWidget* parent);
    void FormCreate();
    void cb24h1Click(QCheckBox* sender);
    void cbFire1Click(QCheckBox* sender);
    void CheckBox1Click(QCheckBox* sender);
    void cbWithoutLimitClick();
    void meIN1Change(TThreeDigitEdit* sender);
    void meCAChange();
    void etSyrChange();
    void setState(int index, int state);
    void setQuickLayout(bool full);
    void applyPartitionType(int partition);
    bool any24h() const;

    // The EXIT partitions the one-partition rule took off during the current load.
    QList<int> exitTakenOffByLoad_;

    QCheckBox* cbQuick1[PartitionCount] = {};
    QCheckBox* cbQuick2[PartitionCount] = {};
    QCheckBox* cbEmpty[PartitionCount] = {};
    QCheckBox* cbSiren[PartitionCount] = {};
    QCheckBox* cb24h[PartitionCount] = {};
    QCheckBox* cbFire[PartitionCount] = {};
    QCheckBox* CheckBox[PartitionCount] = {};
    QLineEdit* etState[PartitionCount] = {};
    QComboBox* cbState[PartitionCount] = {};
    TThreeDigitEdit* meIN[PartitionCount] = {};
    // The cell frames under the check boxes: Edit1..6 quick arming 1, Edit7..12 quick arming 2,
    // Edit13..18 empty log, Edit19..24 siren, Edit25..30 24 hours, Edit31..36 fire.
    QLineEdit* Edit[36] = {};

    QLabel* lbQuick1Head = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lbEmptyHead = nullptr;

    TThreeDigitEdit* meCA = nullptr;
    QLabel* lbCA = nullptr;
    QCheckBox* cbWithoutLimit = nullptr;
    QLabel* lbWithoutLimit = nullptr;
    TThreeDigitEdit* etSyr = nullptr;
    QLabel* lbSyr = nullptr;
    QCheckBox* cbSyr1 = nullptr;
    QLabel* lbSyr1 = nullptr;
};
