#include "pages/TriSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp(v, kLow, kHigh)); }

// The integer nearest to q, a half going to the even neighbour (the default rounding mode);
// what does not fit a 32-bit integer is held at its end, and a quotient that is no number
// (a zero scale) counts as 0.
int64_t Nearest(long double q)
{
    if (!std::isfinite(q))
        return 0;
    return std::clamp(static_cast<int64_t>(std::clamp(std::nearbyint(q), static_cast<long double>(kLow),
                                                      static_cast<long double>(kHigh))),
                      kLow, kHigh);
}

int32_t Snap(int32_t value, int step)
{
    return Saturate(Nearest(static_cast<long double>(value) / step) * step);
}

const QColor kWhite(255, 255, 255);
const QColor kGray(128, 128, 128);
const QColor kBlack(0, 0, 0);

// A one-pixel pen whose lines leave out their end point, so that each line of a chain starts
// where the previous one ended without painting that point twice.
QPen LinePen(const QColor& color)
{
    QPen pen(color, 1);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A rectangle from (x1, y1) to (x2, y2) covers columns x1..x2-1 and rows y1..y2-1: filled with
// the brush and outlined one pixel wide with the pen.
void Rectangle(QPainter& p, int x1, int y1, int x2, int y2, const QColor& pen, const QColor& brush)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    p.fillRect(x1, y1, x2 - x1, y2 - y1, brush);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

}  // namespace

TTrislider::TTrislider(QWidget* parent) : QWidget(parent), Timer(new QTimer(this))
{
    // The timer starts with the first paint event, that is when the control comes on screen.
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TTrislider::TimerTick);
    // The owner's mouse-move handling runs on every move over the control, pressed or not.
    setMouseTracking(true);
}

TTrislider::~TTrislider()
{
    Timer->stop();
}

void TTrislider::SetThumbCount(int count)
{
    if (count > 0)
        Thumbs.resize(static_cast<size_t>(count), 0);
}

int TTrislider::GetThumb(int index) const
{
    return index >= 0 && index < GetThumbCount() ? Thumbs[static_cast<size_t>(index)] : 0;
}

void TTrislider::SetThumb(int index, int value)
{
    if (index >= 0 && index < GetThumbCount())
        Thumbs[static_cast<size_t>(index)] = value;
}

bool TTrislider::SetIndent(int value)
{
    const double half = FIndent / 2.0;
    if (value < 0 || value >= height() - half || value >= width() - half)
        return false;
    FIndent = value;
    return true;
}

// --- geometry ---------------------------------------------------------------------------------

double TTrislider::Scale() const
{
    const int64_t range = static_cast<int64_t>(Max) - Min;
    return static_cast<double>(static_cast<long double>(FBackBuffer.width() - 2 * FIndent) /
                               static_cast<long double>(range != 0 ? range : 1));
}

long double TTrislider::ExactX(int64_t value) const
{
    return FIndent + static_cast<long double>(value - Min) * static_cast<long double>(Scale());
}

int TTrislider::ValueX(int64_t value) const
{
    return Saturate(FIndent + Nearest(static_cast<long double>(value - Min) * static_cast<long double>(Scale())));
}

int TTrislider::Gap() const
{
    return Saturate(Nearest(static_cast<long double>(ThumbWidth) / static_cast<long double>(Scale())));
}

// --- spacing ----------------------------------------------------------------------------------

void TTrislider::DownwardPass(std::vector<int32_t>& thumbs, int step, int gap)
{
    for (size_t i = thumbs.size(); i-- > 1;) {
        thumbs[i] = Snap(thumbs[i], step);
        if (static_cast<int64_t>(thumbs[i]) - thumbs[i - 1] < gap)
            thumbs[i - 1] = Saturate(static_cast<int64_t>(thumbs[i]) - gap);
    }
}

void TTrislider::UpwardPass(std::vector<int32_t>& thumbs, int step, int gap)
{
    for (size_t i = 0; i + 1 < thumbs.size(); ++i) {
        thumbs[i] = Snap(thumbs[i], step);
        if (static_cast<int64_t>(thumbs[i + 1]) - thumbs[i] < gap)
            thumbs[i + 1] = Saturate(static_cast<int64_t>(thumbs[i]) + gap);
    }
}

