#pragma once

#include "engine/ValueReport.h"

#include <initializer_list>

// The values of one page writer. A value the writer has not dealt with when it ends (the line
// failed, a stop came, a text of the page did not convert, or the writer was never reached) was
// not written: it gets its own time-stamped line in the log pane naming the page and the value,
// and counts towards the number of values not written.
class TWriteReport : public TValueReport {
public:
    using TValueReport::TValueReport;
    ~TWriteReport() override;

    // Ends the writer here because of `items` (a text of theirs that does not convert, a clash):
    // one log-pane line says why, and each of them counts as not written. What the writer sent
    // before stays sent; its values after them are accounted for as the report ends.
    [[noreturn]] void Stop(std::initializer_list<int> items, const QString& why);
};
