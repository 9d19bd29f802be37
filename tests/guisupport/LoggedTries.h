#pragma once

#include <QString>

#include <string>
#include <vector>

// One try of a transaction as the log pane shows it.
struct TLoggedTry {
    std::string request;  // the frame, without its CR
    std::string answer;   // as received; empty when none came
};

// The tries in a log pane's text, in order: each "#com<-: " line with the "@com->: " line after
// it (an answer may span lines: it runs up to the next entry's line).
std::vector<TLoggedTry> LoggedTries(const QString& logText);
