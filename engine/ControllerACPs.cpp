// The analogue settings of the panel's three detector loops between the device and the
// loop-threshold page: five ADC thresholds per loop, shown on both layouts of the loop, and
// from firmware 0.27 on the three resistor nominals of each loop.
#include "engine/Controller.h"

#include "engine/Conversions.h"
#include "engine/EngineHost.h"
#include "engine/OutArray.h"
#include "engine/PagePlans.h"
#include "engine/PageSnapshot.h"
#include "engine/ReadReport.h"
#include "engine/WriteReport.h"
#include "link/Hex.h"

#include <QStringList>

#include <array>

namespace {

using PlanControls::FireThresholdEdits;
using PlanControls::Nominal;
using PlanControls::SecurityThresholdEdits;

// The device thresholds the fire layout shows: it has no fourth one.
constexpr std::array<size_t, 4> kFireThresholds{0, 1, 2, 4};
constexpr size_t kNominalsLength = 20;
constexpr uint8_t kNotSet = 0xFF;

QString Named(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

// A nominal as the edit shows it: 255 (not set) as an empty text.
QString NominalText(int64_t value)
{
    return value == kNotSet ? QString() : QString::number(value);
}

// A nominal edit's text as the device takes it: a number 0..255 as two hexadecimal digits;
// anything else, an empty field included, as "FF" (not set).
std::string NominalHex(const QString& text)
{
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    return HexN(number && value >= 0 && value <= kNotSet ? static_cast<uint32_t>(value) : kNotSet, 2);
}

}  // namespace

void TController::ReadACPs()
{
    QObject* page = host_->Page(QStringLiteral("formACPs"));
    TReadReport report(*this, page);
    const TLoopsPlan plan = PlanLoops(*this, report);

    for (int n = 1; n <= 3; ++n) {
        std::array<int, 5> t{};
        if (!Dev->ReadLoopThresholds(static_cast<uint8_t>(n), t))
            continue;  // this loop keeps what it showed
        for (size_t i = 0; i < t.size(); ++i)
            Out()->AddTriSlider(PageControl(page, Named("tsn", n)), static_cast<int32_t>(i), QString::number(t[i]));
        for (size_t j = 0; j < kFireThresholds.size(); ++j)
            Out()->AddTriSlider(PageControl(page, Named("ts2n", n)), static_cast<int32_t>(j),
                                QString::number(t[kFireThresholds[j]]));
        for (size_t i = 0; i < t.size(); ++i)
            QueueControl(page, Named(SecurityThresholdEdits[i], n), AdcToText(t[i]));
        for (size_t j = 0; j < kFireThresholds.size(); ++j)
            QueueControl(page, Named(FireThresholdEdits[j], n), AdcToText(t[kFireThresholds[j]]));
        report.Done(plan.Thresholds[static_cast<size_t>(n - 1)]);
    }

    if (!Planned(plan.Nominals))
        return;
    // The reader delivers the record only as twenty hexadecimal digits; otherwise every
    // nominal edit keeps what it showed.
    std::string text;
    if (!report.Result(plan.Nominals, Dev->ReadLoopResistors(text) && text.size() == kNominalsLength))
        return;
    for (int n = 1; n <= 3; ++n) {
        const size_t at = static_cast<size_t>(6 * (n - 1));
        for (int r = 1; r <= 3; ++r)
            QueueControl(page, Nominal(r, n), NominalText(HexFieldToInt(text.substr(at + 2 * static_cast<size_t>(r - 1), 2))));
    }
}

void TController::WriteACPs()
{
    QObject* page = host_->Page(QStringLiteral("formACPs"));
    TWriteReport report(*this, page);
    const TLoopsPlan plan = PlanLoops(*this, report);
    QStringList names = PlanControls::Nominals();
    for (int n = 1; n <= 3; ++n)
        names << PlanControls::LoopThresholds(n);
    TPageSnapshot snap;
    if (!snap.Take(host_, page, names))
        return;

    for (int n = 1; n <= 3; ++n) {
        const int item = plan.Thresholds[static_cast<size_t>(n - 1)];
        if (LeftOutUnread(page, snap, PlanControls::LoopThresholds(n))) {
            report.Done(item);
            continue;
        }
        std::array<int, 5> codes{};
        std::array<bool, 5> send{};
        for (size_t i = 0; i < codes.size(); ++i) {
            // A text that is no resistance (no number, negative, infinite) is left out, as the
            // panel has it: read as 0 it would go out as an open loop, "-0,5" as a code beyond
            // every threshold.
            QString why;
            const std::optional<int32_t> code = ThresholdCode(snap.Text(Named(SecurityThresholdEdits[i], n)), why);
            send[i] = code.has_value();
            if (!code) {
                ReportNotWritten(page, QStringLiteral("порог %1 шлейфа АЦП %2").arg(i + 1).arg(n), why);
                continue;
            }
            codes[i] = *code;
        }
        SendAsOneValue([&] { Dev->WriteLoopThresholds(static_cast<uint8_t>(n), codes, send); });
        report.Done(item);
    }

    if (!Planned(plan.Nominals))
        return;
    if (!LeftOutUnread(page, snap, PlanControls::Nominals())) {
        std::string text;
        for (int n = 1; n <= 3; ++n)
            for (int r = 1; r <= 3; ++r)
                text += NominalHex(snap.Text(Nominal(r, n)));
        text += HexN(kNotSet, 2);
        Dev->WriteLoopResistors(text);
    }
    report.Done(plan.Nominals);
}
