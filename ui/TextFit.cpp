#include "ui/TextFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The margin a line edit keeps on each side of its text.
constexpr int kEditTextMargin = 2;

int widest(const QFontMetrics& metrics, const QStringList& texts)
{
    int width = 0;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

}  // namespace

QStyleOptionFrame LineEditFrameOption(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return option;
}

int EditWidthFor(const QLineEdit* edit, const QStringList& texts)
{
    const QStyleOptionFrame option = LineEditFrameOption(edit);
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    const int text = widest(edit->fontMetrics(), texts) + 2 * kEditTextMargin + margins.left() + margins.right();
    // One pixel more: a text exactly as wide as the room is drawn with its last column cut.
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text + 1, edit->height()), edit).width();
}

int ComboWidthFor(const QComboBox* box, const QStringList& texts)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    int text = widest(box->fontMetrics(), texts);
    // An editable box's text sits in a line edit, with that edit's margins.
    text += box->isEditable() ? 2 * kEditTextMargin + 1 : 2;
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, box->height()), box).width();
}

void FitListToItems(QComboBox* box)
{
    QAbstractItemView* list = box->view();
    // The combo box's own menu-like delegate sizes its items by the list, not by their text.
    if (!qobject_cast<QStyledItemDelegate*>(box->itemDelegate()))
        box->setItemDelegate(new QStyledItemDelegate(box));
    // One pixel more: a text exactly as wide as its room is drawn with its last column cut.
    int width = list->sizeHintForColumn(box->modelColumn()) + 1 + 2 * list->frameWidth();
    // Room for the scroll bar, which covers part of the items where the list shows one.
    if (list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(width);
}
