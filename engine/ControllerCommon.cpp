// The general settings between the device and the general page: object number, speed,
// restart event and master key for the panel and the module, and the panel's outputs, alarm
// buttons, extra auto-test, siren on the emergency button and keypad lock by firmware version.
#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/EngineHost.h"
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

#include <array>
#include <optional>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

QString flagText(bool on) { return on ? kTrue : kFalse; }

// The output-value buttons by device state 0..3.
constexpr std::array kOutputValues{"rbBothOff", "rbFOn", "rbSOn", "rbBothOn"};

using namespace PlanControls;

// What the writers take of the page, in one call on the user-interface thread.
struct TCommonValues {
    TPageSnapshot Snap;
    QString ObjectHint;         // the default object number, the hint of etObjN
    bool ValuesEnabled = false; // RzGroupBox4: the output values apply (AT commands)
};

bool TakeCommonValues(TController& c, QObject* page, const QStringList& names, TCommonValues& v) {
    IEngineHost* host = c.Host();
    return host->UiCalls()->Run([&] {
        v.Snap.TakeHere(host, page, names);
        if (QObject* edit = c.PageControl(page, QStringLiteral("etObjN")))
            v.ObjectHint = edit->property("hint").toString();
        if (QObject* values = c.PageControl(page, QStringLiteral("RzGroupBox4")))
            v.ValuesEnabled = values->property("enabled").toBool();
    });
}

// Object number, speed and restart event: the first values of both device kinds. A value that
// could not be read is not queued: its control keeps what it showed.
void ReadCommonHead(TController& c, QObject* page, TReadReport& report, const TCommonPlan& plan) {
    c.ShowObjectNumber(page);
    uint8_t speed = 0;
    if (report.Result(plan.Speed, c.Dev->ReadSpeed(speed)))
        c.QueueControl(page, QStringLiteral("cbSpeed"), QString::number(speed));
    bool restart = false;
    if (report.Result(plan.RestartEvent, c.Dev->ReadRestartEvent(restart)))
        c.QueueControl(page, QStringLiteral("cbRstEv"), flagText(restart));
}

// A key that could not be read leaves the field as it was (an empty text would show "0000",
// which the next write would put on the device) and is reported in the log pane.
void ReadMasterKeyInto(TController& c, QObject* page, TReadReport& report, int item) {
    std::string key;
    if (c.Dev->ReadMasterKey(key)) {
        c.QueueControl(page, QStringLiteral("meMasterKey"), DeviceText(key));
        report.Done(item);
    } else {
        report.Failed(item, QStringLiteral("Мастер-ключ не прочитан, поле оставлено без изменений"));
    }
}

// A hexadecimal object number of the page; a text that is none ends the write with its line.
int ObjectNumberOf(TWriteReport& report, int item, const QString& text) {
    try {
        return static_cast<int>(HexFieldToInt(text.toStdString()));
    } catch (const EConvertError&) {
        report.Stop({item}, text.isEmpty() ? QStringLiteral("не задан № объекта")
                                           : QStringLiteral("№ объекта «%1» не является шестнадцатеричным числом").arg(text));
    }
}

// Writes the object number: the page's number, its default when the page holds 0. A text that
// is no number, or a number the device does not take, ends the write.
void WriteObjectNumber(TController& c, QObject* page, const TCommonValues& v, TWriteReport& report, int item) {
    int number = ObjectNumberOf(report, item, v.Snap.Text(QStringLiteral("etObjN")));
    if (number == 0) {
        c.QueueControl(page, QStringLiteral("etObjN"), v.ObjectHint);
        number = ObjectNumberOf(report, item, v.ObjectHint);
    }
    // After a successful change the device is addressed at its new number. A refusal has been
    // named as a command not taken.
    const bool taken = c.Dev->SetObjectNumber(number);
    report.Done(item);
    if (!taken)
        c.StopWrite(page, QStringLiteral("устройство не приняло № объекта %1")
                              .arg(QString::fromStdString(HexN(static_cast<uint32_t>(number), 4))));
}

