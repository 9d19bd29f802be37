#pragma once

#include <QString>
#include <QStringList>

#include <array>

class TController;
class TValueReport;

// The values each page routine reads or writes, named as the log pane names them, with the page
// controls that show each, by firmware. A reader or writer plans its values through these
// before its first command; a routine that a read or write never reaches (the line failed or a
// stop came first) is accounted for through the same plan, so that the log pane names and
// counts every value a read or write did not get to. Each function returns the handles of the
// values it planned; -1 for a value the firmware lacks. The plan is the one place that says
// which values a firmware has: the readers and writers ask it (Planned).

// A value the firmware has, as its plan says.
inline bool Planned(int item) { return item >= 0; }

// The general page; `panel` for a panel (else the module). A write sends the object number
// first, which a read does not ask for.
struct TCommonPlan {
    int ObjectNumber = -1;
    int Speed = -1;
    int RestartEvent = -1;
    int Outputs = -1;
    int MasterKey = -1;
    int AlarmButtons = -1;
    int Autotest = -1;
    int SirenOnPanic = -1;
    int KeypadLock = -1;
};
TCommonPlan PlanCommon(const TController& c, TValueReport& report, bool panel, bool write);

// The partitions page: the six partitions as one record and the common settings.
struct TPartitionsPlan {
    int Record = -1;
    int SirenDuration = -1;
    int EventLimit = -1;
    int ExitButton = -1;
    int SirenOffOnCancel = -1;
};
TPartitionsPlan PlanPartitions(const TController& c, TValueReport& report);

// The zones page: the six zones as one record.
int PlanZones(TValueReport& report);

// The codes page: the programming code, and the ten code rows as one record.
struct TCodesPlan {
    int ProgrammingCode = -1;
    int Entries = -1;
};
TCodesPlan PlanCodes(TValueReport& report);

// The loop-threshold page: the thresholds of each analogue loop, and the resistor nominals.
struct TLoopsPlan {
    std::array<int, 3> Thresholds{-1, -1, -1};
    int Nominals = -1;
};
TLoopsPlan PlanLoops(const TController& c, TValueReport& report);

// The module's network-number page: the count with the list, and the link-loss code. (A read
// adds one value per list row once it knows the count.)
struct TKbdsPlan {
    int List = -1;
    int LinkLossCode = -1;
};
TKbdsPlan PlanKbds(const TController& c, TValueReport& report);

// The module's history page: the device's history pointer, which its read asks for first. (The
// records of the page it then shows are no settings and are not counted.)
int PlanHistory(TValueReport& report);

// --- the controls of single values, for the writers ---------------------------------------
namespace PlanControls {
QStringList Speed();
QStringList RestartEvent();
QStringList Outputs();
QStringList MasterKey();
QStringList AlarmButtons();
QStringList Autotest();
QStringList SirenOnPanic();
QStringList KeypadLock();

// The six partitions (state, flags, exit delay) and the six zones, each read and written as
// one record.
QStringList PartitionRecord();
QStringList ZoneRecord();
// The fields of partition p and of zone (loop) i, 1..6: each travels in a command of its own.
QStringList PartitionFields(int p);
QStringList ZoneFields(int i);
QStringList SirenDuration();
QStringList EventLimit();
QStringList ExitButton();
QStringList SirenOffOnCancel();

QStringList ProgrammingCode();
QStringList CodeRows();
// The controls of code row `row` (1..10): its code, its box of partition `partition` (1..6)
// and its duress box.
QString CodeEdit(int row);
QString CodePartitionBox(int row, int partition);
QString CodeDuressBox(int row);

// The threshold edits of an analogue loop (the loop number follows the prefix, which ends in a
// letter n): the security layout's five in the device's order, the fire layout's four.
inline constexpr std::array SecurityThresholdEdits{"etKZn", "etZAMn", "etZAM2n", "etZAM1n", "etRAZn"};
inline constexpr std::array FireThresholdEdits{"etKZ2n", "etNormn", "etWarnn", "etAlarmn"};
// The thresholds of analogue loop n (1..3) on both layouts of the loop, and the nine nominals.
QStringList LoopThresholds(int n);
QStringList Nominals();
// The edit of nominal `resistor` (1..3) of analogue loop n (1..3).
QString Nominal(int resistor, int n);

// The count with the list, the list alone (a row not read marks the grid, the count read
// still shows) and the link-loss code.
QStringList NetworkList();
QStringList NetworkGrid();
QStringList LinkLossCode();
}  // namespace PlanControls
