#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// After a read, a value the device did not give is marked on its page: its controls carry the
// dynamic property NotReadProperty, whose text names the value as the log pane does. Every
// page writer leaves a marked value out. The mark goes when the user sets the value, a settings
// file or the defaults replace the page's values, or a later read gets it.

inline constexpr const char* NotReadProperty = "notRead";

// Texts of the output queue to a page's value control: the read could not get its value (the
// text after the prefix names it), or a read got it.
inline const QString MarkNotReadPrefix = QStringLiteral("\x01" "NotRead:");
inline const QString ClearNotReadText = QStringLiteral("\x01" "ReadBack");

// The value a marked control belongs to; empty when the control carries no mark.
inline QString NotReadValueOf(const QObject* control)
{
    return control ? control->property(NotReadProperty).toString() : QString();
}