// The item a drop-down of the page has selected; nothing, and its line, for a list without one.
std::optional<int> SelectedItem(TController& c, QObject* page, const TPageSnapshot& s, const QString& name,
                                const QString& what) {
    const int index = s.Index(name);
    if (index >= 0) return index;
    c.ReportNoSelection(page, what);
    return std::nullopt;
}

// The exchange speed; the speed item is a digit of the command.
void WriteSpeed(TController& c, QObject* page, const TPageSnapshot& s) {
    if (c.LeftOutUnread(page, s, Speed())) return;
    if (const auto item = SelectedItem(c, page, s, QStringLiteral("cbSpeed"), QStringLiteral("скорость обмена")))
        c.Dev->WriteSpeed(static_cast<uint8_t>(*item));
}

// Object number, speed, restart event: the first writes of both device kinds.
void WriteCommonHead(TController& c, QObject* page, const TCommonValues& v, TWriteReport& report, const TCommonPlan& plan) {
    const TPageSnapshot& s = v.Snap;
    WriteObjectNumber(c, page, v, report, plan.ObjectNumber);
    WriteSpeed(c, page, s);
    report.Done(plan.Speed);
    if (!c.LeftOutUnread(page, s, RestartEvent())) c.Dev->WriteRestartEvent(s.Checked(QStringLiteral("cbRstEv")));
    report.Done(plan.RestartEvent);
}

}  // namespace

void TController::ShowObjectNumber(QObject* page) {
    int number = 0;
    Dev->GetObjectNumber(number);
    QueueControl(page, QStringLiteral("etObjN"), QString::fromStdString(HexN(static_cast<uint32_t>(number), 4)));
}

void TController::ReadCommonPanel() {
    QObject* page = host_->Page(QStringLiteral("formCommon"));
    TReadReport report(*this, page);
    const TCommonPlan plan = PlanCommon(*this, report, true, false);
    ReadCommonHead(*this, page, report, plan);

    // What follows the outputs is not read when they cannot be.
    // The readers deliver only what the page can show: a control type 0 or 1 and a state 0..3,
    // an alarm-button mode "0".."2", self-test hours 0..23, a lock of "00" or 5..15 minutes.
    TOutputs outputs{};
    if (!report.Result(plan.Outputs, Dev->ReadOutputs(outputs))) return;
    QueueControl(page, QLatin1String(outputs.Control == 0 ? "rbAuto" : "rbAT"), kTrue);
    QueueControl(page, QLatin1String(kOutputValues[outputs.State]), kTrue);

    if (Planned(plan.MasterKey)) {
        ReadMasterKeyInto(*this, page, report, plan.MasterKey);
        std::string text;
        if (report.Result(plan.AlarmButtons, Dev->ReadAlarmButtons(text))) {
            const char* button = text == "2" ? "rbAlarmBtnOn4" : text == "0" ? "rbAlarmBtnOn" : "rbAlarmBtnOff";
            QueueControl(page, QLatin1String(button), kTrue);
        }
        text.clear();
        if (report.Result(plan.Autotest, Dev->ReadAutotestPeriod(text)))
            QueueControl(page, QStringLiteral("cbH4"), QString::number(HexFieldToInt(text)));
    }
    if (Planned(plan.SirenOnPanic)) {
        bool on = false;
        if (report.Result(plan.SirenOnPanic, Dev->ReadSirenOnPanic(on))) QueueControl(page, QStringLiteral("cbSyr"), flagText(on));
    }
    if (Planned(plan.KeypadLock)) {
        std::string text;
        if (report.Result(plan.KeypadLock, Dev->ReadKeypadLock(text))) {
            const int64_t minutes = HexFieldToInt(text);
            QueueControl(page, QStringLiteral("cbBK"), flagText(minutes != 0));
            if (minutes != 0) QueueControl(page, QStringLiteral("cbBK3"), QString::number(minutes - 5));
        }
    }
}

void TController::ReadCommonDevice() {
    QObject* page = host_->Page(QStringLiteral("formCommon"));
    TReadReport report(*this, page);
    const TCommonPlan plan = PlanCommon(*this, report, false, false);
    ReadCommonHead(*this, page, report, plan);
    ReadMasterKeyInto(*this, page, report, plan.MasterKey);
}

