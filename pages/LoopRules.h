#pragma once

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TformIncl;

// The rules that keep the loops and partitions consistent across four pages: a fire partition
// turns its loops and their pair partners (1-2, 3-4, 5-6) into fire loops with fixed normal
// state and event codes and switches the loop-threshold page to its fire layout; fire and
// 24-hour partitions have no entry delay; a loop's type follows its delays; a partition that no
// loop uses, or a 24-hour one, takes no user code; only a used partition that is neither fire
// nor 24-hour may be put on the EXIT button.
//
// The rules keep no state: every decision is read from the controls when it is needed. They
// reach the zones, partitions, loop-threshold and codes pages through the main window that
// holds the page they start from; a page or control that is missing is skipped. User-interface
// thread only.
class TLoopRules {
public:
    explicit TLoopRules(const QWidget* anyPage);

    // Gives the loops of partition `partition` (1..6) the fire or the non-fire type, pulling
    // each pair partner along, then runs the five updates below.
    void ApplyPartitionType(int partition, bool fire);
    // Exit-delay mirrors and type texts of the six loops.
    void UpdateZoneTypes();
    // Entry delays: "000" and disabled in fire and 24-hour partitions, enabled elsewhere.
    void UpdateEntryDelayEdits();
    // Event lists of the three loop pairs by the partition of the pair's first loop.
    void UpdateAdemcoCodes();
    // EXIT boxes and exit-delay fields of the six partitions.
    void UpdateExitButtonBoxes();
    // The sixty partition boxes of the codes page.
    void UpdateCodePartitionBoxes();
    // Factory values of the partition rows and the loop rows, then the rules.
    void ResetZonesAndPartitions();
    // Brings what only shows other values up to date with the values the pages show, changing
    // no setting: the loops' fire marks, the loop page's layouts, the exit-delay mirrors and type
    // texts of the loops, and which fields the rules leave enabled. Run after values were put
    // back without the rules.
    void RefreshDisplays();
    // For each loop, ApplyPartitionType of its partition; loops without a valid partition are
    // left out. Run after the engine has read zones or partitions.
    void ReapplyPartitionTypes();

    // The loop's partition 1..6, 0 when its list shows no valid partition.
    int PartitionOf(int loop) const;
    bool IsFirePartition(int partition) const;
    bool Is24hPartition(int partition) const;
    // Some loop belongs to the partition.
    bool IsUsed(int partition) const;
    // The loop's fire mark is shown.
    bool IsFireLoop(int loop) const;

private:
    QWidget* zoneControl(const char* prefix, int loop) const;
    QWidget* partitionControl(const char* prefix, int partition) const;
    QLineEdit* zoneEdit(const char* prefix, int loop) const;
    QComboBox* zoneList(const char* prefix, int loop) const;
    QLineEdit* partitionEdit(const char* prefix, int partition) const;
    QCheckBox* partitionBox(const char* prefix, int partition) const;
    void setLoopLayout(int analogueLoop, bool fire);
    void setFireMark(int loop, bool shown);
    void setPartition(int loop, int partition);
    // The rules of the updates above; with `values` false only the enabled states.
    void entryDelays(bool values);
    void ademcoCodes(bool values);
    void exitButtonBoxes(bool values);
    void codePartitionBoxes(bool values);

    TformIncl* zones_ = nullptr;
    TformIncl* partitions_ = nullptr;
    TformIncl* acps_ = nullptr;
    TformIncl* codes_ = nullptr;
};
