/*
 * Splits two panes with a bar whose middle stretch, at most 60 pixels long, works as a button. A
 * left press and release inside it collapses the chosen pane to zero or gives back its last size,
 * while presses elsewhere drag the bar as usual. The splitter keeps the pane index and the size to
 * restore. Each handle draws the spot with an arrow and asks the splitter whether the pane is
 * collapsed to pick the arrow's direction.
 */
#include "ui/HotSpotSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// Length of the hot spot along the bar.
constexpr int kHotSpotLength = 60;

}  // namespace

// paneSize is only used when the pane is first brought back from a collapsed state; it is never
// applied at construction.
THotSpotSplitter::THotSpotSplitter(Qt::Orientation orientation, int pane, int paneSize, QWidget* parent)
    : QSplitter(orientation, parent), pane_(pane), restoreSize_(paneSize)
{
}

QSplitterHandle* THotSpotSplitter::createHandle() { return new THotSpotHandle(orientation(), this); }

bool THotSpotSplitter::PaneCollapsed() const
{
    const QList<int> s = sizes();
    return pane_ < s.size() && s[pane_] == 0;
}

void THotSpotSplitter::ToggleHotSpot()
{
    QList<int> s = sizes();
    // Only a two-pane splitter whose pane index is 0 or 1 toggles; any other layout is left
    // unchanged.
    if (s.size() != 2 || pane_ >= 2)
        return;
    const int other = 1 - pane_;
    const int total = s[0] + s[1];
    if (s[pane_] > 0) {
        restoreSize_ = s[pane_];
        s[pane_] = 0;
        s[other] = total;
    } else {
        // The restored size is capped by the current total. For example, restoreSize_ 300 with
        // sizes 0 and 250 gives 250 and 0.
        s[pane_] = std::min(restoreSize_, total);
        s[other] = total - s[pane_];
    }
    setSizes(s);
    // Every handle is repainted so that its arrow flips to the new direction.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

THotSpotHandle::THotSpotHandle(Qt::Orientation orientation, THotSpotSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setMouseTracking(true);
}

QRect THotSpotHandle::HotSpot() const
{
    const QRect bar = rect();
    if (orientation() == Qt::Horizontal) {  // a vertical bar between side-by-side panes
        const int length = std::min(kHotSpotLength, bar.height());
        return QRect(bar.left(), bar.center().y() - length / 2, bar.width(), length);
    }
    const int length = std::min(kHotSpotLength, bar.width());
    return QRect(bar.center().x() - length / 2, bar.top(), length, bar.height());
}

void THotSpotHandle::paintEvent(QPaintEvent* event)
{
    QSplitterHandle::paintEvent(event);
    auto* owner = static_cast<THotSpotSplitter*>(splitter());
    const QRect spot = HotSpot();
    QPainter p(this);
    p.fillRect(spot, palette().color(QPalette::Mid));
    // An arrow pointing the way a click moves the bar: towards the pane to collapse it, away
    // from it to bring it back.
    const bool towardsStart = (owner->Pane() == 0) != owner->PaneCollapsed();
    const QPoint c = spot.center();
    const int tip = towardsStart ? -2 : 2;
    QPolygon arrow;
    if (orientation() == Qt::Horizontal)
        arrow << QPoint(c.x() - tip, c.y() - 4) << QPoint(c.x() + tip, c.y()) << QPoint(c.x() - tip, c.y() + 4);
    else
        arrow << QPoint(c.x() - 4, c.y() - tip) << QPoint(c.x(), c.y() + tip) << QPoint(c.x() + 4, c.y() - tip);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ButtonText));
    p.drawPolygon(arrow);
}

void THotSpotHandle::mousePressEvent(QMouseEvent* event)
{
    // A press on the spot is kept from QSplitterHandle so the bar does not start a drag; the flag
    // then routes the move and release events.
    pressedOnHotSpot_ = event->button() == Qt::LeftButton && HotSpot().contains(event->position().toPoint());
    if (!pressedOnHotSpot_)
        QSplitterHandle::mousePressEvent(event);
}

void THotSpotHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Over the hot spot the cursor is the pointing hand, elsewhere the splitter's own.
    if (event->buttons() == Qt::NoButton)
        setCursor(HotSpot().contains(event->position().toPoint())
                      ? Qt::PointingHandCursor
                      : (orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
    if (!pressedOnHotSpot_)
        QSplitterHandle::mouseMoveEvent(event);
}

void THotSpotHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedOnHotSpot_) {
        pressedOnHotSpot_ = false;
        // It toggles only if the release also lands inside the spot, so dragging off the spot
        // cancels the toggle, as with a button.
        if (event->button() == Qt::LeftButton && HotSpot().contains(event->position().toPoint()))
            static_cast<THotSpotSplitter*>(splitter())->ToggleHotSpot();
        return;
    }
    QSplitterHandle::mouseReleaseEvent(event);
}
