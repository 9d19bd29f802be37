#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// After a read, a value the device did not give is marked on its page: its controls carry the
// dynamic property NotReadProperty, the list of the values not read that the control shows,
// each named as the log pane names it (a grid row can belong to the list and to a row of it).
// Every page writer leaves a marked value out. The mark goes when the user sets the value, a
// settings file or the defaults replace the page's values, or a later read gets it; it stays
// over a disconnect, so that a write to the next device leaves the value out as well.

inline constexpr const char* NotReadProperty = "notRead";

// Texts of the output queue to a page's value control: the read could not get one of its
// values (the text after the prefix names it), or a read takes away the control's marks.
inline const QString MarkNotReadPrefix = QStringLiteral("\x01" "NotRead:");
// The same for a value the read got that the page rules would have changed from values not read:
// the control keeps the read's value (it is not put back to what it showed before the read), but
// counts as not read.
inline const QString MarkRuledPrefix = QStringLiteral("\x01" "NotReadRuled:");
inline const QString ClearNotReadText = QStringLiteral("\x01" "ReadBack");

// The values not read that a control shows; empty when it carries no mark.
inline QStringList NotReadValuesOf(const QObject* control)
{
    return control ? control->property(NotReadProperty).toStringList() : QStringList();
}
