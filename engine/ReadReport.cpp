#include "engine/ReadReport.h"

#include "engine/Controller.h"
#include "engine/PageCaptions.h"

TReadReport::TReadReport(TController& controller, QObject* page)
    : controller_(controller), caption_(page ? PageCaption(page->objectName()) : QString()) {
    controller_.ReadReportStarted();
}

TReadReport::~TReadReport() {
    try {
        for (const TItem& item : items_)
            if (!item.Read) controller_.ReportUnread(LineFor(caption_, item.What));
    } catch (...) {
        // Reporting must never turn a reader's end into a failure of its own.
    }
}

int TReadReport::Plan(const QString& what) {
    items_.push_back({what, false});
    return static_cast<int>(items_.size()) - 1;
}

void TReadReport::Read(int item) {
    if (item >= 0 && static_cast<size_t>(item) < items_.size()) items_[static_cast<size_t>(item)].Read = true;
}

void TReadReport::Failed(int item, const QString& line) {
    Read(item);
    controller_.ReportUnread(line);
}

bool TReadReport::Result(int item, bool ok) {
    if (ok) Read(item);
    return ok;
}

QString TReadReport::LineFor(const QString& pageCaption, const QString& what) {
    return QStringLiteral("Не прочитано (страница «%1»): %2").arg(pageCaption, what);
}
