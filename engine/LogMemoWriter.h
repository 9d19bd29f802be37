#pragma once

#include <QObject>
#include <QPointer>

#include "link/LogWriter.h"

class TOutArray;

// Queues every log line as a time-stamped memo element of the output queue.
class TLogMemoWriter : public TLogWriter {
public:
    TLogMemoWriter(QObject* memo, TOutArray* outArray) : Memo(memo), OutArray(outArray) {}
    void Write(const std::string& text) override;

    QPointer<QObject> Memo;
    TOutArray* OutArray;
};