void TTrislider::normalise(int gap)
{
    DownwardPass(Thumbs, stepOrOne(), gap);
    if (Thumbs[0] < Min)
        Thumbs[0] = Min;
    UpwardPass(Thumbs, stepOrOne(), gap);
}

// --- painting ---------------------------------------------------------------------------------

void TTrislider::TimerTick()
{
    if (!onScreen()) {
        Timer->stop();
        return;
    }
    if (refresh())
        update();
}

bool TTrislider::refresh()
{
    if (Painting)
        return false;
    const TPaintState before = paintState();
    if (FSettled && *FSettled == before)
        return false;  // the image would come out as it is
    FSettled.reset();
    try {
        render();
    } catch (...) {
        // A failed paint is dropped; the next tick paints again.
        return false;
    }
    if (paintState() == before)
        FSettled = before;
    return true;
}

TTrislider::TPaintState TTrislider::paintState() const
{
    return {Min,        Max,     Position, Step, TickStep, ThumbWidth, FIndent, FTrackWidth, FSelectedThumb, size(),
            FBackBuffer.size(), palette().color(QPalette::Button).rgb(), palette().color(QPalette::Highlight).rgb(),
            Thumbs};
}

bool TTrislider::Repainting() const
{
    return Timer->isActive();
}

bool TTrislider::onScreen() const
{
    if (!isVisible())
        return false;
    const QWindow* window = this->window()->windowHandle();
    return window && window->isExposed() && !visibleRegion().isEmpty();
}

void TTrislider::PaintHorizontal()
{
    render();
    update();
}

void TTrislider::render()
{
    Painting = true;
    const auto done = qScopeGuard([this] { Painting = false; });

    if (Max < Min)
        std::swap(Max, Min);
    if (height() < 10)
        resize(width(), 10);
    if (width() < 10)
        resize(10, height());
    // The margin may not take half of a flat buffer's height (the size of the previous paint).
    const int oldW = FBackBuffer.width();
    const int oldH = FBackBuffer.height();
    if (oldH < oldW && FIndent >= oldH / 2.0)
        FIndent = Saturate(Nearest(oldH / 2.0L));
    const QSize size(width() - 2, height() - 2);
    if (FBackBuffer.size() != size)
        FBackBuffer = QImage(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    if (Step <= 0)
        Step = 1;
    if (Position > Max)
        Position = Max;
    if (Position < Min)
        Position = Min;
    normalise(Gap());

    const QColor face = palette().color(QPalette::Button);
    const QColor highlight = palette().color(QPalette::Highlight);
    QPainter p(&FBackBuffer);
    Rectangle(p, 0, 0, w, h, face, face);
    drawTrack(p, w, h);
    drawTicks(p, h, Scale());
    const int cy = h / 2;
    const int t = FTrackWidth / 2;
    Rectangle(p, FIndent + 1, cy - t + 1, ValueX(Position) + 1, cy + t, highlight, highlight);
    // The selected thumb is drawn last, on top of the others.
    const int selected = std::clamp(FSelectedThumb, 0, GetThumbCount() - 1);
    bool first = true;
    for (int i = 0; i < GetThumbCount(); ++i) {
        if (i == selected)
            continue;
        drawThumb(p, Thumbs[static_cast<size_t>(i)], h, first);
        first = false;
    }
    drawThumb(p, Thumbs[static_cast<size_t>(selected)], h, first);
    p.end();
}

void TTrislider::drawTrack(QPainter& p, int w, int h) const
{
    const int cy = h / 2;
    const int t = FTrackWidth / 2;
    const int left = FIndent;
    const int right = w - FIndent;
    Rectangle(p, left, cy - t, right, cy + t, kWhite, kWhite);
    // Gray on the left and top edges, white on the right and bottom: the track looks sunk in.
    p.setPen(LinePen(kGray));
    p.drawLine(left, cy + t, left, cy - t);
    p.drawLine(left, cy - t, right, cy - t);
    p.setPen(LinePen(kWhite));
    p.drawLine(right, cy - t, right, cy + t);
    p.drawLine(right, cy + t, left, cy + t);
}

void TTrislider::drawTicks(QPainter& p, int h, double scale) const
{
    if (TickStep <= 0)
        return;
    p.setPen(LinePen(kBlack));
    const int64_t count = (static_cast<int64_t>(Max) - Min) / TickStep;
    for (int64_t j = 0; j <= count; ++j) {
        const int64_t xt = FIndent + Nearest(static_cast<long double>(TickStep) * scale * j);
        if (xt > FBackBuffer.width())
            break;  // the rest lie beyond the image
        const int x = static_cast<int>(xt);
        p.drawLine(x, h - FIndent + 1, x, h - FIndent + (j % 5 == 0 ? 8 : 4));
    }
}

void TTrislider::drawThumb(QPainter& p, int value, int h, bool first) const
{
    const int x = ValueX(value);
    const int a = ThumbWidth / 2;
    const QPoint p0(x, h - FIndent);  // the tip, pointing at the ticks
    const QPoint p1(x - a, h - FIndent - 5);
    const QPoint p2(x - a, FIndent);
    const QPoint p3(x + a, FIndent);
    const QPoint p4(x + a, h - FIndent - 5);
    // The outline left visible on the edge P4-P0 is black on the first thumb drawn and gray on
    // the others (the pen keeps the gray of the previous thumb's shade).
    p.setPen(LinePen(first ? kBlack : kGray));
    p.setBrush(palette().color(QPalette::Button));
    p.drawPolygon(QPolygon({p0, p1, p2, p3, p4}));
    p.setBrush(Qt::NoBrush);
    p.setPen(LinePen(kWhite));
    p.drawLine(p0, p1);
    p.drawLine(p1, p2);
    p.drawLine(p2, p3);
    p.setPen(LinePen(kGray));
    p.drawLine(p3, p4);
}

void TTrislider::paintEvent(QPaintEvent*)
{
    // Coming on screen: the image is brought up to date at once and the timer keeps it so.
    if (!Timer->isActive()) {
        refresh();
        Timer->start();
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.drawImage(1, 1, FBackBuffer);
}

void TTrislider::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Painted once when shown, so that the thumbs and the geometry the mouse works with are
    // those of the control as it now stands, also before it reaches the screen.
    refresh();
}

void TTrislider::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Timer->stop();
}

