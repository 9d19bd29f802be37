// The panel's partitions and zones between the device and the two pages formPartitions and
// formZones, with the partitions' common settings (siren duration, events per partition, EXIT
// button, siren off by the cancel key) by firmware version. After a read the loop and
// partition rules are applied again on the user-interface thread.
#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/EngineHost.h"
#include "engine/MsgFile.h"
#include "engine/OutArray.h"
#include "engine/PagePlans.h"
#include "engine/PageSnapshot.h"
#include "engine/ReadReport.h"
#include "engine/UiCalls.h"
#include "engine/WriteReport.h"
#include "link/ConvertError.h"
#include "link/Hex.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace {

constexpr int kCount = 6;
// Two drain periods of the output queue: the values of a read are on the pages by then.
constexpr auto kSettlePause = std::chrono::milliseconds(100);

const QString kPartitionStates[] = {QStringLiteral("Снято"), QStringLiteral("Под охраной"), QStringLiteral("Была тревога")};
const QString kZoneStates[] = {QStringLiteral("Нормальное"), QStringLiteral("Нарушенное"), QStringLiteral("Аварийное")};
const QString kNoDelay = QStringLiteral("000");

QString name(const char* prefix, int number) { return QLatin1String(prefix) + QString::number(number); }

using namespace PlanControls;

// The partition flags and EXIT boxes travel as "True"/"False".
QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// A delay of 1 on the device is no delay, shown as "000".
QString delayText(uint8_t delay) { return delay == 1 ? kNoDelay : QString::number(delay); }

// The page's delay as the device takes it: "000" is 1, any other text its decimal value. A
// text that is no number of a byte ends the writer, with its line naming the value.
uint8_t delayByte(TWriteReport& report, int item, const QString& text, const QString& what) {
    if (text == kNoDelay) return 1;
    try {
        const int64_t value = DecFieldToInt(text.toStdString());
        if (value >= 0 && value <= 255) return static_cast<uint8_t>(value);
    } catch (const EConvertError&) {
    }
    report.Stop({item}, QStringLiteral("%1 «%2» не является числом от 0 до 255").arg(what, text));
}

// A decimal text of the page that a device command takes as it stands; a text that is no
// number ends the writer, with its line naming the value.
std::string decimalText(TWriteReport& report, int item, const QString& text, const QString& what) {
    try {
        if (DecFieldToInt(text.toStdString()) >= 0) return text.toStdString();
    } catch (const EConvertError&) {
    }
    report.Stop({item}, QStringLiteral("%1 «%2» не является числом").arg(what, text));
}

}  // namespace

// --- reading ---------------------------------------------------------------------------------

