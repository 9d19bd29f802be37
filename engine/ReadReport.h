#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class TController;

// What one page reader sets out to read from the device, value by value (a record read by one
// command counts as one). Every value not marked as read when the reader ends, also when it
// ends early or by an error, gets its own time-stamped line in the log pane naming the page and
// the value, and counts towards the controller's number of values not read. The controls a
// value is shown in are then marked as not read on the page (every writer leaves them out);
// those of a value read lose such a mark.
class TReadReport {
public:
    // `page`: the settings page the values belong to; the log pane names it as the page tree does.
    TReadReport(TController& controller, QObject* page);
    ~TReadReport();
    TReadReport(const TReadReport&) = delete;
    TReadReport& operator=(const TReadReport&) = delete;

    // Adds a value the reader is about to try, with the names of the page controls it is shown
    // in; returns its handle.
    int Plan(const QString& what, const QStringList& controls = {});
    // The value was read and shown.
    void Read(int item);
    // Marks it read when `ok`; returns `ok`.
    bool Result(int item, bool ok);
    // The value could not be read and is reported now with a line of its own.
    void Failed(int item, const QString& line);

    // The log-pane line of a value that could not be read.
    static QString LineFor(const QString& pageCaption, const QString& what);

private:
    struct TItem {
        QString What;
        QStringList Controls;
        bool Read = false;
        bool Reported = false;  // its line went to the log pane already
    };
    TController& controller_;
    QObject* page_;
    QString caption_;
    std::vector<TItem> items_;
};
