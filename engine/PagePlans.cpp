/*
 * Builds, for each settings page, the plan of the value groups that a read or write covers. Each
 * group goes to TValueReport::Plan under the name the log pane uses, together with the object
 * names of its controls, and the result is kept in the page's plan. A group whose firmware gate
 * fails is not planned, so its field keeps the plan type's default. PlanControls builds the
 * control names from fixed prefixes and numbers.
 */
#include "engine/PagePlans.h"

#include "engine/Controller.h"
#include "engine/FirmwareVersion.h"
#include "engine/ValueReport.h"

namespace {

QString Named(const char* prefix, int number) { return QLatin1String(prefix) + QString::number(number); }

// The order is number-major: Numbered({"a", "b"}, 2) gives a1, b1, a2, b2, so each numbered
// record's fields stay together.
QStringList Numbered(std::initializer_list<const char*> prefixes, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        for (const char* prefix : prefixes) names << Named(prefix, i);
    return names;
}

// Firmware from which a panel keeps each value.
constexpr int kKeyAndButtonsGate = 33;
constexpr int kSirenAndCancelGate = 38;
constexpr int kLockGate = 39;
constexpr int kSirenDurationGate = 15;
constexpr int kEventLimitGate = 21;
constexpr int kNominalsGate = 27;

}  // namespace

namespace PlanControls {
QStringList Speed() { return {QStringLiteral("cbSpeed")}; }
QStringList RestartEvent() { return {QStringLiteral("cbRstEv")}; }
QStringList Outputs() {
    return {QStringLiteral("rbAuto"), QStringLiteral("rbAT"),  QStringLiteral("rbBothOff"),
            QStringLiteral("rbFOn"),  QStringLiteral("rbSOn"), QStringLiteral("rbBothOn")};
}
QStringList MasterKey() { return {QStringLiteral("meMasterKey")}; }
QStringList AlarmButtons() {
    return {QStringLiteral("rbAlarmBtnOn"), QStringLiteral("rbAlarmBtnOn4"), QStringLiteral("rbAlarmBtnOff")};
}
QStringList Autotest() { return {QStringLiteral("cbH4")}; }
QStringList SirenOnPanic() { return {QStringLiteral("cbSyr")}; }
QStringList KeypadLock() { return {QStringLiteral("cbBK"), QStringLiteral("cbBK3")}; }

// There are nine fields per partition and five per zone, each suffixed with its number from 1 to
// 6, which gives 54 and 30 names.
constexpr std::initializer_list<const char*> kPartitionFields{"etState", "cbState", "cbQuick1", "cbQuick2", "cbEmpty",
                                                              "cbSiren", "cb24h",   "meIN",     "cbFire"};
constexpr std::initializer_list<const char*> kZoneFields{"etState", "cbNorm", "cbRazdNum", "cbAdemco", "meTO"};
QStringList PartitionRecord() { return Numbered(kPartitionFields, 6); }
QStringList ZoneRecord() { return Numbered(kZoneFields, 6); }
QStringList PartitionFields(int p) {
    QStringList names;
    for (const char* prefix : kPartitionFields) names << Named(prefix, p);
    return names;
}
QStringList ZoneFields(int i) {
    QStringList names;
    for (const char* prefix : kZoneFields) names << Named(prefix, i);
    return names;
}
QStringList SirenDuration() { return {QStringLiteral("etSyr")}; }
QStringList EventLimit() { return {QStringLiteral("meCA"), QStringLiteral("cbWithoutLimit")}; }
QStringList ExitButton() { return Numbered({"CheckBox"}, 6); }
QStringList SirenOffOnCancel() { return {QStringLiteral("cbSyr1")}; }

QStringList ProgrammingCode() { return {QStringLiteral("meMCode")}; }
QString CodeEdit(int row) { return Named("etCode", row); }
// Row and partition numbers are joined without a separator: row 3, partition 5 gives cbRazd35, and
// row 10, partition 1 gives cbRazd101.
QString CodePartitionBox(int row, int partition) { return QStringLiteral("cbRazd%1%2").arg(row).arg(partition); }
QString CodeDuressBox(int row) { return Named("cbForce", row); }
// Ten rows of eight names each: the code edit, its six partition boxes, then its duress box.
QStringList CodeRows() {
    QStringList names;
    for (int i = 1; i <= 10; ++i) {
        names << CodeEdit(i);
        for (int j = 1; j <= 6; ++j) names << CodePartitionBox(i, j);
        names << CodeDuressBox(i);
    }
    return names;
}

// The security prefixes come before the fire prefixes, each followed by the number n.
QStringList LoopThresholds(int n) {
    QStringList names;
    for (const char* prefix : SecurityThresholdEdits) names << Named(prefix, n);
    for (const char* prefix : FireThresholdEdits) names << Named(prefix, n);
    return names;
}
QString Nominal(int resistor, int n) { return QStringLiteral("etNomZone%1%2").arg(resistor).arg(n); }
// For each n from 1 to 3 in turn, resistors 1 to 3 are listed; Nominal puts the resistor digit
// first, so the list starts etNomZone11, etNomZone21, etNomZone31, etNomZone12.
QStringList Nominals() {
    QStringList names;
    for (int n = 1; n <= 3; ++n)
        for (int r = 1; r <= 3; ++r) names << Nominal(r, n);
    return names;
}

// The grid SG belongs both to this group and to NetworkGrid.
QStringList NetworkList() { return {QStringLiteral("etKBSNum"), QStringLiteral("SG")}; }
QStringList NetworkGrid() { return {QStringLiteral("SG")}; }
QStringList LinkLossCode() { return {QStringLiteral("cbACIDcode")}; }
}  // namespace PlanControls

