#include "engine/WriteReport.h"

#include "engine/Controller.h"

TWriteReport::~TWriteReport() {
    try {
        for (const TItem& i : items_)
            if (!i.Done) controller_.ReportNotWritten(page_, i.What, QStringLiteral("запись остановлена раньше"));
    } catch (...) {
        // Reporting must never turn a writer's end into a failure of its own.
    }
}

void TWriteReport::Stop(std::initializer_list<int> handles, const QString& why) {
    for (int handle : handles)
        if (TItem* i = item(handle); i && !i->Done) {
            i->Done = true;
            controller_.CountNotWritten();
        }
    controller_.StopWrite(page_, why);
}
