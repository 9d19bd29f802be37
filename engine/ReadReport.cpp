#include "engine/ReadReport.h"

#include "engine/Controller.h"
#include "engine/NotReadMark.h"
#include "engine/PageCaptions.h"

TReadReport::TReadReport(TController& controller, QObject* page)
    : controller_(controller), page_(page), caption_(page ? PageCaption(page->objectName()) : QString()) {
    controller_.ReadReportStarted();
}

TReadReport::~TReadReport() {
    try {
        for (const TItem& item : items_)
            if (!item.Read && !item.Reported) controller_.ReportUnread(LineFor(caption_, item.What));
        // The marks of the values read go first: a control that also shows a value not read
        // (a row of a list) keeps its mark.
        for (const TItem& item : items_)
            if (item.Read)
                for (const QString& name : item.Controls) controller_.QueueControl(page_, name, ClearNotReadText);
        for (const TItem& item : items_)
            if (!item.Read)
                for (const QString& name : item.Controls) controller_.QueueControl(page_, name, MarkNotReadPrefix + item.What);
    } catch (...) {
        // Reporting must never turn a reader's end into a failure of its own.
    }
}

int TReadReport::Plan(const QString& what, const QStringList& controls) {
    items_.push_back({what, controls, false, false});
    return static_cast<int>(items_.size()) - 1;
}

void TReadReport::Read(int item) {
    if (item >= 0 && static_cast<size_t>(item) < items_.size()) items_[static_cast<size_t>(item)].Read = true;
}

void TReadReport::Failed(int item, const QString& line) {
    if (item >= 0 && static_cast<size_t>(item) < items_.size()) items_[static_cast<size_t>(item)].Reported = true;
    controller_.ReportUnread(line);
}

bool TReadReport::Result(int item, bool ok) {
    if (ok) Read(item);
    return ok;
}

QString TReadReport::LineFor(const QString& pageCaption, const QString& what) {
    return QStringLiteral("Не прочитано (страница «%1»): %2").arg(pageCaption, what);
}
