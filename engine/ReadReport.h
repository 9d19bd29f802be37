#pragma once

#include "engine/ValueReport.h"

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

    // The log-pane line of a value that could not be read.
    static QString LineFor(const QString& pageCaption, const QString& what);
};