void TController::WriteCommonPanel() {
    QObject* page = host_->Page(QStringLiteral("formCommon"));
    TWriteReport report(*this, page);
    const TCommonPlan plan = PlanCommon(*this, report, true, true);
    TCommonValues v;
    const QStringList names = QStringList{QStringLiteral("etObjN")} + Speed() + RestartEvent() + Outputs() + PlanControls::MasterKey() +
                              AlarmButtons() + Autotest() + SirenOnPanic() + KeypadLock();
    if (!TakeCommonValues(*this, page, names, v)) return;
    const TPageSnapshot& s = v.Snap;

    WriteCommonHead(*this, page, v, report, plan);

    TOutputs outputs;
    outputs.Control = s.Checked(QStringLiteral("rbAuto")) ? 0 : 1;
    outputs.State = 0;
    if (v.ValuesEnabled) {
        for (uint8_t state = 0; state < kOutputValues.size(); ++state) {
            if (s.Checked(QLatin1String(kOutputValues[state]))) {
                outputs.State = state;
                break;
            }
        }
    }
    // The output values count only while they apply (control by AT commands).
    const QStringList outputFields = v.ValuesEnabled ? Outputs() : QStringList{QStringLiteral("rbAuto"), QStringLiteral("rbAT")};
    if (!LeftOutUnread(page, s, outputFields)) Dev->WriteOutputs(outputs);
    report.Done(plan.Outputs);

    if (Planned(plan.MasterKey)) {
        if (!LeftOutUnread(page, s, PlanControls::MasterKey())) Dev->WriteMasterKey(s.Text(QStringLiteral("meMasterKey")).toStdString());
        report.Done(plan.MasterKey);
        int mode = 0;
        if (s.Checked(QStringLiteral("rbAlarmBtnOn"))) mode = 0;
        if (s.Checked(QStringLiteral("rbAlarmBtnOn4"))) mode = 2;
        if (s.Checked(QStringLiteral("rbAlarmBtnOff"))) mode = 1;
        if (!LeftOutUnread(page, s, AlarmButtons())) Dev->WriteAlarmButtons(mode);
        report.Done(plan.AlarmButtons);
        if (!LeftOutUnread(page, s, Autotest()))
            if (const auto hours = SelectedItem(*this, page, s, QStringLiteral("cbH4"), QStringLiteral("период дополнительного автотеста")))
                Dev->WriteAutotestPeriod(HexN(static_cast<uint32_t>(*hours), 2));
        report.Done(plan.Autotest);
    }
    if (Planned(plan.SirenOnPanic)) {
        if (!LeftOutUnread(page, s, SirenOnPanic())) Dev->WriteSirenOnPanic(s.Checked(QStringLiteral("cbSyr")));
        report.Done(plan.SirenOnPanic);
    }
    if (Planned(plan.KeypadLock)) {
        // The lock time goes out only with the lock on; off is sent without it.
        const bool on = s.Checked(QStringLiteral("cbBK"));
        if (!LeftOutUnread(page, s, on ? KeypadLock() : QStringList{QStringLiteral("cbBK")})) {
            std::optional<int> time = 0;
            if (on) time = SelectedItem(*this, page, s, QStringLiteral("cbBK3"), QStringLiteral("время блокировки клавиатуры"));
            if (time) Dev->WriteKeypadLock(on, *time);
        }
        report.Done(plan.KeypadLock);
    }
}

void TController::WriteCommonDevice() {
    QObject* page = host_->Page(QStringLiteral("formCommon"));
    TWriteReport report(*this, page);
    const TCommonPlan plan = PlanCommon(*this, report, false, true);
    TCommonValues v;
    const QStringList names = QStringList{QStringLiteral("etObjN")} + Speed() + RestartEvent() + PlanControls::MasterKey();
    if (!TakeCommonValues(*this, page, names, v)) return;

    WriteCommonHead(*this, page, v, report, plan);
    if (!LeftOutUnread(page, v.Snap, PlanControls::MasterKey())) Dev->WriteMasterKey(v.Snap.Text(QStringLiteral("meMasterKey")).toStdString());
    report.Done(plan.MasterKey);
}