void TController::ReadPartitions() {
    QObject* page = host_->Page(QStringLiteral("formPartitions"));
    TReadReport report(*this, page);
    const TPartitionsPlan plan = PlanPartitions(*this, report);

    TPartitions partitions;
    const bool recordRead = report.Result(plan.Record, Dev->ReadPartitions(partitions));
    if (recordRead) {
        for (int p = 1; p <= kCount; ++p) {
            const TPartition& r = partitions[static_cast<size_t>(p - 1)];
            // The reader delivers states 0..2 only.
            QueueControl(page, name("etState", p), kPartitionStates[r.State]);
            QueueControl(page, name("cbState", p), QString::number(r.State));
            QueueControl(page, name("cbQuick1", p), flagText(r.Quick1));
            QueueControl(page, name("cbQuick2", p), flagText(r.Quick2));
            QueueControl(page, name("cbEmpty", p), flagText(r.Empty));
            QueueControl(page, name("cbSiren", p), flagText(r.Siren));
            QueueControl(page, name("cb24h", p), flagText(r.Hours24));
            QueueControl(page, name("meIN", p), delayText(r.ExitDelay));
            QueueControl(page, name("cbFire", p), flagText(r.Fire));
        }
        std::this_thread::sleep_for(kSettlePause);
        TRulesOutcome rules;
        host_->UiCalls()->Run([&] { rules = SyncZonePartitions(); });
        report.DerivedNotRead(rules);
    }

    // The readers deliver these as hexadecimal numbers of a byte; a value that could not be read
    // leaves its control as it was.
    std::string text;
    if (Planned(plan.SirenDuration) && report.Result(plan.SirenDuration, Dev->ReadSirenDuration(text))) {
        const auto siren = static_cast<int>(HexFieldToInt(text));
        QueueControl(page, QStringLiteral("etSyr"), QString::number(siren));
        // The page takes a siren "until disarmed" (255) only without a 24-hour partition. With the
        // partitions not read, its 24-hour boxes are not the panel's, and neither is the siren
        // they would make of the panel's: it keeps the panel's value and counts as not read.
        bool changed = false;
        if (!recordRead) host_->UiCalls()->Run([&] { changed = host_->KeepReadNumber(page, QStringLiteral("etSyr"), siren); });
        if (changed) report.DerivedNotRead({{report.ValueOf(PartitionRecord().first())}, {{page, QStringLiteral("etSyr")}}});
    }
    text.clear();
    if (Planned(plan.EventLimit) && report.Result(plan.EventLimit, Dev->ReadEventLimit(text))) {
        const int64_t limit = HexFieldToInt(text);
        // A limit unchecks the box itself: the page need not have been cleared (a read of the
        // zones page reads the partitions too), and a box left checked would write "no limit".
        if (limit == 0) {
            QueueControl(page, QStringLiteral("cbWithoutLimit"), QStringLiteral("true"));
        } else {
            QueueControl(page, QStringLiteral("cbWithoutLimit"), QStringLiteral("false"));
            QueueControl(page, QStringLiteral("meCA"), QString::number(limit));
        }
    }
    std::array<bool, kCount> exitButton{};
    if (report.Result(plan.ExitButton, Dev->ReadExitButtonPartitions(exitButton)))
        for (int p = 1; p <= kCount; ++p) QueueControl(page, name("CheckBox", p), flagText(exitButton[static_cast<size_t>(p - 1)]));
    if (Planned(plan.SirenOffOnCancel)) {
        bool on = false;
        if (report.Result(plan.SirenOffOnCancel, Dev->ReadSirenOffOnCancel(on)))
            QueueControl(page, QStringLiteral("cbSyr1"), on ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void TController::ReadZones() {
    QObject* page = host_->Page(QStringLiteral("formZones"));
    TReadReport report(*this, page);
    const int zonesItem = PlanZones(report);

    TZones zones;
    if (!report.Result(zonesItem, Dev->ReadZones(zones))) return;
    // An event code the table does not hold keeps an item of its own in the loop's list, so
    // that it is shown and written back as the panel reported it.
    std::array<int, kCount> eventItems{};
    std::array<bool, kCount> unlisted{};
    for (int i = 1; i <= kCount; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        eventItems[k] = MsgFile.FindWithoutRestore(DeviceText(zones[k].Code) + QLatin1Char('1'));
        unlisted[k] = eventItems[k] < 0;
    }
    if (std::find(unlisted.begin(), unlisted.end(), true) != unlisted.end())
        host_->UiCalls()->Run([&] {
            for (int i = 1; i <= kCount; ++i) {
                const auto k = static_cast<size_t>(i - 1);
                if (unlisted[k]) eventItems[k] = host_->UnlistedEventItem(i, DeviceText(zones[k].Code));
            }
        });
    for (int i = 1; i <= kCount; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        const TZone& z = zones[k];
        // The reader delivers states 0..2, normal states 0..1 and partitions 0..6.
        QueueControl(page, name("etState", i), kZoneStates[z.State]);
        QueueControl(page, name("cbNorm", i), QString::number(z.Norm));
        // A zone without a partition (digit 0) leaves the list without a selection.
        QueueControl(page, name("cbRazdNum", i), QString::number(static_cast<int>(z.Partition) - 1));
        QueueControl(page, name("cbAdemco", i), QString::number(eventItems[k]));
        QueueControl(page, name("meTO", i), delayText(z.Delay));
    }
    std::this_thread::sleep_for(kSettlePause);
    TRulesOutcome rules;
    host_->UiCalls()->Run([&] { rules = SyncZonePartitions(); });
    report.DerivedNotRead(rules);
}

TRulesOutcome TController::SyncZonePartitions() { return host_->ApplyLoopAndPartitionRules(); }

// --- writing ---------------------------------------------------------------------------------

void TController::WritePartitions() {
    QObject* page = host_->Page(QStringLiteral("formPartitions"));
    TWriteReport report(*this, page);
    const TPartitionsPlan plan = PlanPartitions(*this, report);
    const QStringList names = PartitionRecord() + SirenDuration() + EventLimit() + ExitButton() + SirenOffOnCancel();
    TPageSnapshot s;
    bool quick1Shown = true;
    const bool taken = host_->UiCalls()->Run([&] {
        s.TakeHere(host_, page, names);
        // Quick arming 1 counts as set while the page's layout hides its column.
        quick1Shown = !page || page->property("quick1Shown").toBool();
    });
    if (!taken) return;
    const TRuleSources rules = RuleSourcesNotRead();

    // A value a read could not get is left out: the panel keeps its own.
    if (Planned(plan.SirenDuration)) {
        if (!LeftOutUnread(page, s, SirenDuration()))
            Dev->WriteSirenDuration(decimalText(report, plan.SirenDuration, s.Text(QStringLiteral("etSyr")), QStringLiteral("длительность сирены")));
        report.Done(plan.SirenDuration);
    }
    if (Planned(plan.EventLimit)) {
        // "No limit" writes no count: the count's field counts only with a limit.
        const bool noLimit = s.Checked(QStringLiteral("cbWithoutLimit"));
        if (!LeftOutUnread(page, s, noLimit ? QStringList{QStringLiteral("cbWithoutLimit")} : EventLimit()))
            Dev->WriteEventLimit(noLimit
                                     ? "000"
                                     : decimalText(report, plan.EventLimit, s.Text(QStringLiteral("meCA")),
                                                   QStringLiteral("количество событий по разделу")));
        report.Done(plan.EventLimit);
    }

    // Each partition goes out in a command of its own, when none of its fields shows a value a
    // read could not get. Quick arming 1 counts as set while its column is hidden.
    std::vector<QStringList> fields;
    for (int p = 1; p <= kCount; ++p) {
        QStringList f = PartitionFields(p);
        if (!quick1Shown) f.removeAll(name("cbQuick1", p));
        fields.push_back(f);
    }
    const std::vector<bool> toWrite =
        RecordsToWrite(page, s, fields, QStringLiteral("раздел"), QStringLiteral("разделы"));
    std::array<bool, kCount> send{};
    std::copy(toWrite.begin(), toWrite.end(), send.begin());
    TPartitions partitions;
    for (int p = 1; p <= kCount; ++p) {
        if (!send[static_cast<size_t>(p - 1)]) continue;
        TPartition& r = partitions[static_cast<size_t>(p - 1)];
        r.Hours24 = s.Checked(name("cb24h", p));
        r.Fire = s.Checked(name("cbFire", p));
        if (r.Hours24 || r.Fire) {
            // 24-hour and fire partitions are always armed.
            r.State = 1;
            QueueControl(page, name("etState", p), kPartitionStates[1]);
            QueueControl(page, name("cbState", p), QStringLiteral("1"));
        } else {
            // The defaults leave the state list without a selection (it has no default item):
            // the partition is then written disarmed, its factory state. A settings file cannot
            // leave it so, the page's load sets every state.
            const int index = s.Index(name("cbState", p));
            r.State = static_cast<uint8_t>(index >= 0 && index <= 2 ? index : 0);
        }
        r.Quick1 = quick1Shown ? s.Checked(name("cbQuick1", p)) : true;
        r.Quick2 = s.Checked(name("cbQuick2", p));
        r.Empty = s.Checked(name("cbEmpty", p));
        r.Siren = s.Checked(name("cbSiren", p));
        r.ExitDelay = delayByte(report, plan.Record, s.Text(name("meIN", p)), QStringLiteral("задержка на выход раздела %1").arg(p));
    }
    // The partitions are one value: a run the panel stops counts once.
    if (std::find(send.begin(), send.end(), true) != send.end())
        SendAsOneValue([&] { Dev->WritePartitions(partitions, send); });
    report.Done(plan.Record);

    // The rules clear the EXIT box of a partition no zone uses, and of fire and 24-hour ones:
    // with the partitions or the zones not read, the boxes are not the panel's.
    if (!LeftOutUnread(page, s, ExitButton()) &&
        !LeftOutDerived(page, QStringLiteral("разделы, назначенные на кнопку \"EXIT\""), rules.Partitions + rules.Zones)) {
        std::array<bool, kCount> exitButton{};
        for (int p = 1; p <= kCount; ++p) exitButton[static_cast<size_t>(p - 1)] = s.Checked(name("CheckBox", p));
        Dev->WriteExitButtonPartitions(exitButton);
    }
    report.Done(plan.ExitButton);
    if (Planned(plan.SirenOffOnCancel)) {
        if (!LeftOutUnread(page, s, SirenOffOnCancel())) Dev->WriteSirenOffOnCancel(s.Checked(QStringLiteral("cbSyr1")));
        report.Done(plan.SirenOffOnCancel);
    }
}

void TController::WriteZones() {
    QObject* page = host_->Page(QStringLiteral("formZones"));
    TWriteReport report(*this, page);
    const int zonesItem = PlanZones(report);
    const QStringList names = ZoneRecord();
    TPageSnapshot s;
    if (!s.Take(host_, page, names)) return;
    // Each zone goes out in a command of its own, when none of its fields shows a value a read
    // could not get.
    std::vector<QStringList> fields;
    for (int i = 1; i <= kCount; ++i) fields.push_back(ZoneFields(i));
    const std::vector<bool> toWrite = RecordsToWrite(page, s, fields, QStringLiteral("шлейф"), QStringLiteral("шлейфы"));
    const bool anyNotRead = std::find(toWrite.begin(), toWrite.end(), false) != toWrite.end();
    // The rules move loops into the partners' fire partitions and set their event codes and
    // delays: with the partitions not read, the zones are not the panel's. (The value counts once
    // when zones were named as not read already.)
    if (std::find(toWrite.begin(), toWrite.end(), true) == toWrite.end() ||
        LeftOutDerived(page, QStringLiteral("параметры зон"), RuleSourcesNotRead().Partitions, !anyNotRead)) {
        report.Done(zonesItem);
        return;
    }

    TZones zones;
    std::array<bool, kCount> send{};
    for (int i = 1; i <= kCount; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        if (!toWrite[k]) continue;
        TZone& z = zones[k];
        const QString state = s.Text(name("etState", i));
        z.State = 0;
        for (uint8_t n = 0; n < 3; ++n)
            if (state == kZoneStates[n]) z.State = n;
        const int norm = s.Index(name("cbNorm", i));
        z.Norm = static_cast<uint8_t>(norm == 0 || norm == 1 ? norm : 0);
        const bool normChosen = norm >= 0;
        const int partition = s.Index(name("cbRazdNum", i));
        const bool partitionChosen = partition >= 0 && partition <= 5;
        if (partitionChosen) z.Partition = static_cast<uint8_t>(partition + 1);
        z.Delay = delayByte(report, zonesItem, s.Text(name("meTO", i)), QStringLiteral("задержка на вход шлейфа %1").arg(i));
        // A loop without a partition 1 to 6, an event code or a normal state has no record the
        // panel takes: it alone is left as the panel has it, and the user is told.
        const QString event = s.Text(name("cbAdemco", i));
        const bool eventChosen = event.size() >= 3;
        if (eventChosen) z.Code = event.left(3).toStdString();
        QStringList missing;
        if (!partitionChosen) missing << QStringLiteral("не выбран раздел (от 1 до 6)");
        if (!eventChosen) missing << QStringLiteral("не выбран код события");
        if (!missing.isEmpty()) {
            CountNotWritten();
            logLine(QStringLiteral("Шлейф %1 не записан: %2").arg(i).arg(missing.join(QStringLiteral(", "))));
        }
        if (!normChosen) ReportNoSelection(page, QStringLiteral("нормальное состояние шлейфа %1").arg(i));
        send[k] = partitionChosen && eventChosen && normChosen;
    }
    SendAsOneValue([&] { Dev->WriteZones(zones, send); });
    report.Done(zonesItem);
}
