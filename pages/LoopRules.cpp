/*
 * Implements the loop and partition rules by reading and writing controls that are found by name
 * on the zones, partitions, loop-threshold and codes pages. Each control is looked up anew on
 * every call through the four page pointers the constructor takes. A loop control's name is a
 * prefix plus the loop number 1..6, and a partition control's name is a prefix plus the partition
 * 1..6. A loop's partition is the current item of its cbRazdNum list plus one. ApplyPartitionType
 * and ResetZonesAndPartitions change values and then run the public updates. RefreshDisplays runs
 * the same rule helpers with values false, so that only enabled states and derived texts change.
 */
#include "pages/LoopRules.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ui/FormIncl.h"
#include "ui/FormMain.h"

namespace {

constexpr int kLoops = 6;
constexpr int kPartitions = 6;
constexpr int kCodes = 10;
// The event-list item that the factory values select, whatever event stands there.
constexpr int kFactoryEventItem = 16;

const QString kNoDelay = QStringLiteral("000");

// Pairs are 1-2, 3-4 and 5-6: an odd loop's partner is the next loop and an even loop's partner is
// the previous one, so 3 gives 4 and 4 gives 3.
int partnerOf(int loop) { return loop % 2 == 1 ? loop + 1 : loop - 1; }
// The pair's row on the loop-threshold page: loops 1 and 2 give 1, 3 and 4 give 2, and 5 and 6
// give 3 (loop+1 divided by 2 in integers).
int analogueLoopOf(int loop) { return (loop + 1) / 2; }

QString name(const char* prefix, int number) { return QLatin1String(prefix) + QString::number(number); }

}  // namespace

// Without a page, or without a main window above it, all four page pointers stay null, and every
// rule below then finds no controls and changes nothing.
TLoopRules::TLoopRules(const QWidget* anyPage)
{
    auto* window = anyPage ? qobject_cast<TformMain*>(anyPage->window()) : nullptr;
    if (!window)
        return;
    zones_ = window->PageByName(QStringLiteral("formZones"));
    partitions_ = window->PageByName(QStringLiteral("formPartitions"));
    acps_ = window->PageByName(QStringLiteral("formACPs"));
    codes_ = window->PageByName(QStringLiteral("formCodes"));
}

// --- controls --------------------------------------------------------------------------------

QWidget* TLoopRules::zoneControl(const char* prefix, int loop) const
{
    // The name is the prefix followed by the number, so "meTO" and 3 give "meTO3". A missing page,
    // a missing control or a control of another type gives null, and callers skip it.
    return zones_ ? qobject_cast<QWidget*>(zones_->FindControl(name(prefix, loop))) : nullptr;
}

QWidget* TLoopRules::partitionControl(const char* prefix, int partition) const
{
    return partitions_ ? qobject_cast<QWidget*>(partitions_->FindControl(name(prefix, partition))) : nullptr;
}

QLineEdit* TLoopRules::zoneEdit(const char* prefix, int loop) const
{
    return qobject_cast<QLineEdit*>(zoneControl(prefix, loop));
}

QComboBox* TLoopRules::zoneList(const char* prefix, int loop) const
{
    return qobject_cast<QComboBox*>(zoneControl(prefix, loop));
}

QLineEdit* TLoopRules::partitionEdit(const char* prefix, int partition) const
{
    return qobject_cast<QLineEdit*>(partitionControl(prefix, partition));
}

QCheckBox* TLoopRules::partitionBox(const char* prefix, int partition) const
{
    return qobject_cast<QCheckBox*>(partitionControl(prefix, partition));
}

// --- terms -----------------------------------------------------------------------------------

int TLoopRules::PartitionOf(int loop) const
{
    const QComboBox* list = zoneList("cbRazdNum", loop);
    // currentIndex is -1 when the list has no current item, which gives 0. An item beyond the
    // sixth also maps to 0, so 0 means no valid partition.
    const int partition = list ? list->currentIndex() + 1 : 0;
    return partition >= 1 && partition <= kPartitions ? partition : 0;
}

bool TLoopRules::IsFirePartition(int partition) const
{
    const QCheckBox* box = partitionBox("cbFire", partition);
    return box && box->isChecked();
}

