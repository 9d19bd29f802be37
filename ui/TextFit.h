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
// Makes a drop-down list's open list show every item whole: the items are drawn as in a plain
// item view (the text between the view's item margins) and the list is at least as wide as its
// widest item, however narrow the closed box. Run again whenever the items change.
void FitListToItems(QComboBox* box);
// The style option a line edit paints its frame and text area with.
QStyleOptionFrame LineEditFrameOption(const QLineEdit* edit);
