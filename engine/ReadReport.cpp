#include "engine/ReadReport.h"

#include "engine/Controller.h"
#include "engine/NotReadMark.h"
#include "engine/PageCaptions.h"

#include <algorithm>

TReadReport::TReadReport(TController& controller, QObject* page) : TValueReport(controller, page) {
    controller_.ReadReportStarted();
}

TReadReport::~TReadReport() {
    try {
        const QString caption = page_ ? PageCaption(page_->objectName()) : QString();
        for (const TItem& i : items_)
            if (!i.Done && !i.Reported) controller_.ReportUnread(LineFor(caption, i.What));
        // The marks are those of this read: every control it planned loses the marks of earlier
        // reads first (a value read did so when it was read), then carries one for each of its
        // values this read did not get.
        for (const TItem& i : items_) readBack(i.Controls);
        for (const TItem& i : items_)
            if (!i.Done)
                for (const QString& name : i.Controls) controller_.QueueControl(page_, name, MarkNotReadPrefix + i.What);
        for (const TDerived& d : derived_) controller_.QueueControl(d.Page, d.Control, MarkRuledPrefix + d.What);
    } catch (...) {
        // Reporting must never turn a reader's end into a failure of its own.
    }
}

void TReadReport::itemDone(const TItem& item) {
    try {
        readBack(item.Controls);
    } catch (...) {
        // The marks are taken away at the report's end then.
    }
}

void TReadReport::readBack(const QStringList& controls) {
    for (const QString& name : controls)
        if (!readBack_.contains(name.toLower())) {
            readBack_ << name.toLower();
            controller_.QueueControl(page_, name, ClearNotReadText);
        }
}

void TReadReport::DerivedNotRead(const TRulesOutcome& outcome) {
    if (outcome.Changes.isEmpty() || outcome.Sources.isEmpty()) return;
    const QString why = DependsOnNotRead(outcome.Sources);
    QStringList named;  // "page/value" already named
    for (const TRuleChange& change : outcome.Changes) {
        // A value a later routine of this read reads is left to that read.
        if (!change.Page || controller_.PagesStillToCome().contains(change.Page->objectName())) continue;
        if (change.Page == page_) {
            // A value of this reader still to be read is not derived: its read decides.
            const auto pending = std::find_if(items_.begin(), items_.end(), [&](const TItem& i) {
                return !i.Done && i.Controls.contains(change.Control, Qt::CaseInsensitive);
            });
            if (pending != items_.end()) continue;
        }
        const QString what = controller_.PlannedValueOf(change.Page, change.Control);
        if (what.isEmpty()) continue;
        derived_.push_back({change.Page, change.Control, what});
        const QString key = change.Page->objectName() + QLatin1Char('/') + what;
        if (named.contains(key)) continue;
        named << key;
        controller_.ReportUnread(LineFor(PageCaption(change.Page->objectName()), what) + QStringLiteral(" — ") + why);
    }
}
QString TReadReport::DependsOnNotRead(const QStringList& sources) {
    return (sources.size() == 1 ? QStringLiteral("зависит от значения, которое не прочитано: %1")
                                : QStringLiteral("зависит от значений, которые не прочитаны: %1"))
        .arg(sources.join(QStringLiteral(", ")));
}

void TReadReport::Failed(int handle, const QString& line) {
    if (TItem* i = item(handle)) i->Reported = true;
    controller_.ReportUnread(line);
}

QString TReadReport::LineFor(const QString& pageCaption, const QString& what) {
    return QStringLiteral("Не прочитано (страница «%1»): %2").arg(pageCaption, what);
}
