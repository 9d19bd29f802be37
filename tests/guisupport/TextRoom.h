#pragma once

#include <QString>

class QWidget;

// The room a control gives its text, measured the way Qt lays the text out in it: a line
// edit's contents rectangle less its text margins, or the field of a drop-down list. -1 for a
// control of another kind.
int TextRoom(const QWidget* control);
// Whether `text` shows whole in the control, in the control's font.
bool TextFits(const QWidget* control, const QString& text);
