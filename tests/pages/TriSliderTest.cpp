// The multi-thumb slider: geometry, the normalisation every paint applies, the image it paints,
// and the mouse (press, drag, release) through real mouse events.
#include "guisupport/MainWindowRig.h"

#include "pages/TriSlider.h"
#include "ui/QtApp.h"

#include <QApplication>
#include <QMouseEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

using TThumbs = std::vector<int32_t>;

// A slider set up as the loop-threshold page sets up its security sliders, painted once so that
// its back buffer has its size.
void LoopPageSlider(TTrislider& s, int thumbs = 5)
{
    // The back buffer is 2 pixels smaller than the widget, 412 by 53, which leaves 412 - 2 * 17 =
    // 378 pixels for the range 0 to 1023.
    s.setGeometry(0, 0, 414, 55);
    s.Min = 0;
    s.Max = 1023;
    s.SetThumbCount(thumbs);
    s.TickStep = 20;
    s.Step = 1;
    ASSERT_TRUE(s.SetIndent(17));
    s.ThumbWidth = 8;
    s.PaintHorizontal();
}

void SetThumbs(TTrislider& s, const TThumbs& values)
{
    s.SetThumbCount(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        s.SetThumb(static_cast<int>(i), values[i]);
}

// Moves carry no button of their own and presses and releases the left one, while held gives the
// buttons down during the event, as a real mouse reports them.
void Mouse(TTrislider& s, QEvent::Type type, int x, int y, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, y), s.mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&s, &event);
}

