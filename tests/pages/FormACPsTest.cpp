// The loop-threshold page: its own handlers and detector pictures on a page of its own (beside a
// small zones page that carries the fire marks and normal states it reads), and its reads,
// writes and live levels end to end through the real main window against the device emulator.
#include "guisupport/MainWindowRig.h"

#include "engine/Conversions.h"
#include "engine/MainThread.h"
#include "engine/OutArray.h"
#include "link/Hex.h"
#include "pages/FormACPs.h"
#include "pages/TriSlider.h"
#include "ui/IniFile.h"
#include "ui/FormMain.h"
#include "ui/QtApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

using TCodes = std::vector<int32_t>;
using P = TDetectorPicture;

// --- access to the page ---------------------------------------------------------------------

template <typename T>
T* Ctl(const TformIncl* page, const QString& name)
{
    // Looks the name up through the page's own FindControl and narrows it with qobject_cast, so a
    // missing name and a control of another class both end in the same runtime_error naming the
    // control, rather than in a null pointer deep inside a test.
    auto* control = qobject_cast<T*>(page->FindControl(name));
    if (!control)
        throw std::runtime_error("no control " + name.toStdString());
    return control;
}

QLineEdit* Edit(const TformIncl* p, const QString& n) { return Ctl<QLineEdit>(p, n); }
TTrislider* Slider(const TformIncl* p, const QString& n) { return Ctl<TTrislider>(p, n); }
// The security slider of loop n is tsn<n> and the fire slider ts2n<n>; every test here uses loops
// 1 to 3.
TTrislider* Security(const TformIncl* p, int n) { return Slider(p, QStringLiteral("tsn%1").arg(n)); }
TTrislider* Fire(const TformIncl* p, int n) { return Slider(p, QStringLiteral("ts2n%1").arg(n)); }

// The threshold edits of loop n: each prefix ends in a letter n, the loop number follows it.
const std::array<const char*, 5> kSecurityNames{"etKZn", "etZAMn", "etZAM2n", "etZAM1n", "etRAZn"};
// The fire row has one entry fewer than the security row: as the move tests show, its third
// threshold stands for both the third and the fourth security threshold, and the fourth fire
// threshold pairs with the fifth security one.
const std::array<const char*, 4> kFireNames{"etKz2n", "etNormn", "etWarnn", "etAlarmn"};

// Reads the edits in the order of the prefixes, so the list compares position by position with a
// row of threshold codes; a missing edit throws through Edit.
QStringList Texts(const TformIncl* p, const auto& prefixes, int n)
{
    QStringList texts;
    for (const char* prefix : prefixes)
        texts << Edit(p, QString::fromLatin1(prefix) + QString::number(n))->text();
    return texts;
}
QStringList SecurityTexts(const TformIncl* p, int n) { return Texts(p, kSecurityNames, n); }
QStringList FireTexts(const TformIncl* p, int n) { return Texts(p, kFireNames, n); }
// The nominal edits are named etNomZone<r><n>, resistor index r first and loop n last, so
// etNomZone32 is the third nominal of loop 2.
QStringList Nominals(const TformIncl* p, int n)
{
    return {Edit(p, QStringLiteral("etNomZone1%1").arg(n))->text(), Edit(p, QStringLiteral("etNomZone2%1").arg(n))->text(),
            Edit(p, QStringLiteral("etNomZone3%1").arg(n))->text()};
}

// Turns codes into the texts the page shows for them, so expectations are stated in the form the
// edits hold rather than as raw codes.
QStringList TextsOf(const TCodes& codes)
{
    QStringList texts;
    for (int32_t c : codes)
        texts << AdcToText(c);
    return texts;
}

// The way back through TextToAdc does not always return the starting code, which is why
// expectations built from texts go through this helper rather than using the codes directly.
TCodes CodesOf(const QStringList& texts)
{
    TCodes codes;
    for (const QString& t : texts)
        codes.push_back(TextToAdc(t));
    return codes;
}

// Keeps thresholds 0, 1, 2 and 4 and drops index 3: the row {40, 200, 400, 650, 1000} becomes {40,
// 200, 400, 1000}, which is how the fire slider mirrors a security row.
TCodes FireOf(const TCodes& t) { return {t[0], t[1], t[2], t[4]}; }

// --- mouse and keys -------------------------------------------------------------------------------

void Mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons held)
{
    // A move names no button of its own, while a press or a release names the left button; `held`
    // is the button state during the event, so the move in a drag passes LeftButton and the
    // release passes none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Drags the thumb at column `from` of the slider to column `to`, as a user would.
void Drag(TTrislider* s, int from, int to)
{
    // Hovers at the start column before pressing, as a real pointer would; row 30 lies inside the
    // 55-pixel slider height. A failed ASSERT here returns only from Drag, and the caller goes on
    // to its own checks.
    Mouse(s, QEvent::MouseMove, from, 30, Qt::NoButton);
    Mouse(s, QEvent::MouseButtonPress, from, 30, Qt::LeftButton);
    ASSERT_TRUE(s->Dragging()) << "no thumb at " << from;
    Mouse(s, QEvent::MouseMove, to, 30, Qt::LeftButton);
    Mouse(s, QEvent::MouseButtonRelease, to, 30, Qt::NoButton);
}

// Sends one press and one release for each character straight to the widget, so the edit's own key
// handling decides what is kept, exactly as it does with real typing.
void TypeKeys(QWidget* edit, const QString& keys)
{
    for (const QChar c : keys) {
        int key = Qt::Key_unknown;
        QString text(c);
        // A backspace maps to Key_Backspace, digits and letters to their key codes, and any other
        // character goes out as Key_unknown carrying its text.
        if (c == u'\b') {
            key = Qt::Key_Backspace;
        } else if (c >= u'0' && c <= u'9') {
            // Qt numbers Key_0 to Key_9 and Key_A to Key_Z consecutively, so an offset from the
            // first key of each range gives the right code.
            key = Qt::Key_0 + (c.unicode() - u'0');
        } else if (c.toUpper() >= u'A' && c.toUpper() <= u'Z') {
            key = Qt::Key_A + (c.toUpper().unicode() - u'A');
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
    }
}

// The image a detector form shows for a picture: the picture over the button face.
QImage Expected(const QWidget* form, P picture)
{
    // 72 by 72 is the size of a sensor panel, checked in FormsPaintWhatTheLevelMeans; filling with
    // the button colour first means that any pixel the picture leaves uncovered is compared
    // against the face colour the form shows.
    QPixmap image(72, 72);
    image.fill(form->palette().color(QPalette::Button));
    QPainter p(&image);
    p.drawPixmap(0, 0, DrawDetectorPicture(picture));
    p.end();
    // Both this image and Shown are converted to RGB32, so QImage equality compares pixels in a
    // single format.
    return image.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Shown(QWidget* form)
{
    // Only the top-left 72 by 72 pixels are kept, because a sensor form can be larger than the
    // panel that shows it.
    return form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 0, 72, 72);
}

// Runs PaintHorizontal on all six sliders; painting can move equal thumbs apart, so the move tests
// paint first and take their "before" texts only afterwards.
void PaintAll(const TformIncl* p)
{
    for (int n = 1; n <= 3; ++n) {
        Security(p, n)->PaintHorizontal();
        Fire(p, n)->PaintHorizontal();
    }
}

// --- the page beside a small zones page -----------------------------------------------------------

// The zones page's controls the loop page reads: the fire marks imFire1..6 (hidden: no fire
// loop) and the normal-state lists cbNorm1..6 ("Замкнутое" selected).
class TZonesStandIn : public TformIncl {
public:
    // Puts twelve named controls on Content(): a hidden mark and a normal-state list for each of
    // zones 1 to 6, each list with item 0 "Разомкнутое" and item 1 "Замкнутое" selected;
    // BuildNameIndex runs only after all of them exist.
    explicit TZonesStandIn(QWidget* pane) : TformIncl(QStringLiteral("formZones"), pane)
    {
        for (int k = 1; k <= 6; ++k) {
            auto* mark = new QLabel(QStringLiteral("F"), Content());
            mark->setObjectName(QStringLiteral("imFire%1").arg(k));
            mark->hide();
            auto* norm = new QComboBox(Content());
            norm->setObjectName(QStringLiteral("cbNorm%1").arg(k));
            norm->addItems({QStringLiteral("Разомкнутое"), QStringLiteral("Замкнутое")});
            norm->setCurrentIndex(1);
        }
        BuildNameIndex();
    }
    // The zone argument runs from 1 to 6. SetNorm also takes -1, which the picture tests use for a
    // list with no selection.
    void SetFire(int zone, bool fire) { Ctl<QLabel>(this, QStringLiteral("imFire%1").arg(zone))->setVisible(fire); }
    void SetNorm(int zone, int item) { Ctl<QComboBox>(this, QStringLiteral("cbNorm%1").arg(zone))->setCurrentIndex(item); }
};

// Each test gets a fresh pane holding both pages, so fire marks, normal states and slider
// positions set by one test never reach another.
class LoopPage : public ::testing::Test, public WithQtApp {
protected:
    LoopPage()
    {
        // 690 by 550 is the design size of the page pane, the same rectangle
        // EveryControlLiesInsideThePane checks against.
        pane_.resize(690, 550);
        zones_ = new TZonesStandIn(&pane_);
        // Both pages are children of pane_, which owns them and deletes them with itself; the raw
        // pointers only refer to them.
        page_ = new TformACPs(&pane_);
        page_->setGeometry(pane_.rect());
    }
    QWidget pane_;
    TZonesStandIn* zones_;
    TformACPs* page_;
    TformIncl* p() const { return page_; }
};

TEST_F(LoopPage, CreatesItsControlsAndSliders)
{
    EXPECT_EQ(page_->objectName(), "formACPs");
    EXPECT_EQ(page_->windowTitle(), QStringLiteral("Настройка АЦП"));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        for (TTrislider* s : {Security(p(), n), Fire(p(), n)}) {
            // Each slider covers the full ADC range 0 to 1023 with ticks every 20 and a step of 1.
            EXPECT_EQ(s->Min, 0);
            EXPECT_EQ(s->Max, 1023);
            EXPECT_EQ(s->TickStep, 20);
            EXPECT_EQ(s->Step, 1);
            EXPECT_EQ(s->Indent(), 17);
            EXPECT_EQ(s->ThumbWidth, 8);
            EXPECT_EQ(s->size(), QSize(414, 55));
        }
        // The security slider has five thumbs and the fire slider four, matching the lengths of
        // kSecurityNames and kFireNames.
        EXPECT_EQ(Security(p(), n)->GetThumbCount(), 5);
        EXPECT_EQ(Fire(p(), n)->GetThumbCount(), 4);
        QStringList hints;
        for (const char* name : kSecurityNames)
            hints << Edit(p(), name + QString::number(n))->property("hint").toString();
        // The hints are the default texts of each row: security {30, 300, 450, 600, 950} and fire
        // {30, 255, 520, 950}.
        EXPECT_EQ(hints, TextsOf({30, 300, 450, 600, 950}));
        hints.clear();
        for (const char* name : kFireNames)
            hints << Edit(p(), name + QString::number(n))->property("hint").toString();
        EXPECT_EQ(hints, TextsOf({30, 255, 520, 950}));
        for (const QString& live : {QStringLiteral("etKOMtsn%1"), QStringLiteral("etKOMts2n%1")})
            EXPECT_EQ(Edit(p(), live.arg(n))->property("hint").toString(), QStringLiteral("обрыв"));
        for (int r = 1; r <= 3; ++r) {
            QLineEdit* nominal = Edit(p(), QStringLiteral("etNomZone%1%2").arg(r).arg(n));
            // The nominal hints are 8, 5 and 10 for resistors 1 to 3; each edit takes at most
            // three characters and starts hidden, shown only for a firmware that keeps nominals.
            EXPECT_EQ(nominal->property("hint").toString(), (QStringList{"8", "5", "10"}[r - 1]));
            EXPECT_EQ(nominal->maxLength(), 3);
            EXPECT_TRUE(nominal->isHidden());
        }
        // Both layouts stand, the security layout in front, inside a hidden fine-settings box.
        auto* box = Ctl<QGroupBox>(p(), QStringLiteral("RzGroupBox2n%1").arg(n));
        EXPECT_TRUE(box->isHidden());
        QWidget* security = Ctl<QWidget>(p(), QStringLiteral("p1n%1").arg(n));
        QWidget* fire = Ctl<QWidget>(p(), QStringLiteral("p2n%1").arg(n));
        EXPECT_FALSE(security->isHidden());
        EXPECT_FALSE(fire->isHidden());
        // children() lists siblings in stacking order with the topmost last, so a higher index for
        // p1n means the security layout lies in front of the fire layout.
        EXPECT_GT(box->children().indexOf(security), box->children().indexOf(fire));
    }
    for (int k = 1; k <= 6; ++k) {
        // Six sensor forms, two per loop, each placed in its own pSensor panel with the matching
        // number.
        TformSensor* form = page_->SensorForms()[static_cast<size_t>(k - 1)];
        EXPECT_EQ(form->objectName(), QStringLiteral("formSensor%1").arg(k));
        EXPECT_EQ(form->parentWidget()->objectName(), QStringLiteral("pSensor%1").arg(k));
    }
    // What the output-queue applier calls by name.
    EXPECT_TRUE(QMetaObject::invokeMethod(Security(p(), 2), "SetThumb", Q_ARG(int, 3), Q_ARG(int, 777)));
    EXPECT_EQ(Security(p(), 2)->GetThumb(3), 777);
    EXPECT_TRUE(Security(p(), 2)->setProperty("Position", 321));
    EXPECT_EQ(Security(p(), 2)->Position, 321);
    EXPECT_TRUE(QMetaObject::invokeMethod(page_, "RepaintSensors"));
}

TEST_F(LoopPage, EveryControlLiesInsideThePane)
{
    QWidget* content = page_->Content();
    const QRect pane(0, 0, 690, 550);  // the page pane of the main window at its design size
    // Besides each child, the content's minimum size must itself fit inside the pane, so a layout
    // cannot demand more room than the window gives it.
    EXPECT_TRUE(pane.contains(QRect(QPoint(0, 0), content->minimumSize()))) << content->minimumWidth();
    for (QWidget* w : content->findChildren<QWidget*>()) {
        const QRect at(w->mapTo(content, QPoint(0, 0)), w->size());
        if (w->inherits("TformSensor"))
            continue;  // larger than its panel, which shows the picture's part
        EXPECT_TRUE(pane.contains(at)) << w->objectName().toStdString() << " " << at.x() << "," << at.y() << " "
                                       << at.width() << "x" << at.height();
    }
    // A look at the finished page: TORVIX_GRAB_DIR=/tmp saves it there.
    if (const QByteArray dir = qgetenv("TORVIX_GRAB_DIR"); !dir.isEmpty()) {
        // Sets up a varied picture: zone 3 makes loop 2 a fire loop, hiding p1n2 brings its fire
        // layout to view, btn1 opens the fine-settings box of loop 1, and the sliders stand at a
        // mix of levels.
        page_->SetDefaults();
        zones_->SetFire(3, true);
        Ctl<QWidget>(p(), "p1n2")->hide();
        Ctl<QPushButton>(p(), "btn1")->click();
        for (QLineEdit* e : page_->findChildren<QLineEdit*>(QRegularExpression("^etNomZone")))
            e->show();
        Security(p(), 1)->Position = 400;
        Fire(p(), 2)->Position = 300;
        Security(p(), 3)->Position = 1023;
        PaintAll(p());
        pane_.show();
        QApplication::processEvents();
        page_->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/acps-page.png"));
    }
}

// Each case acts on the page and then checks it, given the loop-1 texts read after SetDefaults and
// painting.
struct MoveCase {
    const char* name;
    std::function<void(TformIncl*)> act;
    std::function<void(TformIncl*, const QStringList& security, const QStringList& fire)> check;
};

TEST_F(LoopPage, SliderMovesKeepBothLayoutsInStep)
{
    const std::vector<MoveCase> cases{
        {"DraggingS3AloneChangesOnlyItsEdit",
         [](TformIncl* p) { Drag(Security(p, 1), 239, 250); },  // 600 -> 631
         [](TformIncl* p, const QStringList& security, const QStringList& fire) {
             // Only the fourth security text moves, to 631; the fire side keeps 951 because index
             // 3 has no fire thumb of its own.
             QStringList expected = security;
             expected[3] = AdcToText(631);
             EXPECT_EQ(SecurityTexts(p, 1), expected);
             EXPECT_EQ(FireTexts(p, 1), fire);
             EXPECT_THAT(Fire(p, 1)->GetThumbs(), ElementsAreArray({30, 300, 450, 951}));
         }},
        {"DraggingS1PushesS2AndCopiesToFire",
         [](TformIncl* p) { Drag(Security(p, 2), 128, 190); },  // 300 -> 468 pushes 450 to 490
         [](TformIncl* p, const QStringList&, const QStringList&) {
             EXPECT_EQ(SecurityTexts(p, 2), TextsOf({30, 468, 490, 600, 951}));
             EXPECT_EQ(FireTexts(p, 2), TextsOf({30, 468, 490, 951}));
             EXPECT_THAT(Fire(p, 2)->GetThumbs(), ElementsAreArray({30, 468, 490, 951}));
         }},
        {"DraggingAFireThumbWritesItTwiceOnTheSecuritySide",
         [](TformIncl* p) { Drag(Fire(p, 1), 183, 200); },  // 450 -> 495
         [](TformIncl* p, const QStringList&, const QStringList&) {
             // The fire thumb at index 2 writes both the third and the fourth security texts, so
             // the two stay equal.
             const QStringList security = SecurityTexts(p, 1);
             EXPECT_EQ(security[2], AdcToText(495));
             EXPECT_EQ(security[3], security[2]);
             EXPECT_EQ(FireTexts(p, 1), TextsOf({30, 300, 495, 951}));
             // The security slider's thumbs are rebuilt from its texts, so the slider and the
             // edits agree afterwards.
             EXPECT_EQ(Security(p, 1)->GetThumbs(), CodesOf(security));
         }},
        {"HoverOverFireSliderRebuildsSecurityFromTexts",
         [](TformIncl* p) { Mouse(Fire(p, 3), QEvent::MouseMove, 300, 30, Qt::NoButton); },
         [](TformIncl* p, const QStringList&, const QStringList&) {
             // Hovering without dragging still rebuilds the security row from the fire texts: the
             // fire value 450 fills both the third and the fourth slot, so the default 600 is
             // lost.
             const QStringList security = SecurityTexts(p, 3);
             EXPECT_EQ(security, TextsOf({30, 300, 450, 450, 951}));
             EXPECT_EQ(Security(p, 3)->GetThumbs(), CodesOf(security));
             EXPECT_THAT(Fire(p, 3)->GetThumbs(), ElementsAreArray({30, 300, 450, 951}));
         }},
        {"HoverOverSecuritySliderPutsFireBackInStep",
         [](TformIncl* p) {
             // Sets the fire thumbs to 0, 5, 10 and 15, deliberately out of step with the texts,
             // so the hover has something to put right.
             for (int j = 0; j < 4; ++j)
                 Fire(p, 3)->SetThumb(j, 5 * j);
             Mouse(Security(p, 3), QEvent::MouseMove, 300, 30, Qt::NoButton);
         },
         [](TformIncl* p, const QStringList& security, const QStringList&) {
             // `security` is the loop-1 snapshot; after SetDefaults every loop holds the same
             // defaults, so it stands for loop 3 too.
             EXPECT_EQ(SecurityTexts(p, 3), security);
             EXPECT_THAT(Fire(p, 3)->GetThumbs(), ElementsAreArray({30, 300, 450, 951}));
         }},
    };
    // Every case starts again from SetDefaults and painting, so no case depends on what an earlier
    // one dragged or hovered.
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        page_->SetDefaults();
        PaintAll(p());
        const QStringList security = SecurityTexts(p(), 1);
        const QStringList fire = FireTexts(p(), 1);
        c.act(p());
        c.check(p(), security, fire);
    }
}

