/*
 * Splits a log pane's text into request and answer pairs by scanning for the three entry markers.
 */
#include "guisupport/LoggedTries.h"

#include <QRegularExpression>

std::vector<TLoggedTry> LoggedTries(const QString& logText) {
    std::vector<TLoggedTry> tries;
    // A "$$$: " entry never becomes a try, but it still ends the body of the entry before it.
    static const QRegularExpression marker(QStringLiteral("(#com<-: |@com->: |\\$\\$\\$: )"));
    qsizetype at = logText.indexOf(marker);
    while (at >= 0) {
        const QRegularExpressionMatch m = marker.match(logText, at);
        const qsizetype start = m.capturedEnd();
        const qsizetype next = logText.indexOf(marker, start);
        // An entry ends at the line break before the next one's line (its time stamp, then the
        // marker).
        const qsizetype end = next < 0 ? logText.size() : logText.lastIndexOf(u'\n', next);
        // The max keeps the length at zero when the last line break before the next marker falls
        // before this body's start.
        const std::string body = logText.mid(start, std::max<qsizetype>(0, end - start)).toLatin1().toStdString();
        if (m.captured(1) == QStringLiteral("#com<-: "))
            tries.push_back({body.substr(0, body.find_first_of("\r\n")), std::string()});
        else if (m.captured(1) == QStringLiteral("@com->: ") && !tries.empty())
            tries.back().answer = body;
        at = next;
    }
    return tries;
}
