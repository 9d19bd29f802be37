#pragma once

#include <QStringList>
#include <QStyleOptionFrame>

class QComboBox;
class QLineEdit;

// Widths that show a text whole in a control, in the control's own font and style, so that
// fixed layouts hold their texts whatever font the desktop gives the program.

// The width of an edit that shows the widest of `texts` without cutting it.
int EditWidthFor(const QLineEdit* edit, const QStringList& texts);
// The width of a drop-down list (or editable box) that shows the widest of `texts` in its field.
int ComboWidthFor(const QComboBox* box, const QStringList& texts);
// The style option a line edit paints its frame and text area with.
QStyleOptionFrame LineEditFrameOption(const QLineEdit* edit);