TEST_F(LoopPage, DefaultsFollowEachLoopsFireMark)
{
    struct Case {
        const char* name;
        bool fire;
        TCodes security, fireThumbs;
        QStringList fireTexts, nominals;
    };
    const std::vector<Case> cases{
        // The text of 950 reads back as 951.
        {"SecurityLoop", false, {30, 300, 450, 600, 951}, {30, 300, 450, 951}, TextsOf({30, 300, 450, 951}),
         {"8", "5", "10"}},
        {"FireLoop", true, {30, 255, 520, 520, 951}, {30, 255, 520, 951}, TextsOf({30, 255, 520, 950}),
         {"5", "5", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zone 1 is the lower zone of loop 1, so its fire mark makes only loop 1 a fire loop;
        // loops 2 and 3 stay security loops.
        zones_->SetFire(1, c.fire);
        // Spoils one text, one nominal and the first thumb of every loop, so SetDefaults has to
        // write each of them.
        for (int n = 1; n <= 3; ++n) {
            for (QLineEdit* e : {Edit(p(), QStringLiteral("etZAMn%1").arg(n)), Edit(p(), QStringLiteral("etNomZone1%1").arg(n))})
                e->setText("99");
            Security(p(), n)->SetThumb(0, 700);
        }
        page_->SetDefaults();
        // On a fire loop the security row is built from the fire defaults, with 520 used twice for
        // the third and fourth slots.
        EXPECT_EQ(Security(p(), 1)->GetThumbs(), c.security);
        EXPECT_EQ(Fire(p(), 1)->GetThumbs(), c.fireThumbs);
        EXPECT_EQ(FireTexts(p(), 1), c.fireTexts);
        EXPECT_EQ(SecurityTexts(p(), 1), TextsOf(c.security));
        // The first nominal defaults to 5 on a fire loop and to 8 on a security loop; the other
        // two are 5 and 10 either way.
        EXPECT_EQ(Nominals(p(), 1), c.nominals);
        for (int n = 2; n <= 3; ++n) {
            EXPECT_THAT(Security(p(), n)->GetThumbs(), ElementsAreArray({30, 300, 450, 600, 951}));
            EXPECT_EQ(Nominals(p(), n), (QStringList{"8", "5", "10"}));
        }
        // The slider spaces the equal thresholds of a fire loop; the texts stay equal.
        Security(p(), 1)->PaintHorizontal();
        if (c.fire) {
            // Painting keeps 520 for the fourth thumb and moves the equal third thumb down to 498.
            EXPECT_THAT(Security(p(), 1)->GetThumbs(), ElementsAreArray({30, 255, 498, 520, 951}));
        }
        EXPECT_EQ(SecurityTexts(p(), 1), TextsOf(c.security));
    }
}

TEST_F(LoopPage, NominalEditsHoldZeroTo254OrNothing)
{
    struct Case {
        const char* name;
        QString start, typed, shown;
    };
    const std::vector<Case> cases{
        {"AboveLimitBecomesLimit", "", "300", "254"},  {"LimitStays", "", "254", "254"},
        {"FourthDigitRefused", "", "2549", "254"},     {"LettersDropped", "", "1a2b", "12"},
        {"DeletingAllLeavesEmpty", "10", "\b\b", ""},  {"Zero", "", "0", "0"},
    };
    // A single edit, the third nominal of loop 2, serves every case; end(false) puts the cursor
    // after the start text without selecting it, so typed keys append to it and backspaces delete
    // from its end.
    QLineEdit* edit = Edit(p(), "etNomZone32");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(c.start);
        edit->end(false);
        TypeKeys(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
    }
    edit->setText("999");  // a value from a file or the device is limited too
    EXPECT_EQ(edit->text(), "254");
}

TEST_F(LoopPage, FineSettingsButtonsOpenOneBoxAtATime)
{
    struct Case {
        const char* name;
        std::vector<const char*> clicks;
        int open;  // loop whose box is shown, 0 none
    };
    const std::vector<Case> cases{
        {"OpenFirst", {"btn1"}, 1},           {"SecondPressCloses", {"btn1", "btn1"}, 0},
        {"OtherSwitches", {"btn1", "btn2"}, 2}, {"HideCloses", {"btn3", "btn4"}, 0},
        {"ReopenAfterHide", {"btn2", "btn4", "btn3"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // btn4 closes whatever box is open, so each case starts with none shown.
        Ctl<QPushButton>(p(), "btn4")->click();
        for (const char* b : c.clicks)
            Ctl<QPushButton>(p(), b)->click();
        // At most one box stands open: exactly the one named by `open`, or none when it is 0.
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(!Ctl<QGroupBox>(p(), QStringLiteral("RzGroupBox2n%1").arg(n))->isHidden(), n == c.open) << n;
    }
}

TEST_F(LoopPage, IniLoadResetsLiveTextsAndRebuildsEachSliderFromItsOwnTexts)
{
    // An ini object with an empty path, filled from text instead of a file.
    TIniFile ini(QString{});
    // Loop 1 has every threshold key, with "1,2" written using a decimal comma; the live keys
    // carry values, and etKOMtsn2 is present but empty.
    ini.SetText(QStringLiteral("[formACPs]\n"
                               "etKZn1=40\netZAMn1=10\netZAM2n1=5\netZAM1n1=3\netRAZn1=1,2\n"
                               "etKz2n1=50\netNormn1=8\netWarnn1=4\netAlarmn1=2\n"
                               "etKOMtsn1=12\netKOMts2n1=7\netKOMtsn2=\n"));
    page_->LoadFromIni(ini);
    // The texts are shown just as the file holds them, and each slider is rebuilt from its own
    // row, not from the other layout.
    EXPECT_EQ(SecurityTexts(p(), 1), (QStringList{"40", "10", "5", "3", "1,2"}));
    EXPECT_EQ(Security(p(), 1)->GetThumbs(), CodesOf({"40", "10", "5", "3", "1,2"}));
    EXPECT_EQ(Fire(p(), 1)->GetThumbs(), CodesOf({"50", "8", "4", "2"}));
    // Missing keys load the defaults.
    EXPECT_EQ(Security(p(), 2)->GetThumbs(), CodesOf(TextsOf({30, 300, 450, 600, 950})));
    EXPECT_EQ(Fire(p(), 3)->GetThumbs(), CodesOf(TextsOf({30, 255, 520, 950})));
    // Every live edit shows "обрыв" after a load, whatever the file held for it, including the
    // empty value.
    for (int n = 1; n <= 3; ++n)
        for (const QString& live : {QStringLiteral("etKOMtsn%1"), QStringLiteral("etKOMts2n%1")})
            EXPECT_EQ(Edit(p(), live.arg(n))->text(), QStringLiteral("обрыв"));
}

TEST_F(LoopPage, ThresholdsStoredUnderTheEarlierKeyNamesStillLoad)
{
    // Files of earlier versions name the edits without the "n" before the loop number; where a
    // file holds both, today's key wins.
    TIniFile ini(QString{});
    ini.SetText(QStringLiteral("[formACPs]\n"
                               "etKZ2=40\netZAM2=10\netZAM22=5\netZAM12=3\netRAZ2=1,2\n"
                               "etKz23=50\netNorm3=8\netWarn3=4\netAlarm3=2\n"
                               "etKZ1=41\netKZn1=42\n"));
    page_->LoadFromIni(ini);
    // Loop 2 comes only from keys without the "n", for example etZAM22 for the second ZAM
    // threshold; loop 3 fire comes from etKz23 and the rest.
    EXPECT_EQ(SecurityTexts(p(), 2), (QStringList{"40", "10", "5", "3", "1,2"}));
    EXPECT_EQ(Security(p(), 2)->GetThumbs(), CodesOf({"40", "10", "5", "3", "1,2"}));
    EXPECT_EQ(Fire(p(), 3)->GetThumbs(), CodesOf({"50", "8", "4", "2"}));
    // etKZ1 and etKZn1 both name the first threshold of loop 1; the value of etKZn1 is the one
    // shown.
    EXPECT_EQ(Edit(p(), "etKZn1")->text(), "42");
}

TEST_F(LoopPage, ClearPageEmptiesEveryEditAndKeepsTheThumbs)
{
    page_->SetDefaults();
    // The thumbs are taken after defaults, so the comparison shows that ClearPage touches only the
    // texts.
    const TCodes thumbs = Security(p(), 2)->GetThumbs();
    page_->ClearPage();
    for (QLineEdit* e : page_->findChildren<QLineEdit*>())
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(Security(p(), 2)->GetThumbs(), thumbs);
}

// --- detector pictures -------------------------------------------------------------------------------

TEST(DetectorPictures, SecurityBandsAgainstNormalStates)
{
    const TCodes s{30, 300, 450, 600, 950};
    struct Case {
        int level, normLower, normUpper;
        TLoopPictures pictures;
    };
    // A normal state of 1 is the "Замкнутое" item and 0 the "Разомкнутое" one; the pairs 300/301
    // and 450/451 sit on either side of the second and the third threshold.
    const std::vector<Case> cases{
        {300, 1, 1, {P::Ohr, P::SrOhr, P::SrOhr}},  // both open against closed normals
        {301, 1, 1, {P::Ohr, P::Ohr, P::SrOhr}},
        {450, 1, 1, {P::Ohr, P::Ohr, P::SrOhr}},
        {451, 1, 1, {P::Ohr, P::SrOhr, P::Ohr}},
        {800, 1, 1, {P::Ohr, P::Ohr, P::Ohr}},
        {949, 0, 0, {P::Ohr, P::SrOhr, P::SrOhr}},
        {950, 1, 1, {P::OhrAv, P::OhrAv, P::OhrAv}},
        {30, 1, 1, {P::OhrAv, P::OhrAv, P::OhrAv}},
        {0, 1, 1, {P::OhrAv, P::OhrAv, P::OhrAv}},
        {200, 0, 1, {P::Ohr, P::Ohr, P::SrOhr}},
        {200, -1, 1, {P::Ohr, P::None, P::None}},  // a list without selection
        {200, 1, 2, {P::Ohr, P::None, P::None}},
        {1023, -1, -1, {P::OhrAv, P::OhrAv, P::OhrAv}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecurityLoopPictures(c.level, s, c.normLower, c.normUpper), c.pictures)
            << c.level << " " << c.normLower << " " << c.normUpper;
    // A row of only four thresholds is refused with std::out_of_range.
    EXPECT_THROW(SecurityLoopPictures(100, {1, 2, 3, 4}, 1, 1), std::out_of_range);
}

TEST(DetectorPictures, FireBands)
{
    const TCodes f{30, 255, 520, 950};
    struct Case {
        int level;
        TLoopPictures pictures;
    };
    // 30 and 950 are the band edges: at or below the first threshold and at or above the last,
    // every picture is FireAv; 255 and 520 start the middle and upper bands.
    const std::vector<Case> cases{
        {30, {P::FireAv, P::FireAv, P::FireAv}},  {31, {P::Fire, P::Fire, P::Fire}},
        {254, {P::Fire, P::Fire, P::Fire}},       {255, {P::Fire, P::SrFire, P::Fire}},
        {519, {P::Fire, P::SrFire, P::Fire}},     {520, {P::Fire, P::SrFire, P::SrFire}},
        {949, {P::Fire, P::SrFire, P::SrFire}},   {950, {P::FireAv, P::FireAv, P::FireAv}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FireLoopPictures(c.level, f), c.pictures) << c.level;
}

TEST_F(LoopPage, FormsPaintWhatTheLevelMeans)
{
    struct Case {
        const char* name;
        std::function<void(TZonesStandIn&, TformIncl*)> set;
        int loop;
        TLoopPictures pictures;
    };
    const std::vector<Case> cases{
        {"SecurityLevelBeforeAnyPoll", [](TZonesStandIn&, TformIncl*) {}, 1, {P::OhrAv, P::OhrAv, P::OhrAv}},
        {"SecurityBothOpen", [](TZonesStandIn&, TformIncl* p) { Security(p, 1)->Position = 300; }, 1,
         {P::Ohr, P::SrOhr, P::SrOhr}},
        {"SecurityFirstOpenNormally",
         [](TZonesStandIn& z, TformIncl* p) {
             z.SetNorm(3, 0);
             Security(p, 2)->Position = 200;
         },
         2, {P::Ohr, P::Ohr, P::SrOhr}},
        {"NoNormalStateDrawsNoZone",
         [](TZonesStandIn& z, TformIncl* p) {
             z.SetNorm(6, -1);
             Security(p, 3)->Position = 800;
         },
         3, {P::Ohr, P::None, P::None}},
        {"FireLoopReadsTheFireSlider",
         [](TZonesStandIn& z, TformIncl* p) {
             z.SetFire(1, true);
             Security(p, 1)->Position = 0;
             Fire(p, 1)->Position = 300;  // F = 30, 300, 450, 951 after the defaults
         },
         1, {P::Fire, P::SrFire, P::Fire}},
        {"FireShort",
         [](TZonesStandIn& z, TformIncl* p) {
             z.SetFire(5, true);
             Fire(p, 3)->Position = 1023;
         },
         3, {P::FireAv, P::FireAv, P::FireAv}},
    };
    // The cases share one fixture, so every fire mark and normal state is reset first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZonesStandIn& zones = *zones_;
        for (int k = 1; k <= 6; ++k) {
            zones.SetFire(k, false);
            zones.SetNorm(k, 1);
        }
        page_->SetDefaults();
        // Level 0 on both sliders of every loop gives OhrAv everywhere, the state of the first
        // case; each case then sets only what it needs.
        for (int n = 1; n <= 3; ++n)
            Security(p(), n)->Position = Fire(p(), n)->Position = 0;
        c.set(zones, p());
        EXPECT_EQ(page_->LoopPictures(c.loop), c.pictures);
        const auto& forms = page_->SensorForms();
        // Forms are indexed by zone minus one: loop n draws zone 2n-1 as its lower picture and
        // zone 2n as its upper one.
        QWidget* lower = forms[static_cast<size_t>(2 * c.loop - 2)];
        QWidget* upper = forms[static_cast<size_t>(2 * c.loop - 1)];
        EXPECT_TRUE(Shown(lower) == Expected(lower, c.pictures.Lower)) << "zone " << 2 * c.loop - 1;
        EXPECT_TRUE(Shown(upper) == Expected(upper, c.pictures.Upper)) << "zone " << 2 * c.loop;
        // The lower panel sits at y 138 and the upper at 65, so the upper zone is drawn above the
        // lower; only the y position and the size are fixed, and x is taken as found.
        EXPECT_EQ(lower->parentWidget()->geometry(), QRect(QPoint(lower->parentWidget()->x(), 138), QSize(72, 72)));
        EXPECT_EQ(upper->parentWidget()->geometry(), QRect(QPoint(upper->parentWidget()->x(), 65), QSize(72, 72)));
    }
}

// --- end to end ---------------------------------------------------------------------------------------

TformIncl* LoopPageOf(TMainWindowRig& rig) { return rig.Window().PageByName("formACPs"); }

// A failed ASSERT ends only this helper; the calling test goes on.
void RunCommand(TMainWindowRig& rig, void (TformMain::*click)()) { ASSERT_TRUE(rig.RunPageCommand(click)); }

// The commands the page routines sent, without the live poll's.
std::vector<std::string> PageCommands(const DeviceEmulator& emu)
{
    // Every "a" command is removed, wherever it falls between the page's commands, so the list
    // holds the page's commands in the order they were sent.
    std::vector<std::string> commands = emu.Commands();
    std::erase(commands, "a");
    return commands;
}

// Three upper-case hex digits with zero padding: 360 gives "168", 30 gives "01E".
std::string Hex3(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03X", v);
    return text;
}

// One row of five codes per loop, each in the ADC range 0 to 1023.
const std::array<TCodes, 3> kDeviceThresholds{{{40, 200, 400, 650, 1000}, {64, 300, 330, 600, 900}, {10, 120, 500, 800, 990}}};

// The version text is what tells the page whether the firmware keeps nominals; the resistor string
// reads back as the nominals {8, 5, 10}, {10, 5, 5} and none for loop 3.
PanelState PanelWithLoops(const char* version)
{
    PanelState s;
    s.versionText = version;
    for (size_t n = 0; n < 3; ++n)
        std::copy(kDeviceThresholds[n].begin(), kDeviceThresholds[n].end(), s.thresholds[n].begin());
    s.loopResistors = "08050A0A0505FFFFFFFF";
    return s;
}

void ConnectAndShow(TMainWindowRig& rig)
{
    rig.Connect(2);
    rig.Window().ShowPage(LoopPageOf(rig));
}

struct VersionCase {
    const char* name;
    const char* version;
    bool nominals;  // the firmware keeps resistor nominals
};

class LoopPageVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LoopPageVersions, ReadsAndWritesThresholdsAndNominals)
{
    const VersionCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    emu.SetPanel(PanelWithLoops(c.version));
    ConnectAndShow(rig);
    TformIncl* p = LoopPageOf(rig);
    // The nominal edits are visible only when the firmware keeps nominals.
    for (int n = 1; n <= 3; ++n)
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(Edit(p, QStringLiteral("etNomZone%1%2").arg(r).arg(n))->isVisibleTo(p), c.nominals);

    // Read.
    std::array<QStringList, 3> nominalsBefore;
    // The first nominal of each loop is set to 77 so that a read which leaves the nominals alone
    // can be told apart from one that writes them.
    for (int n = 1; n <= 3; ++n) {
        Edit(p, QStringLiteral("etNomZone1%1").arg(n))->setText("77");
        nominalsBefore[static_cast<size_t>(n - 1)] = Nominals(p, n);
    }
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnReadClick);
    // One "t" read per loop, in loop order, followed by a single "M" read only for a firmware with
    // nominals.
    std::vector<std::string> reads{"t0", "t1", "t2"};
    if (c.nominals)
        reads.push_back("M");
    EXPECT_THAT(PageCommands(emu), ElementsAreArray(reads));
    const std::array<QStringList, 3> nominals{
        QStringList{"8", "5", "10"}, QStringList{"10", "5", "5"}, QStringList{"", "", ""}};  // FF: not set
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const TCodes& t = kDeviceThresholds[static_cast<size_t>(n - 1)];
        EXPECT_EQ(Security(p, n)->GetThumbs(), t);
        EXPECT_EQ(Fire(p, n)->GetThumbs(), FireOf(t));  // the fourth threshold is not shown
        EXPECT_EQ(SecurityTexts(p, n), TextsOf(t));
        EXPECT_EQ(FireTexts(p, n), TextsOf(FireOf(t)));
        // A firmware without nominals reads none: the hidden fields show what they showed before.
        EXPECT_EQ(Nominals(p, n), c.nominals ? nominals[static_cast<size_t>(n - 1)] : nominalsBefore[static_cast<size_t>(n - 1)]);
    }

    // Write what the user set: S1 of loop 1 dragged from 200 to 360, the nominals of loop 1
    // typed as 300 (held at 254), emptied and 7.
    Ctl<QPushButton>(p, "btn1")->click();
    Drag(Security(p, 1), 91, 150);
    ASSERT_EQ(SecurityTexts(p, 1)[1], AdcToText(360));
    // 300 is held at 254 by the edit itself, as NominalEditsHoldZeroTo254OrNothing shows.
    Edit(p, "etNomZone11")->setText("300");
    Edit(p, "etNomZone21")->setText("");
    Edit(p, "etNomZone31")->setText("7");
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnWriteClick);

    std::vector<std::string> writes;
    std::array<TCodes, 3> written;
    for (int n = 1; n <= 3; ++n) {
        // The expected writes are built from the texts, so each code has gone through the text and
        // back, just as the page sends it.
        const TCodes codes = CodesOf(SecurityTexts(p, n));  // the texts are what is written
        written[static_cast<size_t>(n - 1)] = codes;
        // Each write reads t<loop 0-2><threshold 0-4>=HHH; the dragged threshold becomes "t01=168"
        // if its text reads back as 360.
        for (size_t k = 0; k < 5; ++k)
            writes.push_back("t" + std::to_string(n - 1) + std::to_string(k) + "=" + Hex3(codes[k]));
    }
    if (c.nominals)
        writes.push_back("M=FEFF070A0505FFFFFFFF");
    EXPECT_THAT(PageCommands(emu), ElementsAreArray(writes));
    const PanelState after = emu.Panel();
    EXPECT_NEAR(after.thresholds[0][1], 360, 1);  // the dragged thumb, through two decimals of kOhm
    for (size_t n = 0; n < 3; ++n)
        EXPECT_THAT(after.thresholds[n], ElementsAreArray(written[n]));
    // For the older firmware no M write goes out, so the panel keeps its starting string.
    EXPECT_EQ(after.loopResistors, c.nominals ? "FEFF070A0505FFFFFFFF" : "08050A0A0505FFFFFFFF");
}

// Each case is named after VersionCase::name.
INSTANTIATE_TEST_SUITE_P(Versions, LoopPageVersions,
                         ::testing::Values(VersionCase{"V0_26", "VER Torvix 000.026", false},
                                           VersionCase{"V0_27", "VER Torvix 000.027", true},
                                           VersionCase{"V1_00", "VER Torvix 001.000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file written by hand with the threshold keys the page names: its thresholds, not
// the page defaults, reach the panel. Either decimal separator is read, whichever locale wrote
// the file. A text that is no threshold of the ADC scale (no number, a negative or infinite
// resistance, one below the scale such as "0", "1" or the empty text) is not loaded: the log pane
// names it, and the edit keeps what it showed, the default, which the write sends. "1,17", the
// text the page shows for code 1022, stands for the end of the scale. No code beyond 1023 goes
// out, also for a text that reaches an edit some other way.
TEST(LoopPageSettingsFile, HandWrittenThresholdsAreWrittenToThePanel)
{
    struct Threshold {
        const char* text;
        double kOhm;  // below 0: no threshold, the default goes out
    };
    const std::array<std::array<Threshold, 5>, 3> loops{{
        {{{"-1", -1}, {"inf", -1}, {"6", 6}, {"3,5", 3.5}, {"-0,5", -1}}},
        {{{"30", 30}, {"10.5", 10.5}, {"0", -1}, {"-inf", -1}, {"1.2", 1.2}}},
        {{{"0,5", -1}, {"", -1}, {"abc", -1}, {"1e-9", -1}, {"1,17", 1.17}}},
    }};
    // The security defaults of every loop as the write sends them (the text of 950 gives 951).
    const std::array<int, 5> defaults{30, 300, 450, 600, 951};
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    QString section = QStringLiteral("[formACPs]\n");
    // One line per threshold key, such as "etKZn1=-1", for all fifteen thresholds.
    for (int n = 1; n <= 3; ++n)
        for (size_t k = 0; k < kSecurityNames.size(); ++k)
            section += QStringLiteral("%1%2=%3\n")
                           .arg(QLatin1String(kSecurityNames[k]))
                           .arg(n)
                           .arg(QString::fromUtf8(loops[static_cast<size_t>(n - 1)][k].text));
    const QString file = rig.Folder() + QStringLiteral("by-hand.ini");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(section.toUtf8());
    out.close();

    // The settings file is loaded before connecting; the write that follows sends whatever the
    // load put into the edits.
    rig.Window().LoadSettingsFile(file);
    ConnectAndShow(rig);
    rig.Emulator().ClearLog();
    RunCommand(rig, &TformMain::tbtnWriteClick);
    const PanelState after = rig.Emulator().Panel();
    const std::vector<std::string> commands = rig.Emulator().Commands();
    const QStringList lines = rig.LogLines();
    for (size_t n = 0; n < 3; ++n) {
        for (size_t k = 0; k < 5; ++k) {
            const Threshold& t = loops[n][k];
            SCOPED_TRACE(t.text);
            const QString key = QLatin1String(kSecurityNames[k]) + QString::number(n + 1);
            const QStringList named = lines.filter(QStringLiteral("by-hand.ini: %1 = «%2»").arg(key, QString::fromUtf8(t.text)));
            // c = 1983.7792 / (R + 0.7668), the nearest integer; 1023 at most.
            const int code = t.kOhm < 0 ? defaults[k]
                                        : std::min(1023, static_cast<int>(std::nearbyint(1983.7792L / (t.kOhm + 0.7668L))));
            const std::string command = "t" + std::to_string(n) + std::to_string(k) + "=" + HexN(static_cast<uint32_t>(code), 3);
            // Each threshold command goes out exactly once, whether it came from the file or from
            // the default.
            EXPECT_EQ(std::count(commands.begin(), commands.end(), command), 1);
            EXPECT_EQ(after.thresholds[n][k], code);
            // Only a rejected text is named in the log, once, as file name, key and the text in
            // guillemets.
            EXPECT_EQ(named.size(), t.kOhm < 0 ? 1 : 0) << lines.join(u'\n').toStdString();
        }
    }

    // Texts put into the edits directly: one below the scale is named and not sent.
    TformIncl* page = LoopPageOf(rig);
    // "1" and "0" would map past the scale ("1" gives about 1123 by the formula) and so are
    // refused, while "1,17" is held at 1023, sent as 3FF.
    Edit(page, "etKZn1")->setText(QStringLiteral("1"));
    Edit(page, "etZAMn1")->setText(QStringLiteral("0"));
    Edit(page, "etRAZn1")->setText(QStringLiteral("1,17"));
    rig.Emulator().ClearLog();
    // The number of log lines is taken first, so only lines added by this second write are
    // searched.
    const auto linesBefore = rig.LogLines().size();
    RunCommand(rig, &TformMain::tbtnWriteClick);
    const std::vector<std::string> again = rig.Emulator().Commands();
    for (const char* threshold : {"t00=", "t01="})
        EXPECT_EQ(std::count_if(again.begin(), again.end(), [&](const std::string& c) { return c.rfind(threshold, 0) == 0; }), 0)
            << threshold;
    EXPECT_EQ(std::count(again.begin(), again.end(), "t04=3FF"), 1);
    for (const char* what : {"порог 1 шлейфа АЦП 1", "порог 2 шлейфа АЦП 1"})
        EXPECT_EQ(rig.LogLines().mid(linesBefore).filter(QStringLiteral("Не записано (страница «Шлейфы»): ") + QString::fromUtf8(what)).size(), 1)
            << what;
    // Covers both writes: every command of the form t<d><d>=HHH, seven characters long, must carry
    // a code of at most 1023.
    for (const std::vector<std::string>* sent : {&commands, &again})
        for (const std::string& c : *sent)
            if (c.size() == 7 && c[0] == 't' && c[3] == '=') {
                EXPECT_LE(std::stoi(c.substr(4), nullptr, 16), 1023) << c;
            }
}

TEST(LoopPageLive, LevelsArriveOnTheShownPage)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    emu.SetPanel(PanelWithLoops("VER Torvix 000.038"));
    ConnectAndShow(rig);
    auto* page = static_cast<TformACPs*>(LoopPageOf(rig));
    // True only when, on every loop, both sliders' Position and both live edits show the given
    // level.
    const auto shows = [page](const std::array<int, 3>& levels) {
        for (int n = 1; n <= 3; ++n) {
            const int level = levels[static_cast<size_t>(n - 1)];
            if (Security(page, n)->Position != level || Fire(page, n)->Position != level)
                return false;
            for (const QString& live : {QStringLiteral("etKOMtsn%1"), QStringLiteral("etKOMts2n%1")})
                if (Edit(page, live.arg(n))->text() != AdcToText(level))
                    return false;
        }
        return true;
    };
    // The second set changes every loop's level and brings in both ends of the scale, 0 and 1023,
    // across the two sets.
    for (const std::array<int, 3>& levels : {std::array<int, 3>{100, 512, 1023}, std::array<int, 3>{0, 700, 40}}) {
        emu.UpdatePanel([&](PanelState& s) { s.levels = levels; });
        // Waits up to 10 s for the live poll to bring the new levels onto the page.
        EXPECT_TRUE(WaitUntil([&] { return shows(levels); }, 10s)) << levels[0];
    }
    // The pictures follow: loop 1 open, loop 3 at its first threshold.
    EXPECT_EQ(page->LoopPictures(1), (TLoopPictures{P::OhrAv, P::OhrAv, P::OhrAv}));
    // Repaints before the grab, so the form shows the current level rather than an earlier one.
    page->RepaintSensors();
    QWidget* zone1 = page->SensorForms()[0];
    EXPECT_TRUE(Shown(zone1) == Expected(zone1, P::OhrAv));
    // A look at the page in the window: TORVIX_GRAB_DIR=/tmp saves it there.
    if (const QByteArray dir = qgetenv("TORVIX_GRAB_DIR"); !dir.isEmpty()) {
        Ctl<QPushButton>(page, "btn1")->click();
        // A predicate that never holds simply lets 300 ms of events pass before the grab.
        WaitUntil([] { return false; }, 300ms);
        page->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/acps-window.png"));
    }
}

struct BadCase {
    const char* name;
    std::string command;
    std::string answer;  // the value text of the answer
    std::vector<std::string> commands;
    // Which loops must show the device thresholds afterwards; a false entry means the loop shows
    // what it showed before the read.
    std::array<bool, 3> loopShown;
    std::array<QStringList, 3> nominals;
};

class LoopPageBadInput : public ::testing::TestWithParam<BadCase> {};

// Nominals not read: each loop shows again what it showed before the read.
const std::array<QStringList, 3> kNominalsNotRead{QStringList{"not read"}, QStringList{"not read"}, QStringList{"not read"}};

TEST_P(LoopPageBadInput, ReadShowsWhatItCould)
{
    const BadCase& c = GetParam();
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    emu.SetPanel(PanelWithLoops("VER Torvix 000.038"));
    ConnectAndShow(rig);
    TformIncl* p = LoopPageOf(rig);
    std::array<TCodes, 3> before;
    std::array<QStringList, 3> textsBefore;
    std::array<QStringList, 3> nominalsBefore;
    for (int n = 1; n <= 3; ++n) {
        before[static_cast<size_t>(n - 1)] = Security(p, n)->GetThumbs();
        textsBefore[static_cast<size_t>(n - 1)] = SecurityTexts(p, n);
        nominalsBefore[static_cast<size_t>(n - 1)] = Nominals(p, n);
    }

    // Framed(1, answer) replaces the emulator's answer to this one command; every other command
    // gets its normal answer.
    emu.SetReply(c.command, DeviceEmulator::Framed(1, c.answer));
    emu.ClearLog();
    RunCommand(rig, &TformMain::tbtnReadClick);
    // A bad answer stops nothing: every read still goes out, in the same order.
    EXPECT_THAT(PageCommands(emu), ElementsAreArray(c.commands));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const size_t i = static_cast<size_t>(n - 1);
        if (c.loopShown[i]) {
            EXPECT_EQ(Security(p, n)->GetThumbs(), kDeviceThresholds[i]);
            EXPECT_EQ(SecurityTexts(p, n), TextsOf(kDeviceThresholds[i]));
        } else {
            // A loop not read shows again what it showed before the read cleared the page.
            EXPECT_EQ(Security(p, n)->GetThumbs(), before[i]);
            EXPECT_EQ(SecurityTexts(p, n), textsBefore[i]);
        }
        // A case holding the marker expects the nominals from before the read; any other case
        // expects its own row.
        EXPECT_EQ(Nominals(p, n), c.nominals[i] == kNominalsNotRead[0] ? nominalsBefore[i] : c.nominals[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LoopPageBadInput,
    ::testing::Values(
        BadCase{"ShortThresholdAnswerSkipsItsLoop", "t1", "040 0C8 190 28A", {"t0", "t1", "t2", "M"},
                {true, false, true}, {QStringList{"8", "5", "10"}, QStringList{"10", "5", "5"}, QStringList{"", "", ""}}},
        // A loop whose answer is no value is skipped like an unanswered one; the rest is read.
        BadCase{"NonHexThresholdSkipsItsLoop", "t1", "040 0C8 1G0 28A 3E8", {"t0", "t1", "t2", "M"},
                {true, false, true}, {QStringList{"8", "5", "10"}, QStringList{"10", "5", "5"}, QStringList{"", "", ""}}},
        BadCase{"ThresholdAboveAdcSkipsItsLoop", "t1", "040 0C8 190 28A 400", {"t0", "t1", "t2", "M"},
                {true, false, true}, {QStringList{"8", "5", "10"}, QStringList{"10", "5", "5"}, QStringList{"", "", ""}}},
        BadCase{"ResistorAnswerOneShort", "M", "08050A0A0505FFFFFFF", {"t0", "t1", "t2", "M"}, {true, true, true}, kNominalsNotRead},
        BadCase{"ResistorAnswerOneLong", "M", "08050A0A0505FFFFFFFFF", {"t0", "t1", "t2", "M"}, {true, true, true},
                kNominalsNotRead},
        // A pair that is no number makes the whole record no value: no nominal is shown.
        BadCase{"NonHexResistorPairShowsNothing", "M", "080G0A0A0505FFFFFF00", {"t0", "t1", "t2", "M"},
                {true, true, true}, kNominalsNotRead}),
    [](const auto& info) { return std::string(info.param.name); });

class LoopPageBadLevels : public ::testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(LoopPageBadLevels, UnusableAnswerShowsNothingAndIsRetried)
{
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    DeviceEmulator& emu = rig.Emulator();
    emu.SetPanel(PanelWithLoops("VER Torvix 000.038"));
    // The good levels, 200, 300 and 400, are set before connecting, so every usable answer carries
    // them.
    emu.UpdatePanel([](PanelState& s) { s.levels = {200, 300, 400}; });
    // The first two answers are unusable; their first field, 100, must never show.
    emu.SetReply("a", DeviceEmulator::Framed(1, GetParam().second), 2);
    ConnectAndShow(rig);
    TformIncl* p = LoopPageOf(rig);
    bool badShown = false;
    // badShown is updated on every check, so a bad value shown even briefly is caught; the wait
    // ends once loop 3's fire live edit shows 400, the sign that a usable answer arrived.
    EXPECT_TRUE(WaitUntil([&] {
        badShown = badShown || Security(p, 1)->Position == 100 || Edit(p, "etKOMtsn1")->text() == AdcToText(100);
        return Edit(p, "etKOMts2n3")->text() == AdcToText(400);
    }, 10s));
    EXPECT_FALSE(badShown);
    const auto commands = emu.Commands();
    EXPECT_GE(std::count(commands.begin(), commands.end(), "a"), 3);  // retried after each failure
    // After the retries the page shows the panel's real levels.
    EXPECT_EQ(Security(p, 2)->Position, 300);
    EXPECT_EQ(Edit(p, "etKOMtsn1")->text(), AdcToText(200));
}

// Two fields where three are expected, and a middle field that is no hex number.
INSTANTIATE_TEST_SUITE_P(Answers, LoopPageBadLevels,
                         ::testing::Values(std::make_pair("Short", std::string("064 065")),
                                           std::make_pair("NonHex", std::string("064 1X2 190"))),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
