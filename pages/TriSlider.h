#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QTimer;

// A horizontal slider with any number of thumbs holding ascending values between Min and Max,
// a highlighted bar showing a live level (Position) and a scale of ticks.
//
// Neighbouring thumbs stay at least one thumb width apart (in pixels, expressed as values: the
// gap) and are snapped to multiples of Step. While the control is on screen it repaints itself
// from its own 100 ms timer into a back buffer, so a value set by the owner shows at the next
// tick; a tick that finds nothing changed since a paint that changed nothing leaves the image,
// which would come out the same. A control that is hidden, covered or in a window that is not
// exposed does not paint; it paints once when it is shown and at once when it comes on screen
// again. Every paint normalises the thumbs first. A press near the track picks the nearest
// thumb and drags it when the pointer is within reach; the dragged thumb pushes its neighbours
// ahead of it and stops where they meet Min or Max.
//
// Min, Max, Position, Step, TickStep and ThumbWidth are public fields the owner writes
// directly; it keeps Max different from Min and TickStep at least 1.
class TTrislider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Position MEMBER Position)
    Q_PROPERTY(int Min MEMBER Min)
    Q_PROPERTY(int Max MEMBER Max)
public:
    explicit TTrislider(QWidget* parent = nullptr);
    ~TTrislider() override;

    int Min = 0;
    int Max = 255;
    int Position = 0;      // live level, shown as the bar
    int Step = 1;          // thumb values are multiples of it; 0 counts as 1
    int TickStep = 5;      // value distance between ticks
    int ThumbWidth = 10;   // pixels; also the minimum distance between two thumbs

    int GetThumbCount() const { return static_cast<int>(Thumbs.size()); }
    // Resizes the thumb array, keeping the values it has (new thumbs 0); 0 or less is ignored.
    void SetThumbCount(int count);
    int GetThumb(int index) const;
    const std::vector<int32_t>& GetThumbs() const { return Thumbs; }

    int Indent() const { return FIndent; }
    int TrackWidth() const { return FTrackWidth; }
    // Takes the margin only when it is below both Height - Indent / 2 and Width - Indent / 2;
    // returns whether it was taken.
    bool SetIndent(int value);

    // The timer's handler: paints unless a paint is running; a failed paint is dropped. Off
    // screen it stops the timer instead; the next paint event starts it again.
    void TimerTick();
    // Normalises the values and draws the whole control into the back buffer, then shows it.
    void PaintHorizontal();
    // Whether the repaint timer runs.
    bool Repainting() const;
    const QImage& BackBuffer() const { return FBackBuffer; }

    // Geometry of the last paint's back buffer: pixels per value, the pixel column of a value,
    // the thumb width in values, and a value's exact (fractional) column.
    double Scale() const;
    int ValueX(int64_t value) const;
    int Gap() const;
    long double ExactX(int64_t value) const;

    // Mouse operations; coordinates are the control's own.
    void ThumbMouseDown(int x, int y);
    void ThumbMouseMove(int x, int y);
    void ThumbMouseUp();

    // Replaces the control's own mouse-move handling; the owner then calls ThumbMouseMove itself.
    std::function<void(TTrislider& slider, int x, int y)> OnMouseMove;

    int SelectedThumb() const { return FSelectedThumb; }
    bool Dragging() const { return FDragging; }
    int LastMousePos() const { return FLastMousePos; }

    // Spacing passes: each snaps the thumbs it passes to the step and keeps the gap between
    // neighbours, from the top down (lowering thumbs) or from the bottom up (raising them).
    static void DownwardPass(std::vector<int32_t>& thumbs, int step, int gap);
    static void UpwardPass(std::vector<int32_t>& thumbs, int step, int gap);

public slots:
    // Stores a thumb's value as it comes; the next paint normalises it. An index outside the
    // thumbs is ignored.
    void SetThumb(int index, int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Everything a paint reads; painting the same state draws the same image.
    struct TPaintState {
        int Min, Max, Position, Step, TickStep, ThumbWidth, Indent, TrackWidth, SelectedThumb;
        QSize Size, Buffer;
        QRgb Face, Highlight;
        std::vector<int32_t> Thumbs;
        bool operator==(const TPaintState&) const = default;
    };
    TPaintState paintState() const;

    // PaintHorizontal without asking for the control to be shown.
    void render();
    // Renders unless the state is one a paint left as it was (the image would not change);
    // returns whether it rendered.
    bool refresh();
    // Shown, not covered by other widgets, in a window that is exposed.
    bool onScreen() const;
    void normalise(int gap);
    void drawTrack(QPainter& p, int w, int h) const;
    void drawTicks(QPainter& p, int h, double scale) const;
    void drawThumb(QPainter& p, int value, int h, bool first) const;
    int stepOrOne() const { return Step > 0 ? Step : 1; }

    QTimer* Timer;
    std::vector<int32_t> Thumbs{0};
    QImage FBackBuffer;
    int FSelectedThumb = 0;
    bool FDragging = false;
    int FLastMousePos = 0;
    bool Painting = false;
    int FIndent = 20;
    int FTrackWidth = 20;
    // The state the timer's last paint found and left as it was, if it did.
    std::optional<TPaintState> FSettled;
};
