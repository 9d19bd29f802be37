#pragma once

#include "engine/EngineHost.h"
#include "engine/ValueReport.h"

#include <vector>

// The values of one page reader. Every value not read when the reader ends, also when it ends
// early or by an error or was never reached, gets its own time-stamped line in the log pane
// naming the page and the value, and counts towards the controller's number of values not
// read. The controls of the values the reader planned lose the marks of earlier reads; those
// of a value it did not read are then marked as not read on the page (every writer leaves them
// out, and the page shows there what it showed before the read). A control can show more than
// one value and carries a mark for each value not read.
class TReadReport : public TValueReport {
public:
    TReadReport(TController& controller, QObject* page);
    ~TReadReport() override;

    // The value could not be read and is reported now with a line of its own.
    void Failed(int item, const QString& line);
    // The loop and partition rules ran over values a read could not get and changed the controls
    // of `outcome`: those values are not the device's either. Each is named as not read (with
    // the values it depends on) and counted once per value, and marked when the report ends. A
    // control of a value this reader has still to read is left to that read.
    void DerivedNotRead(const TRulesOutcome& outcome);

    // The log-pane line of a value that could not be read.
    static QString LineFor(const QString& pageCaption, const QString& what);
    // Why a value the page rules derive from values a read could not get (`sources`) is not the
    // device's: it depends on them.
    static QString DependsOnNotRead(const QStringList& sources);

protected:
    // A value read: its controls lose the marks of earlier reads at once, so that the rules the
    // reader has re-applied next see it as read.
    void itemDone(const TItem& item) override;

private:
    void readBack(const QStringList& controls);
    QStringList readBack_;  // controls whose earlier marks are taken away, lower case
    struct TDerived {
        QObject* Page;
        QString Control;
        QString What;
    };
    std::vector<TDerived> derived_;
};
