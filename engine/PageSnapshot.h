#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class IEngineHost;

// The values of a page's controls as they stood at one moment, taken on the user-interface
// thread (every page writer takes one before its first command). Each control is read through
// its properties: "text" (edits, labels), "checked" (check boxes, radio buttons),
// "currentIndex" and "currentText" (drop-down lists), "value" (spin edits), "visible".
class TPageSnapshot {
public:
    struct TValue {
        bool Present = false;
        QString Text;
        bool Checked = false;
        int Index = -1;
        int Number = 0;
        bool Visible = false;
        QStringList NotRead;  // the values the control shows that a read could not get
    };

    // Reads the named controls of `page` on the user-interface thread and waits for it. A name
    // that the page lacks gives a value with Present false. Returns false when the call could not
    // run (the program is shutting down).
    bool Take(IEngineHost* host, QObject* page, const QStringList& names);
    // The same, done directly; only on the user-interface thread.
    void TakeHere(IEngineHost* host, QObject* page, const QStringList& names);

    TValue Value(const QString& name) const { return values_.value(name.toLower()); }
    QString Text(const QString& name) const { return Value(name).Text; }
    bool Checked(const QString& name) const { return Value(name).Checked; }
    int Index(const QString& name) const { return Value(name).Index; }
    // The values that a read could not get and that the named controls show, each once, in the
    // order of the names; empty when none carries such a mark.
    QStringList NotRead(const QStringList& names) const;

private:
    QHash<QString, TValue> values_;
};
