/*
 * Shows a tooltip-like label with the full text of the combo box popup item under the mouse,
 * either when that text is wider than its row or when AlwaysShowHint is set. Only one instance may
 * exist at a time: the file-level pointer records it, and a second construction throws. SetActive
 * installs an application-wide event filter. Mouse moves over a popup list go to TrackListItem,
 * which shows, moves or hides the label. lastList_ and lastItem_ remember the row the label
 * currently belongs to.
 */
#include "ui/ComboBoxPatch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// Item texts are shown cut to this many characters.
constexpr int kMaxText = 128;
// Maximum width of the label in pixels. Longer text wraps, because word wrap is on.
constexpr int kMaxHintWidth = 1000;

TComboBoxPatch* registered = nullptr;

}  // namespace

TComboBoxPatch::TComboBoxPatch(QObject* owner) : QObject(owner)
{
    if (registered)
        throw EComboBoxPatchException();
    registered = this;
    // The label has no parent, so it is its own tooltip window; the destructor deletes it.
    hint_ = new QLabel(nullptr, Qt::ToolTip);
    hint_->setObjectName(QStringLiteral("ComboBoxPatchHint"));
    hint_->setForegroundRole(QPalette::ToolTipText);
    hint_->setBackgroundRole(QPalette::ToolTipBase);
    hint_->setPalette(QToolTip::palette());
    hint_->setAutoFillBackground(true);
    hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    hint_->setMargin(2);
    hint_->setWordWrap(true);
    hint_->setTextFormat(Qt::PlainText);
    // The label must not take focus from the open popup, and it lets mouse moves pass through so
    // hovering keeps reaching the list.
    hint_->setAttribute(Qt::WA_ShowWithoutActivating);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetActive(true);
}

TComboBoxPatch::~TComboBoxPatch()
{
    SetActive(false);
    delete hint_;
    if (registered == this)
        registered = nullptr;
}

TComboBoxPatch* TComboBoxPatch::Instance()
{
    return registered;
}

void TComboBoxPatch::SetActive(bool value)
{
    // Setting the same value again does nothing, so the filter is never installed or removed
    // twice.
    if (value == active_)
        return;
    active_ = value;
    if (!qApp)
        return;
    if (value) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        HideItemHint();
    }
}

// The list of an open combo box popup that `watched` (the list or its viewport) belongs to.
QAbstractItemView* TComboBoxPatch::comboListOf(QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return nullptr;
    auto* list = qobject_cast<QAbstractItemView*>(widget);
    if (!list)
        list = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    // Only the list itself or its viewport qualifies. Any other child of the list, such as a
    // scroll bar, is rejected.
    if (!list || (list != widget && list->viewport() != widget))
        return nullptr;
    // The nearest combo box ancestor decides the result: the list counts only if it is that combo
    // box's own view.
    for (QWidget* p = list->parentWidget(); p; p = p->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(p))
            return combo->view() == list ? list : nullptr;
    }
    return nullptr;
}

bool TComboBoxPatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (QAbstractItemView* list = comboListOf(watched))
            TrackListItem(list, cursor);
        else
            HideItemHint();
        break;
    }
    case QEvent::Hide:
        // Hiding either the tracked list or the popup window that holds it removes the label.
        if (lastList_ && (watched == lastList_ || watched == lastList_->window()))
            HideItemHint();
        break;
    default:
        break;
    }
    // The event is never consumed, so every widget still receives it.
    return QObject::eventFilter(watched, event);
}

void TComboBoxPatch::TrackListItem(QAbstractItemView* list, const QPoint& cursor)
{
    const QPoint pos = list->viewport()->mapFromGlobal(cursor);
    if (!list->viewport()->rect().contains(pos))
        return;  // over the list's border: the hint stays as it is
    const QModelIndex index = list->indexAt(pos);
    if (!index.isValid()) {
        HideItemHint();
        return;
    }
    // Moving within the same row keeps the label where it is, with no new layout.
    if (list == lastList_ && index.row() == lastItem_)
        return;
    lastList_ = list;
    lastItem_ = index.row();
    const QString text = index.data(Qt::DisplayRole).toString().left(kMaxText);
    const QRect rect = list->visualRect(index);
    const int width = list->fontMetrics().horizontalAdvance(text);
    // Both values are in viewport coordinates. For example, text 250 px wide in a row whose right
    // edge is at x=199 shows the label.
    if (AlwaysShowHint || width > rect.right())
        ShowItemHint(list->viewport()->mapToGlobal(rect.topLeft()), text);
    else
        hint_->hide();
}

void TComboBoxPatch::ShowItemHint(const QPoint& point, const QString& text)
{
    QToolTip::hideText();
    hint_->setText(text);
    hint_->setMaximumWidth(kMaxHintWidth);
    hint_->adjustSize();
    // The offset places the label slightly below and to the right of the item's top-left corner.
    hint_->move(point + QPoint(10, 13));
    hint_->show();
    hint_->raise();
}

void TComboBoxPatch::HideItemHint()
{
    hint_->hide();
    // Clearing the remembered row lets the next move over the same item show the label again.
    lastItem_ = -1;
    lastList_ = nullptr;
}
