#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class TController;

// The values one page routine sets out to read or write, value by value (a record sent or read
// by one command, or by a run of commands, counts as one), each with the names of the page
// controls it is shown in. The routine plans every value before its first command and marks
// each one done as it has dealt with it; what a routine leaves undone, because it ended early
// (a failed line, a stop, an error) or was never reached, is accounted for when the report
// ends (see TReadReport and TWriteReport).
class TValueReport {
public:
    TValueReport(TController& controller, QObject* page);
    virtual ~TValueReport() = default;
    TValueReport(const TValueReport&) = delete;
    TValueReport& operator=(const TValueReport&) = delete;

    // Adds a value, with the page controls that show it; returns its handle.
    int Plan(const QString& what, const QStringList& controls = {});
    // The value was dealt with: read and shown, or written (or left out with a line of its own).
    void Done(int item);
    // Marks it done when `ok`; returns `ok`.
    bool Result(int item, bool ok);

    QObject* Page() const { return page_; }
    // The value a control shows, as planned (the first that names it); empty when none does.
    QString ValueOf(const QString& control) const;

protected:
    struct TItem {
        QString What;
        QStringList Controls;
        bool Done = false;
        bool Reported = false;  // its line went to the log pane already
    };
    TItem* item(int handle);
    // An item has just been marked done.
    virtual void itemDone(const TItem&) {}

    TController& controller_;
    QObject* page_;
    std::vector<TItem> items_;
};