void Move(TTrislider& s, int x, int y = 30, Qt::MouseButtons held = Qt::NoButton)
{
    Mouse(s, QEvent::MouseMove, x, y, held);
}
void Press(TTrislider& s, int x, int y = 30) { Mouse(s, QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
void Release(TTrislider& s, int x, int y = 30) { Mouse(s, QEvent::MouseButtonRelease, x, y, Qt::NoButton); }

class TriSlider : public ::testing::Test, public WithQtApp {};

TEST_F(TriSlider, LoopPageGeometry)
{
    TTrislider s;
    LoopPageSlider(s);
    EXPECT_EQ(s.BackBuffer().size(), QSize(412, 53));
    // Gap is ThumbWidth in values: 8 / (378 / 1023) ≈ 21.65, taken as 22.
    EXPECT_DOUBLE_EQ(s.Scale(), 378.0 / 1023.0);
    EXPECT_EQ(s.Gap(), 22);
    struct Case {
        int value;
        int x;
    };
    // ValueX is Indent plus the value times Scale, rounded, e.g. 300 · 378 / 1023 ≈ 110.9 → 111 →
    // 128, and a value above Max still maps past the track (2587 → 973).
    for (const Case& c : std::vector<Case>{{0, 17}, {30, 28}, {300, 128}, {512, 206}, {1023, 395}, {2587, 973}})
        EXPECT_EQ(s.ValueX(c.value), c.x) << c.value;
}

TEST_F(TriSlider, PixelColumnsRoundHalvesToEven)
{
    // A buffer of 45 pixels with the default margin 20 leaves 5 pixels for 10 values: half a
    // pixel per value.
    TTrislider s;
    s.setGeometry(0, 0, 47, 55);
    s.Max = 10;
    s.PaintHorizontal();
    ASSERT_DOUBLE_EQ(s.Scale(), 0.5);
    EXPECT_EQ(s.Gap(), 20);  // ThumbWidth 10 over half a pixel
    struct Case {
        int value;
        int x;
    };
    // Each value lands on half a pixel and rounds to the even column: 1 → 0.5 → 0 → 20, 3 → 1.5 →
    // 2 → 22, 5 → 2.5 → 2 → 22, 7 → 3.5 → 4 → 24, 9 → 4.5 → 4 → 24.
    for (const Case& c : std::vector<Case>{{1, 20}, {3, 22}, {5, 22}, {7, 24}, {9, 24}, {10, 25}})
        EXPECT_EQ(s.ValueX(c.value), c.x) << c.value;
}

struct NormaliseCase {
    const char* name;
    TThumbs before;
    TThumbs after;
};

class TriSliderPaint : public ::testing::TestWithParam<NormaliseCase>, public WithQtApp {};

TEST_P(TriSliderPaint, NormalisesThumbs)
{
    const NormaliseCase& c = GetParam();
    TTrislider s;
    LoopPageSlider(s, static_cast<int>(c.before.size()));
    SetThumbs(s, c.before);
    // Painting is what normalises, so the thumbs are read only after PaintHorizontal.
    s.PaintHorizontal();
    EXPECT_THAT(s.GetThumbs(), ElementsAreArray(c.after));
}

// Every expectation fits a top-down pass that lowers each thumb to at most its upper neighbour
// minus Gap, then a bottom-up pass that raises the lowest to Min and each next one to Gap above
// the last, e.g. all zeros: -88, -66, -44, -22, 0, then 0, 22, 44, 66, 88; the top thumb is never
// pulled down to Max.
INSTANTIATE_TEST_SUITE_P(
    LoopPage, TriSliderPaint,
    ::testing::Values(
        // Read from the top: 310 - 300 < 22 lowers 300, 105 - 100 < 22 lowers 100.
        NormaliseCase{"CloseNeighboursAreLowered", {100, 105, 300, 310, 900}, {83, 105, 288, 310, 900}},
        NormaliseCase{"AllZeroSpreadUpFromMin", {0, 0, 0, 0, 0}, {0, 22, 44, 66, 88}},
        NormaliseCase{"CrowdedTopSpreadDown", {1000, 1010, 1015, 1020, 1023}, {935, 957, 979, 1001, 1023}},
        NormaliseCase{"AboveMaxStays", {30, 300, 450, 600, 2587}, {30, 300, 450, 600, 2587}},
        NormaliseCase{"BelowMinRaised", {-40, 300, 450, 600, 950}, {0, 300, 450, 600, 950}},
        NormaliseCase{"OutOfOrderPushedApart", {500, 100, 450, 600, 950}, {78, 100, 450, 600, 950}},
        NormaliseCase{"ExtremesDoNotOverflow", {-2147483647 - 1, 0, 2147483647, 2147483647, 2147483647},
                      {0, 22, 2147483603, 2147483625, 2147483647}},
        NormaliseCase{"OneThumbOnlyRaisedToMin", {-7}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case starts from a fresh loop-page slider, so one correction cannot mask another.
TEST_F(TriSlider, PaintClampsLevelAndSwapsRangeAndGrowsFlatControl)
{
    struct Case {
        const char* name;
        std::function<void(TTrislider&)> set;
        std::function<void(const TTrislider&)> check;
    };
    const std::vector<Case> cases{
        {"LevelAboveMax", [](TTrislider& s) { s.Position = 2000; }, [](const TTrislider& s) { EXPECT_EQ(s.Position, 1023); }},
        {"LevelBelowMin", [](TTrislider& s) { s.Position = -5; }, [](const TTrislider& s) { EXPECT_EQ(s.Position, 0); }},
        {"RangeSwapped",
         [](TTrislider& s) {
             s.Max = 0;
             s.Min = 1023;
         },
         [](const TTrislider& s) {
             EXPECT_EQ(s.Min, 0);
             EXPECT_EQ(s.Max, 1023);
         }},
        {"FlatControlGrows", [](TTrislider& s) { s.resize(414, 5); },
         [](const TTrislider& s) {
             // A height of 5 is grown to 10, which gives a back buffer of 8 once the 2-pixel
             // border is taken off.
             EXPECT_EQ(s.height(), 10);
             EXPECT_EQ(s.BackBuffer().height(), 8);
         }},
        {"StepZeroTakenAsOne", [](TTrislider& s) { s.Step = 0; }, [](const TTrislider& s) { EXPECT_EQ(s.Step, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTrislider s;
        LoopPageSlider(s);
        c.set(s);
        s.PaintHorizontal();
        c.check(s);
    }
}

TEST_F(TriSlider, MarginAndThumbCountSetters)
{
    TTrislider s;
    s.setGeometry(0, 0, 414, 55);
    ASSERT_EQ(s.Indent(), 20);
    // Both refused calls leave the margin at its default of 20.
    EXPECT_FALSE(s.SetIndent(50));  // 50 >= 55 - 20 / 2
    EXPECT_FALSE(s.SetIndent(-1));
    EXPECT_EQ(s.Indent(), 20);
    EXPECT_TRUE(s.SetIndent(17));
    EXPECT_EQ(s.Indent(), 17);

    SetThumbs(s, {1, 2, 3, 4, 5});
    // A count of 0 is ignored, while a smaller count keeps the lowest thumbs and drops the rest.
    s.SetThumbCount(0);
    EXPECT_EQ(s.GetThumbCount(), 5);
    s.SetThumbCount(4);
    EXPECT_THAT(s.GetThumbs(), ElementsAreArray({1, 2, 3, 4}));
    s.SetThumb(4, 99);  // no such thumb: ignored
    EXPECT_THAT(s.GetThumbs(), ElementsAreArray({1, 2, 3, 4}));
}

TEST_F(TriSlider, TimerPaintsOnlyWhileTheSliderIsOnScreen)
{
    QWidget window;
    window.resize(500, 100);
    auto* s = new TTrislider(&window);
    LoopPageSlider(*s);
    const TThumbs crowded{0, 0, 0, 0, 0};
    const TThumbs spaced{0, 22, 44, 66, 88};
    // Processes events for several 100 ms ticks and reports whether the thumbs were left as set.
    const auto untouchedOverTicks = [&](const TThumbs& set) {
        // The predicate is never true, so WaitUntil runs for the full 350 ms and lets about three
        // timer ticks go by.
        WaitUntil([] { return false; }, 350ms);
        return s->GetThumbs() == set;
    };

    // Not shown: no tick paints, so nothing normalises the values set.
    SetThumbs(*s, crowded);
    EXPECT_TRUE(untouchedOverTicks(crowded));
    EXPECT_FALSE(s->Repainting());

    // Shown: painted at once, then, once on screen, from the timer, which shows what the owner
    // sets next.
    window.show();
    // Showing paints at once, so the crowded thumbs are already spread without waiting for a tick.
    EXPECT_EQ(s->GetThumbs(), spaced);
    EXPECT_TRUE(WaitUntil([&] { return s->Repainting(); }, 2s));
    s->Position = 2000;
    EXPECT_TRUE(WaitUntil([&] { return s->Position == 1023; }, 2s));

    // Covered by another widget: the next tick stops the timer; uncovered, it paints again.
    auto* cover = new QWidget(&window);
    cover->setAutoFillBackground(true);
    // The cover reaches 2 pixels past the slider on each side, so no part of it stays visible.
    cover->setGeometry(s->geometry().adjusted(-2, -2, 2, 2));
    cover->show();
    cover->raise();
    EXPECT_TRUE(WaitUntil([&] { return !s->Repainting(); }, 2s));
    SetThumbs(*s, crowded);
    EXPECT_TRUE(untouchedOverTicks(crowded));
    cover->hide();
    // Once uncovered, painting resumes and spreads the crowded thumbs again.
    EXPECT_TRUE(WaitUntil([&] { return s->GetThumbs() == spaced; }, 2s));

    // Hidden with its window: the timer stops at once.
    window.hide();
    // Hiding the window stops the timer at once, with no tick needed.
    EXPECT_FALSE(s->Repainting());
    SetThumbs(*s, crowded);
    EXPECT_TRUE(untouchedOverTicks(crowded));
}

TEST_F(TriSlider, ImageShowsTrackLevelTicksAndThumbs)
{
    TTrislider s;
    LoopPageSlider(s);
    SetThumbs(s, {30, 300, 450, 600, 950});
    // 512 · 378 / 1023 ≈ 189.2 → 189, plus Indent 17, gives column 206, the level bar's last
    // column.
    s.Position = 512;  // x = 206
    s.PaintHorizontal();
    const QImage& img = s.BackBuffer();
    const QRgb face = s.palette().color(QPalette::Button).rgb();
    const QRgb highlight = s.palette().color(QPalette::Highlight).rgb();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb gray = qRgb(128, 128, 128);
    struct Pixel {
        const char* what;
        int x, y;
        QRgb colour;
    };
    // The coordinates are in the back buffer; the thumb at 950 sits at 17 + 351 = 368, and a tick
    // every 20 values puts 20 at 24 and 1020 at 394, while 1040 would land at 401, past Max, so
    // none is drawn there.
    const std::vector<Pixel> pixels{
        {"background above the track", 100, 5, face},
        {"track's sunk top edge", 300, 16, gray},
        {"track's left edge", 17, 25, gray},
        {"track's lit bottom edge", 300, 35, white},
        {"level bar", 100, 26, highlight},
        {"level bar's last column", 206, 26, highlight},
        {"track beyond the level", 207, 26, white},
        {"thumb body over the track", 368, 25, face},
        {"long tick at 0", 17, 43, black},
        {"long tick ends", 17, 44, face},
        {"short tick at 20", 24, 39, black},
        {"short tick ends", 24, 40, face},
        {"last tick, at 1020", 394, 37, black},
        {"no tick past the range", 401, 37, face},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(QColor(img.pixel(p.x, p.y)).name().toStdString(), QColor(p.colour).name().toStdString()) << p.what;
}

// --- mouse -----------------------------------------------------------------------------------

class TriSliderMouse : public ::testing::Test, public WithQtApp {
protected:
    void SetUp() override
    {
        LoopPageSlider(s_);
        // Each column is Indent plus value times Scale, before rounding.
        SetThumbs(s_, {30, 300, 450, 600, 950});  // columns 28.1, 127.8, 183.3, 238.7, 368.0
    }
    TTrislider s_;
};

TEST_F(TriSliderMouse, PressPicksNearestThumbAndGrabsWithinReach)
{
    struct Case {
        const char* name;
        int x, y;
        int selected;
        bool dragging;
    };
    const std::vector<Case> cases{
        {"NearerToThumb1ButOutOfReach", 155, 30, 1, false},
        {"OnThumb1", 128, 30, 1, true},
        {"ReachIsHalfWidthPlusTwo", 133, 30, 1, true},  // 5.15 away
        {"JustOutOfReach", 134, 30, 1, false},    // 6.15 away
        {"TopRowOfHitArea", 368, 17, 4, true},
        {"BottomRowOfHitArea", 368, 38, 4, true},
        {"LeftEndOfHitArea", 13, 30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from another thumb's selection, so the expected selection comes only
        // from the case's own press.
        Press(s_, 300, 30);  // thumb 2 or 3, away from every case
        Press(s_, c.x, c.y);
        EXPECT_EQ(s_.SelectedThumb(), c.selected);
        EXPECT_EQ(s_.Dragging(), c.dragging);
        Release(s_, c.x, c.y);
        EXPECT_FALSE(s_.Dragging());
    }
}

TEST_F(TriSliderMouse, PressOutsideHitAreaEndsDragAndKeepsSelection)
{
    // Rows 16 and 39 lie just outside the hit area of rows 17 to 38.
    for (int y : {16, 39}) {
        SCOPED_TRACE(y);
        Press(s_, 128);
        ASSERT_TRUE(s_.Dragging());
        Press(s_, 368, y);
        EXPECT_FALSE(s_.Dragging());
        EXPECT_EQ(s_.SelectedThumb(), 1);
    }
    // Column 12 is left of 17 - 8 / 2 = 13, so the press picks nothing and the selection stays.
    Press(s_, 12, 30);  // left of Indent - ThumbWidth / 2
    EXPECT_EQ(s_.SelectedThumb(), 1);
}

TEST_F(TriSliderMouse, PressHalfwayPicksLowerThumb)
{
    // Column 206 is 189 pixels from both thumbs; the tie goes to the lower one.
    SetThumbs(s_, {0, 1023});  // columns 17 and 395, exactly
    Press(s_, 206);
    EXPECT_EQ(s_.SelectedThumb(), 0);
}

struct DragCase {
    const char* name;
    int lastX;  // where the pointer was before the press (the press is there too)
    std::vector<std::pair<int, TThumbs>> moves;
};

class TriSliderDrag : public ::testing::TestWithParam<DragCase>, public WithQtApp {};

TEST_P(TriSliderDrag, DraggedThumbPushesNeighboursAndStopsAtTheEnds)
{
    const DragCase& c = GetParam();
    TTrislider s;
    LoopPageSlider(s);
    SetThumbs(s, {30, 300, 450, 600, 950});
    // The move before the press sets LastMousePos, so the drag starts from the pressed column.
    Move(s, c.lastX);
    Press(s, c.lastX);
    ASSERT_TRUE(s.Dragging());
    // The dragged thumb takes the value under the pointer, (x - Indent) / Scale rounded and held
    // within Min and Max, e.g. 250 → 233 · 1023 / 378 ≈ 630.6 → 631, which pushes the next thumb
    // to 653 and leaves 300 alone.
    for (const auto& [x, thumbs] : c.moves) {
        SCOPED_TRACE(x);
        Move(s, x, 30, Qt::LeftButton);
        EXPECT_THAT(s.GetThumbs(), ElementsAreArray(thumbs));
        EXPECT_EQ(s.LastMousePos(), x);
    }
    Release(s, c.moves.back().first);
    const TThumbs released = s.GetThumbs();
    // With no button held after the release, this move only records the position.
    Move(s, 200);
    EXPECT_EQ(s.GetThumbs(), released);  // no drag after the release
}

INSTANTIATE_TEST_SUITE_P(
    LoopPage, TriSliderDrag,
    ::testing::Values(
        DragCase{"UpPushesNextThenLastStopsAtMax", 128,
                 {{190, {30, 468, 490, 600, 950}}, {400, {30, 957, 979, 1001, 1023}}}},
        DragCase{"DownStopsAtMin", 239, {{10, {0, 22, 44, 66, 950}}}},
        DragCase{"BackAndForthNeverCrosses", 184,
                 {{250, {30, 300, 631, 653, 950}}, {120, {30, 257, 279, 653, 950}}, {-200, {0, 22, 44, 653, 950}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriSliderMouse, MoveWithoutDragOnlyRecordsPosition)
{
    const TThumbs before = s_.GetThumbs();
    Move(s_, 250);
    EXPECT_EQ(s_.GetThumbs(), before);
    EXPECT_EQ(s_.LastMousePos(), 250);
    // 155 is nearer to thumb 1 but more than 6 pixels from column 127.8, so the thumb is selected
    // but not grabbed, and a held-button move then changes nothing.
    Press(s_, 155);  // selects thumb 1 without grabbing it
    Move(s_, 170, 30, Qt::LeftButton);
    EXPECT_EQ(s_.GetThumbs(), before);
}

TEST_F(TriSliderMouse, OwnerMoveHandlerReplacesTheSlidersOwn)
{
    std::vector<std::pair<int, int>> seen;
    // The owner's handler receives the move instead of the slider; passing it to ThumbMouseMove
    // drags thumb 1 to the value at column 190, 468.
    s_.OnMouseMove = [&seen](TTrislider& slider, int x, int y) {
        seen.emplace_back(x, y);
        slider.ThumbMouseMove(x, y);
    };
    Press(s_, 128);
    Move(s_, 190, 31, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{190, 31}}));
    EXPECT_EQ(s_.GetThumb(1), 468);

    s_.OnMouseMove = [&seen](TTrislider&, int x, int y) { seen.emplace_back(x, y); };
    Move(s_, 250, 30, Qt::LeftButton);
    EXPECT_EQ(s_.GetThumb(1), 468);  // the owner did not pass the move on
    // LastMousePos stays at 190 because ThumbMouseMove, which records it, was not called for this
    // move.
    EXPECT_EQ(s_.LastMousePos(), 190);
}

}  // namespace