TCommonPlan PlanCommon(const TController& c, TValueReport& report, bool panel, bool write) {
    using namespace PlanControls;
    TCommonPlan plan;
    // The object number is planned only for a write.
    if (write) plan.ObjectNumber = report.Plan(QStringLiteral("№ объекта"), {QStringLiteral("etObjN")});
    plan.Speed = report.Plan(QStringLiteral("скорость обмена"), Speed());
    plan.RestartEvent = report.Plan(QStringLiteral("событие рестарта панели"), RestartEvent());
    // A device that is not a panel gets the master key without any firmware gate, and none of the
    // panel's groups.
    if (!panel) {
        plan.MasterKey = report.Plan(QStringLiteral("мастер-ключ"), MasterKey());
        return plan;
    }
    plan.Outputs = report.Plan(QStringLiteral("параметры выходов"), Outputs());
    // A panel's master key, unlike the non-panel case, depends on this gate, along with the alarm
    // buttons and the autotest.
    if (c.Gate(kKeyAndButtonsGate)) {
        plan.MasterKey = report.Plan(QStringLiteral("мастер-ключ"), MasterKey());
        plan.AlarmButtons = report.Plan(QStringLiteral("режим работы тревожных кнопок"), AlarmButtons());
        plan.Autotest = report.Plan(QStringLiteral("дополнительный автотест"), Autotest());
    }
    // The same gate also decides the siren-off on cancel in PlanPartitions.
    if (c.Gate(kSirenAndCancelGate))
        plan.SirenOnPanic =
            report.Plan(QStringLiteral("включение сирены при нажатии кнопки \"Экстренная помощь\""), SirenOnPanic());
    if (c.Gate(kLockGate)) plan.KeypadLock = report.Plan(QStringLiteral("блокировка клавиатуры"), KeypadLock());
    return plan;
}

TPartitionsPlan PlanPartitions(const TController& c, TValueReport& report) {
    using namespace PlanControls;
    TPartitionsPlan plan;
    plan.Record = report.Plan(QStringLiteral("параметры разделов"), PartitionRecord());
    if (c.Gate(kSirenDurationGate)) plan.SirenDuration = report.Plan(QStringLiteral("длительность сирены"), SirenDuration());
    if (c.Gate(kEventLimitGate))
        plan.EventLimit = report.Plan(QStringLiteral("количество событий по разделу"), EventLimit());
    // The exit-button boxes CheckBox1 to CheckBox6 are planned on every firmware.
    plan.ExitButton = report.Plan(QStringLiteral("разделы, назначенные на кнопку \"EXIT\""), ExitButton());
    if (c.Gate(kSirenAndCancelGate))
        plan.SirenOffOnCancel =
            report.Plan(QStringLiteral("выключение сирены при нажатии кнопки \"Отмена\""), SirenOffOnCancel());
    return plan;
}

int PlanZones(TValueReport& report) { return report.Plan(QStringLiteral("параметры зон"), PlanControls::ZoneRecord()); }

TCodesPlan PlanCodes(TValueReport& report) {
    TCodesPlan plan;
    plan.ProgrammingCode = report.Plan(QStringLiteral("код для программирования"), PlanControls::ProgrammingCode());
    plan.Entries = report.Plan(QStringLiteral("коды постановки/снятия"), PlanControls::CodeRows());
    return plan;
}

TLoopsPlan PlanLoops(const TController& c, TValueReport& report) {
    TLoopsPlan plan;
    // Thresholds index 0 to 2 holds the groups for numbers 1 to 3, and each group's name carries
    // its number.
    for (int n = 1; n <= 3; ++n)
        plan.Thresholds[static_cast<size_t>(n - 1)] =
            report.Plan(QStringLiteral("пороговые значения шлейфа АЦП %1").arg(n), PlanControls::LoopThresholds(n));
    if (c.Gate(kNominalsGate)) plan.Nominals = report.Plan(QStringLiteral("номиналы резисторов"), PlanControls::Nominals());
    return plan;
}

TKbdsPlan PlanKbds(const TController& c, TValueReport& report) {
    TKbdsPlan plan;
    plan.List = report.Plan(QStringLiteral("количество Торвикс, подключенных к RS485"), PlanControls::NetworkList());
    // The link-loss code is gated through ModuleFrom1005 on the controller's Major and Minor
    // rather than through Gate.
    if (ModuleFrom1005(c.Major, c.Minor))
        plan.LinkLossCode =
            report.Plan(QStringLiteral("код тревоги при пропадании связи с панелью"), PlanControls::LinkLossCode());
    return plan;
}

// This group is planned with a name only and no controls.
int PlanHistory(TValueReport& report) { return report.Plan(QStringLiteral("указатель истории")); }