// --- mouse --------------------------------------------------------------------------------------

void TTrislider::ThumbMouseDown(int x, int y)
{
    FDragging = false;
    const long double half = ThumbWidth / 2.0L;
    if (x < FIndent - half || x > (width() - FIndent) + half || y < FIndent || y > height() - FIndent)
        return;
    // The nearest thumb; on equal distances the lower index.
    int best = 0;
    int64_t bestDistance = 0;
    for (int i = 0; i < GetThumbCount(); ++i) {
        const int64_t d = std::abs(Nearest(ExactX(Thumbs[static_cast<size_t>(i)]) - x));
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    FSelectedThumb = best;
    if (std::fabs(x - ExactX(Thumbs[static_cast<size_t>(best)])) <= half + 2)
        FDragging = true;
}

void TTrislider::ThumbMouseMove(int x, int)
{
    if (FDragging && FSelectedThumb < GetThumbCount()) {
        const int gap = Gap();
        const int step = stepOrOne();
        const size_t last = Thumbs.size() - 1;
        Thumbs[static_cast<size_t>(FSelectedThumb)] =
            Saturate(Min + Nearest(static_cast<long double>(x - FIndent) / static_cast<long double>(Scale())));
        Thumbs[0] = Snap(Thumbs[0], step);
        // The pass that runs last wins: toward smaller values the lower end holds, toward
        // larger values the upper end.
        if (x < FLastMousePos) {
            if (Thumbs[last] > Max)
                Thumbs[last] = Max;
            DownwardPass(Thumbs, step, gap);
            if (Thumbs[0] < Min)
                Thumbs[0] = Min;
            UpwardPass(Thumbs, step, gap);
        } else {
            if (Thumbs[0] < Min)
                Thumbs[0] = Min;
            UpwardPass(Thumbs, step, gap);
            if (Thumbs[last] > Max)
                Thumbs[last] = Max;
            DownwardPass(Thumbs, step, gap);
        }
    }
    FLastMousePos = x;
}

void TTrislider::ThumbMouseUp()
{
    FDragging = false;
}

void TTrislider::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    ThumbMouseDown(at.x(), at.y());
}

void TTrislider::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(*this, at.x(), at.y());
    else
        ThumbMouseMove(at.x(), at.y());
}

void TTrislider::mouseReleaseEvent(QMouseEvent*)
{
    ThumbMouseUp();
}
