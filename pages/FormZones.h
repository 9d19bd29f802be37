#pragma once

#include "ui/FormIncl.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TThreeDigitEdit;

// The zones page: the six loops (zones) of the panel, one row each: the state the device
// reports, the normal state, the event code it reports, its partition, its entry delay, a
// mirror of its partition's exit delay, the derived loop type and a fire mark. The settings
// engine fills and reads the controls by name; the page builds the event lists from the event
// table, keeps the entry delays in three digits and hands partition changes to the loop and
// partition rules (TLoopRules), which also derive the types and fire marks.
class TformZones : public TformIncl {
    Q_OBJECT
public:
    static constexpr int LoopCount = 6;

    explicit TformZones(QWidget* parent = nullptr);

    // The base clearing, then every loop back to partition 1 as a normal, closed, instant loop
    // with the factory event item, and the rules for partitions 1..6.
    void ClearPage() override;
    // The base load; then a loop whose event code the file keeps beside the list position
    // (key cbAdemcoCode + loop, written for a code the event table lacks) shows that code. A
    // position means nothing in another session or beside another panel's missing code; the
    // code does. A kept text that is no event code is named in the log pane.
    void LoadFromIni(TIniFile& ini) override;
    // The base save; then, for each loop showing a code the event table lacks, that code
    // beside the list position (the key is removed for the other loops).
    void SaveToIni(TIniFile& ini) override;
    // The hint defaults, then the factory values of both the zones and the partitions page.
    void SetDefaults() override;

    // The loop and partition rules, run on the page's behalf (see TLoopRules).
    Q_INVOKABLE void ApplyPartitionType(int partition, bool fire);
    Q_INVOKABLE void UpdateZoneTypes();
    Q_INVOKABLE void UpdateEntryDelayEdits();
    Q_INVOKABLE void UpdateAdemcoCodes();
    Q_INVOKABLE void UpdateCodePartitionBoxes();
    Q_INVOKABLE void ResetZonesAndPartitions();
    // Each loop's partition applied again, as after the engine has read zones or partitions.
    Q_INVOKABLE void ReapplyPartitionTypes();
    // The item of a loop's event list that shows an event code the event table does not hold:
    // the code and a note, one item behind the table's events, put there (or renamed) when
    // needed, so that the code the panel reported is shown and written back as it stands.
    // -1 for a loop outside 1..6.
    Q_INVOKABLE int UnlistedEventItem(int loop, const QString& code);
    // After values were put back without the rules: the fields that only mirror other values
    // (the loops' types, exit-delay copies and fire marks, the loop page's layouts, the enabled
    // states the rules give) on every page the rules reach, from what the pages show; no
    // setting changes.
    Q_INVOKABLE void RefreshDisplays();

private:
    void buildControls();
    void FormCreate();
    void cbRazdNumChange(int loop);
    void meTO1Change(TThreeDigitEdit* sender);

    QGroupBox* groupBox_ = nullptr;
    int eventItems_ = 0;  // the items of an event list that come from the event table
    QLabel* imFire[LoopCount] = {};
    QLineEdit* etState[LoopCount] = {};
    QComboBox* cbNorm[LoopCount] = {};
    QComboBox* cbAdemco[LoopCount] = {};
    QComboBox* cbRazdNum[LoopCount] = {};
    TThreeDigitEdit* meTO[LoopCount] = {};
    TThreeDigitEdit* meIN[LoopCount] = {};
    QLineEdit* etType[LoopCount] = {};
};
