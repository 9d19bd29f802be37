#include "engine/PageSnapshot.h"

#include "engine/EngineHost.h"
#include "engine/NotReadMark.h"
#include "engine/UiCalls.h"

#include <QVariant>

namespace {

TPageSnapshot::TValue readControl(QObject* control) {
    TPageSnapshot::TValue v;
    if (!control) return v;
    v.Present = true;
    const QVariant text = control->property("text");
    const QVariant currentText = control->property("currentText");
    v.Text = text.isValid() ? text.toString() : currentText.toString();
    v.Checked = control->property("checked").toBool();
    const QVariant index = control->property("currentIndex");
    v.Index = index.isValid() ? index.toInt() : -1;
    v.Number = control->property("value").toInt();
    v.Visible = control->property("visible").toBool();
    v.NotRead = NotReadValuesOf(control);
    return v;
}

} // namespace

void TPageSnapshot::TakeHere(IEngineHost* host, QObject* page, const QStringList& names) {
    values_.clear();
    for (const QString& name : names)
        values_.insert(name.toLower(), readControl(page ? host->PageControl(page, name) : nullptr));
}

bool TPageSnapshot::Take(IEngineHost* host, QObject* page, const QStringList& names) {
    return host->UiCalls()->Run([&] { TakeHere(host, page, names); });
}

QStringList TPageSnapshot::NotRead(const QStringList& names) const {
    QStringList values;
    for (const QString& name : names)
        for (const QString& what : Value(name).NotRead)
            if (!values.contains(what)) values << what;
    return values;
}
