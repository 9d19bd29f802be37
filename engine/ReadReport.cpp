#include "engine/ReadReport.h"

#include "engine/Controller.h"
#include "engine/NotReadMark.h"
#include "engine/PageCaptions.h"

#include <QSet>

TReadReport::TReadReport(TController& controller, QObject* page) : TValueReport(controller, page) {
    controller_.ReadReportStarted();
}

TReadReport::~TReadReport() {
    try {
        const QString caption = page_ ? PageCaption(page_->objectName()) : QString();
        for (const TItem& i : items_)
            if (!i.Done && !i.Reported) controller_.ReportUnread(LineFor(caption, i.What));
        // The marks are those of this read: every control it planned loses the marks of earlier
        // reads first, then carries one for each of its values this read did not get.
        QSet<QString> cleared;
        for (const TItem& i : items_)
            for (const QString& name : i.Controls)
                if (!cleared.contains(name.toLower())) {
                    cleared.insert(name.toLower());
                    controller_.QueueControl(page_, name, ClearNotReadText);
                }
        for (const TItem& i : items_)
            if (!i.Done)
                for (const QString& name : i.Controls) controller_.QueueControl(page_, name, MarkNotReadPrefix + i.What);
    } catch (...) {
        // Reporting must never turn a reader's end into a failure of its own.
    }
}

void TReadReport::Failed(int handle, const QString& line) {
    if (TItem* i = item(handle)) i->Reported = true;
    controller_.ReportUnread(line);
}

QString TReadReport::LineFor(const QString& pageCaption, const QString& what) {
    return QStringLiteral("Не прочитано (страница «%1»): %2").arg(pageCaption, what);
}