bool TLoopRules::Is24hPartition(int partition) const
{
    const QCheckBox* box = partitionBox("cb24h", partition);
    return box && box->isChecked();
}

bool TLoopRules::IsUsed(int partition) const
{
    for (int loop = 1; loop <= kLoops; ++loop)
        if (PartitionOf(loop) == partition)
            return true;
    return false;
}

bool TLoopRules::IsFireLoop(int loop) const
{
    // The page need not be on screen: the mark counts as shown unless it is hidden itself.
    const QWidget* mark = zoneControl("imFire", loop);
    return mark && !mark->isHidden();
}

// --- small changes ---------------------------------------------------------------------------

void TLoopRules::setLoopLayout(int analogueLoop, bool fire)
{
    // Each pair has two panels on the loop-threshold page, p1n<n> for the security layout and
    // p2n<n> for the fire layout; one is shown and the other hidden.
    if (!acps_)
        return;
    if (auto* security = qobject_cast<QWidget*>(acps_->FindControl(name("p1n", analogueLoop))))
        security->setVisible(!fire);
    if (auto* fireLayout = qobject_cast<QWidget*>(acps_->FindControl(name("p2n", analogueLoop))))
        fireLayout->setVisible(fire);
}

void TLoopRules::setFireMark(int loop, bool shown)
{
    if (QWidget* mark = zoneControl("imFire", loop))
        mark->setVisible(shown);
}

// Partition p is list item p-1, so partition 2 selects the second item.
void TLoopRules::setPartition(int loop, int partition)
{
    // Selecting from code runs no partition handler.
    if (QComboBox* list = zoneList("cbRazdNum", loop))
        list->setCurrentIndex(partition - 1);
}

// --- the rules -------------------------------------------------------------------------------

void TLoopRules::ApplyPartitionType(int partition, bool fire)
{
    // Only loops that are in the partition at this moment are processed. The partner j is pulled
    // into the partition even if it belonged to another one: with loop 3 in fire partition 2 and
    // loop 4 in partition 5, loop 4 moves to partition 2.
    for (int i = 1; i <= kLoops; ++i) {
        if (PartitionOf(i) != partition)
            continue;
        const int j = partnerOf(i);
        setLoopLayout(analogueLoopOf(i), fire);
        // Both loops of the pair get the fire mark and have normal-state item 0 locked. The
        // partner then copies the loop's entry delay and type text, so both loops of the pair read
        // alike.
        if (fire) {
            for (int loop : {i, j}) {
                setFireMark(loop, true);
                if (QComboBox* norm = zoneList("cbNorm", loop)) {
                    norm->setCurrentIndex(0);
                    norm->setEnabled(false);
                }
            }
            setPartition(j, partition);
            if (QLineEdit* to = zoneEdit("meTO", j))
                if (const QLineEdit* from = zoneEdit("meTO", i))
                    to->setText(from->text());
            if (QLineEdit* to = zoneEdit("etType", j))
                if (const QLineEdit* from = zoneEdit("etType", i))
                    to->setText(from->text());
        } else {
            // Turning fire off only touches loops that still carry the fire mark, so a non-fire
            // loop keeps its normal-state list as it is. The mark has to be read before the loop
            // below clears it.
            if (!IsFireLoop(i))
                continue;
            for (int loop : {i, j}) {
                setFireMark(loop, false);
                if (QComboBox* norm = zoneList("cbNorm", loop))
                    norm->setEnabled(true);
            }
            setPartition(j, partition);
        }
        // A later partner has been handled with its loop; an earlier one was passed already.
        if (j == i + 1)
            ++i;
    }
    // The updates run after all loops have been handled, because they read partitions and marks
    // that the loop pass may just have changed.
    UpdateZoneTypes();
    UpdateEntryDelayEdits();
    UpdateAdemcoCodes();
    UpdateExitButtonBoxes();
    UpdateCodePartitionBoxes();
}

