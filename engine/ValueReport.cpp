#include "engine/ValueReport.h"

TValueReport::TValueReport(TController& controller, QObject* page) : controller_(controller), page_(page) {}

int TValueReport::Plan(const QString& what, const QStringList& controls) {
    items_.push_back({what, controls, false, false});
    return static_cast<int>(items_.size()) - 1;
}

TValueReport::TItem* TValueReport::item(int handle) {
    return handle >= 0 && static_cast<size_t>(handle) < items_.size() ? &items_[static_cast<size_t>(handle)] : nullptr;
}

void TValueReport::Done(int handle) {
    TItem* i = item(handle);
    if (!i || i->Done) return;
    i->Done = true;
    itemDone(*i);
}

QString TValueReport::ValueOf(const QString& control) const {
    for (const TItem& i : items_)
        if (i.Controls.contains(control, Qt::CaseInsensitive)) return i.What;
    return {};
}

bool TValueReport::Result(int handle, bool ok) {
    if (ok) Done(handle);
    return ok;
}
