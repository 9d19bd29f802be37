/*
 * Measures the horizontal room a line edit or drop-down list gives its text, asking the widget's
 * own style for the text rectangle, so a test can tell whether a string shows whole; an editable
 * list is measured through its line edit.
 */
#include "guisupport/TextRoom.h"

#include "ui/TextFit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace {

// A line edit keeps this many pixels clear on each side of its text.
constexpr int kLineEditMargin = 2;

int lineEditRoom(const QLineEdit* edit) {
    const QStyleOptionFrame option = LineEditFrameOption(edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins text = edit->textMargins();
    // For example, contents 100 px wide with text margins 3 and 3 leave 100 - 3 - 3 - 4 = 90 px.
    return contents.width() - text.left() - text.right() - 2 * kLineEditMargin;
}

}  // namespace

int TextRoom(const QWidget* control) {
    if (const auto* box = qobject_cast<const QComboBox*>(control)) {
        if (box->isEditable() && box->lineEdit()) return lineEditRoom(box->lineEdit());
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        option.frame = box->hasFrame();
        option.rect = box->rect();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        return field.width() - 2;  // the label keeps one pixel clear on each side
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return lineEditRoom(edit);
    return -1;
}

bool TextFits(const QWidget* control, const QString& text) {
    // For a control of another kind the room is -1, so even an empty text does not fit.
    return control->fontMetrics().horizontalAdvance(text) <= TextRoom(control);
}