void TLoopRules::UpdateZoneTypes()
{
    for (int i = 1; i <= kLoops; ++i) {
        const int p = PartitionOf(i);
        // The loop's meIN field mirrors the exit delay of its partition. It is copied first
        // because the exit test below reads the mirror.
        QLineEdit* mirror = zoneEdit("meIN", i);
        if (mirror)
            if (const QLineEdit* exitDelay = partitionEdit("meIN", p))
                mirror->setText(exitDelay->text());
        QLineEdit* type = zoneEdit("etType", i);
        if (!type)
            continue;
        const QLineEdit* entryDelay = zoneEdit("meTO", i);
        const bool entry = entryDelay && entryDelay->text() != kNoDelay;
        const bool exit = mirror && mirror->text() != kNoDelay;
        // A fire partition sets the type regardless of delays. Otherwise the entry and exit delays
        // choose it, with "000" meaning no delay: entry "030" with mirror "000" gives "входной".
        if (IsFirePartition(p))
            type->setText(QStringLiteral("пожарный"));
        else if (entry && exit)
            type->setText(QStringLiteral("вход/выход"));
        else if (entry)
            type->setText(QStringLiteral("входной"));
        else if (exit)
            type->setText(QStringLiteral("выходной"));
        else
            type->setText(QStringLiteral("мгновенный"));
    }
}

void TLoopRules::UpdateEntryDelayEdits()
{
    entryDelays(true);
}

void TLoopRules::entryDelays(bool values)
{
    for (int i = 1; i <= kLoops; ++i) {
        QLineEdit* entryDelay = zoneEdit("meTO", i);
        if (!entryDelay)
            continue;
        const int p = PartitionOf(i);
        // With values false, only the enabled state changes, so a restored delay stays even where
        // the rule would force "000".
        const bool allowed = !IsFirePartition(p) && !Is24hPartition(p);
        if (!allowed && values)
            entryDelay->setText(kNoDelay);
        entryDelay->setEnabled(allowed);
    }
}

void TLoopRules::UpdateAdemcoCodes()
{
    ademcoCodes(true);
}

void TLoopRules::ademcoCodes(bool values)
{
    // The loops go in pairs 1-2, 3-4 and 5-6, and each pair follows the partition of its first
    // loop.
    for (int first = 1; first < kLoops; first += 2) {
        QComboBox* lists[] = {zoneList("cbAdemco", first), zoneList("cbAdemco", first + 1)};
        const bool fire = IsFirePartition(PartitionOf(first));
        // In a fire pair the first loop gets the 118 event and the second the 110 event, each
        // found by its exact item text; the lists are then locked.
        const QString fireEvents[] = {QStringLiteral("118: Возможность пожара"), QStringLiteral("110: Пожарная тревога")};
        for (int k = 0; k < 2; ++k) {
            if (!lists[k])
                continue;
            if (fire && values)
                lists[k]->setCurrentIndex(lists[k]->findText(fireEvents[k], Qt::MatchExactly));
            lists[k]->setEnabled(!fire);
        }
    }
}

void TLoopRules::UpdateExitButtonBoxes()
{
    exitButtonBoxes(true);
}

void TLoopRules::exitButtonBoxes(bool values)
{
    for (int p = 1; p <= kPartitions; ++p) {
        // The EXIT box and the exit-delay field share one test. The delay field is only enabled or
        // disabled here, and its value is left as it is.
        const bool allowed = IsUsed(p) && !IsFirePartition(p) && !Is24hPartition(p);
        if (QCheckBox* exitBox = partitionBox("CheckBox", p)) {
            if (!allowed && values)
                exitBox->setChecked(false);
            exitBox->setEnabled(allowed);
        }
        if (QLineEdit* exitDelay = partitionEdit("meIN", p))
            exitDelay->setEnabled(allowed);
    }
}

void TLoopRules::UpdateCodePartitionBoxes()
{
    codePartitionBoxes(true);
}

void TLoopRules::codePartitionBoxes(bool values)
{
    if (!codes_)
        return;
    // An empty code ("0000") serves no partition: its boxes stay disabled (their checks stay).
    std::array<bool, kCodes> emptyCode{};
    for (int c = 1; c <= kCodes; ++c) {
        const auto* code = qobject_cast<const QLineEdit*>(codes_->FindControl(name("etCode", c)));
        // A code field that is missing counts as not empty.
        emptyCode[static_cast<size_t>(c - 1)] = code && code->text() == QLatin1String("0000");
    }
    for (int p = 1; p <= kPartitions; ++p) {
        // Fire partitions keep their codes; a 24-hour or unused one takes none.
        const bool allowed = IsUsed(p) && !Is24hPartition(p);
        for (int c = 1; c <= kCodes; ++c) {
            // Box names join the code number and the partition number: code 10 with partition 3
            // gives "cbRazd103".
            auto* box = qobject_cast<QCheckBox*>(codes_->FindControl(QStringLiteral("cbRazd%1%2").arg(c).arg(p)));
            if (!box)
                continue;
            if (!allowed && values)
                box->setChecked(false);
            // Whether checks are cleared depends only on the partition; an empty code only
            // disables its boxes.
            box->setEnabled(allowed && !emptyCode[static_cast<size_t>(c - 1)]);
        }
    }
}

void TLoopRules::RefreshDisplays()
{
    // Fire marks are set first from the partitions' fire boxes, because the layouts below read
    // them through IsFireLoop.
    for (int i = 1; i <= kLoops; ++i) {
        const bool fire = IsFirePartition(PartitionOf(i));
        setFireMark(i, fire);
        if (QComboBox* norm = zoneList("cbNorm", i))
            norm->setEnabled(!fire);
    }
    // Pair n's layout follows its odd loop 2n-1, so n = 3 reads loop 5.
    for (int n = 1; n <= kLoops / 2; ++n)
        setLoopLayout(n, IsFireLoop(2 * n - 1));
    UpdateZoneTypes();
    entryDelays(false);
    ademcoCodes(false);
    exitButtonBoxes(false);
    codePartitionBoxes(false);
}

void TLoopRules::ResetZonesAndPartitions()
{
    // The partition rows are reset first, so that the loop rows below are applied against
    // unchecked fire and 24-hour boxes.
    for (int p = 1; p <= kPartitions; ++p) {
        if (QLineEdit* state = partitionEdit("etState", p))
            state->setText(QStringLiteral("Снято"));
        for (const char* prefix : {"cbQuick1", "cbQuick2"})
            if (QCheckBox* box = partitionBox(prefix, p)) {
                box->setEnabled(true);
                box->setChecked(true);
            }
        // Unchecking a 24-hour or fire box runs its handler.
        for (const char* prefix : {"cbEmpty", "cb24h", "cbFire", "cbSiren"})
            if (QCheckBox* box = partitionBox(prefix, p)) {
                box->setEnabled(true);
                box->setChecked(false);
            }
        if (QLineEdit* exitDelay = partitionEdit("meIN", p))
            exitDelay->setText(kNoDelay);
    }
    // The EXIT boxes are updated here, after the 24-hour and fire boxes have been cleared, because
    // their test reads those boxes.
    UpdateExitButtonBoxes();

    for (int i = 1; i <= kLoops; ++i) {
        setFireMark(i, false);
        if (QLineEdit* state = zoneEdit("etState", i)) {
            state->setText(QStringLiteral("Нормальное"));
            state->setEnabled(false);
        }
        if (QComboBox* norm = zoneList("cbNorm", i)) {
            norm->setCurrentIndex(1);
            norm->setEnabled(true);
        }
        if (QComboBox* event = zoneList("cbAdemco", i)) {
            event->setCurrentIndex(kFactoryEventItem);
            event->setEnabled(true);
        }
        // Factory layout: loop 1 is in partition 1 with entry delay "030" as an entry loop, and
        // loops 2..6 are in partition 2 as instant loops.
        setPartition(i, i == 1 ? 1 : 2);
        if (QLineEdit* entryDelay = zoneEdit("meTO", i))
            entryDelay->setText(i == 1 ? QStringLiteral("030") : kNoDelay);
        if (QLineEdit* mirror = zoneEdit("meIN", i))
            mirror->setText(kNoDelay);
        if (QLineEdit* type = zoneEdit("etType", i))
            type->setText(i == 1 ? QStringLiteral("входной") : QStringLiteral("мгновенный"));
        // Each partition is applied once, partition i right after row i.
        ApplyPartitionType(i, IsFirePartition(i));
    }
}

void TLoopRules::ReapplyPartitionTypes()
{
    // A partition shared by several loops is applied once for each of those loops, and each run
    // repeats the same changes and updates.
    for (int i = 1; i <= kLoops; ++i)
        if (const int p = PartitionOf(i))
            ApplyPartitionType(p, IsFirePartition(p));
}
