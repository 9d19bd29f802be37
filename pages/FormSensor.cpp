/*
 * Works out which detector pictures a loop's live level calls for, draws those pictures, and
 * provides the small form that shows them. FireLoopPictures and SecurityLoopPictures turn a level
 * and the loop's thresholds into a TLoopPictures triple. DetectorPictureName and
 * DrawDetectorPicture turn each picture into an image-control name and a 72 x 72 pixmap.
 * TformSensor keeps no state: each paint hands its loop number to the enclosing TformACPs page,
 * which decides and draws the picture.
 */
#include "pages/FormSensor.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "pages/FormACPs.h"

// --- what a level means -------------------------------------------------------------------------

TLoopPictures FireLoopPictures(int level, const std::vector<int32_t>& f)
{
    using P = TDetectorPicture;
    const int32_t f0 = f.at(0), f1 = f.at(1), f2 = f.at(2), f3 = f.at(3);
    // Both ends are strict, so a level equal to F0 or F3 counts as open or short. With thresholds
    // {100, 200, 300, 400}, level 150 is normal, 200 and 250 give the warning, and 300 and 399
    // give the alarm.
    if (!(f0 < level && level < f3))
        return {P::FireAv, P::FireAv, P::FireAv};  // open or short loop
    if (level < f1)
        return {P::Fire, P::Fire, P::Fire};  // normal
    if (level < f2)
        return {P::Fire, P::SrFire, P::Fire};  // warning: the first detector
    return {P::Fire, P::SrFire, P::SrFire};  // alarm: both
}

TLoopPictures SecurityLoopPictures(int level, const std::vector<int32_t>& s, int normLower, int normUpper)
{
    using P = TDetectorPicture;
    const int32_t s0 = s.at(0), s1 = s.at(1), s2 = s.at(2), s3 = s.at(3), s4 = s.at(4);
    // The Sizing entry is always Ohr or OhrAv, so the panel size is the same whatever the zones
    // show.
    if (!(s0 < level && level < s4))
        return {P::OhrAv, P::OhrAv, P::OhrAv};
    // Contact states (1 closed) of zone 2n-1 and zone 2n by band.
    int lower = 1, upper = 1;
    // The bands give the contacts as (lower, upper): up to S1 (0, 0), up to S2 (1, 0), up to S3
    // (0, 1), above S3 (1, 1). With S = {0, 100, 200, 300, 400} and level 150, lower is 1 and
    // upper is 0. With both normal states 1, the result is {Ohr, Ohr, SrOhr}.
    if (level <= s1)
        lower = upper = 0;
    else if (level <= s2)
        upper = 0;
    else if (level <= s3)
        lower = 0;
    const auto isState = [](int norm) { return norm == 0 || norm == 1; };
    // Any normal state other than 0 or 1 leaves only the sizing picture, so neither zone is shown
    // as quiet or triggered on a guess.
    if (!isState(normLower) || !isState(normUpper))
        return {P::Ohr, P::None, P::None};
    return {P::Ohr, lower == normLower ? P::Ohr : P::SrOhr, upper == normUpper ? P::Ohr : P::SrOhr};
}

QString DetectorPictureName(TDetectorPicture picture)
{
    switch (picture) {
    case TDetectorPicture::Ohr: return QStringLiteral("imOhr");
    case TDetectorPicture::SrOhr: return QStringLiteral("imSrOhr");
    case TDetectorPicture::OhrAv: return QStringLiteral("imOhrAv");
    case TDetectorPicture::Fire: return QStringLiteral("imFire");
    case TDetectorPicture::SrFire: return QStringLiteral("imSrFire");
    case TDetectorPicture::FireAv: return QStringLiteral("imFireAv");
    case TDetectorPicture::None: break;
    }
    // None, and any value outside the listed cases, yields an empty name.
    return {};
}

// --- the pictures -----------------------------------------------------------------------------

namespace {

constexpr int kSize = 72;
// The vertical middle of the picture, where the loop line runs.
constexpr int kLineY = 36;
const QColor kWire(32, 32, 32);
const QColor kOutline(112, 112, 112);

// The loop line enters the picture from the left and leaves it to the right.
void DrawLoopLine(QPainter& p, int bodyLeft, int bodyRight)
{
    p.setPen(QPen(kWire, 2));
    // Only the two stubs outside the body are drawn; the body painted afterwards covers the gap
    // between bodyLeft and bodyRight.
    p.drawLine(0, kLineY, bodyLeft, kLineY);
    p.drawLine(bodyRight, kLineY, kSize, kLineY);
}

void DrawLamp(QPainter& p, QPointF centre, qreal radius, bool lit)
{
    if (lit) {
        // The translucent glow, 2.4 times the lamp radius, is painted first so that the lamp body
        // drawn at the end sits on top of it.
        QRadialGradient glow(centre, radius * 2.4);
        glow.setColorAt(0, QColor(255, 60, 40, 200));
        glow.setColorAt(1, QColor(255, 60, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius * 2.4, radius * 2.4);
        // The gradient centre sits one pixel up and left of the lamp centre, which puts the bright
        // spot off-centre.
        QRadialGradient lamp(centre - QPointF(1, 1), radius * 1.3);
        lamp.setColorAt(0, QColor(255, 200, 190));
        lamp.setColorAt(0.35, QColor(255, 40, 30));
        lamp.setColorAt(1, QColor(170, 0, 0));
        p.setBrush(lamp);
        p.setPen(QPen(QColor(120, 0, 0), 1));
    } else {
        QRadialGradient lamp(centre - QPointF(1, 1), radius * 1.3);
        lamp.setColorAt(0, QColor(150, 170, 150));
        lamp.setColorAt(1, QColor(70, 90, 70));
        p.setBrush(lamp);
        p.setPen(QPen(QColor(60, 60, 60), 1));
    }
    // Both branches leave a brush and pen set, so this single call draws the lit or unlit lamp.
    p.drawEllipse(centre, radius, radius);
}

// A passive infrared detector seen from the front: a rounded case, a faceted lens and a lamp.
void DrawSecurityDetector(QPainter& p, bool lit)
{
    DrawLoopLine(p, 14, 58);
    QLinearGradient body(0, 8, 0, 64);
    body.setColorAt(0, QColor(252, 252, 252));
    body.setColorAt(1, QColor(212, 212, 212));
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(body);
    // The case spans x 14.5 to 57.5, meeting the loop line stubs that end at 14 and 58.
    p.drawRoundedRect(QRectF(14.5, 7.5, 43, 57), 7, 7);

    QLinearGradient lens(0, 28, 0, 56);
    lens.setColorAt(0, QColor(78, 86, 104));
    lens.setColorAt(1, QColor(28, 32, 40));
    p.setBrush(lens);
    p.setPen(QPen(QColor(40, 40, 48), 1));
    QPainterPath dome;
    dome.moveTo(21, 54);
    dome.lineTo(21, 40);
    dome.cubicTo(21, 26, 51, 26, 51, 40);
    dome.lineTo(51, 54);
    dome.closeSubpath();
    p.drawPath(dome);
    p.setPen(QPen(QColor(120, 130, 150, 160), 1));
    for (int x : {28, 36, 44})
        p.drawLine(QPointF(x, 32), QPointF(x, 53));
    p.drawLine(QPointF(22, 44), QPointF(50, 44));

    DrawLamp(p, QPointF(36, 17), 3.5, lit);
}

// A disc-shaped smoke detector seen from below: the cover, the vented chamber and a lamp.
void DrawFireDetector(QPainter& p, bool lit)
{
    DrawLoopLine(p, 12, 60);
    const QPointF centre(36, 36);
    QRadialGradient cover(centre - QPointF(6, 6), 30);
    cover.setColorAt(0, QColor(255, 255, 252));
    cover.setColorAt(1, QColor(206, 206, 200));
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(cover);
    p.drawEllipse(centre, 24, 24);
    p.setBrush(QColor(236, 236, 232));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawEllipse(centre, 13, 13);
    // Vents around the chamber, leaving the top free for the lamp.
    p.setPen(QPen(QColor(120, 120, 120), 2, Qt::SolidLine, Qt::RoundCap));
    // Starting at i = 1 skips the vent pointing straight up (i = 0), which would run across the
    // lamp at distance 18 from the centre. The y term is negated because screen y grows downward,
    // so a = pi / 2 points up.
    for (int i = 1; i < 8; ++i) {
        const double a = std::numbers::pi / 2 + i * std::numbers::pi / 4;
        const QPointF dir(std::cos(a), -std::sin(a));
        // The vents run from radius 16 to 21, between the chamber edge (13) and the cover edge
        // (24).
        p.drawLine(centre + dir * 16, centre + dir * 21);
    }
    p.setPen(QPen(QColor(170, 170, 170), 1));
    p.drawEllipse(centre, 5, 5);
    DrawLamp(p, QPointF(36, 18), 3, lit);
}

// A red stamp across the picture: the loop is open or shorted.
void DrawFaultStamp(QPainter& p)
{
    // The translation, rotation, pen, brush and font set here are undone by restore, so the
    // caller's painter state is unchanged.
    p.save();
    p.translate(36, 42);
    p.rotate(-24);
    // After the translation, the box is centred on the point (36, 42), slightly below the middle
    // of the picture.
    const QRectF box(-31, -8, 62, 16);
    p.setPen(QPen(QColor(210, 0, 0), 2));
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(box, 3, 3);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(210, 0, 0));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("АВАРИЯ"));
    p.restore();
}

}  // namespace

QPixmap DrawDetectorPicture(TDetectorPicture picture)
{
    if (picture == TDetectorPicture::None)
        return {};
    QPixmap image(kSize, kSize);
    // A new QPixmap's pixels are undefined, so it is cleared to transparent before any drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case TDetectorPicture::Ohr: DrawSecurityDetector(p, false); break;
    case TDetectorPicture::SrOhr: DrawSecurityDetector(p, true); break;
    // Fault pictures are the unlit detector with the stamp drawn over it.
    case TDetectorPicture::OhrAv: DrawSecurityDetector(p, false); DrawFaultStamp(p); break;
    case TDetectorPicture::Fire: DrawFireDetector(p, false); break;
    case TDetectorPicture::SrFire: DrawFireDetector(p, true); break;
    case TDetectorPicture::FireAv: DrawFireDetector(p, false); DrawFaultStamp(p); break;
    case TDetectorPicture::None: break;
    }
    return image;
}

// --- the form -----------------------------------------------------------------------------------

TformSensor::TformSensor(int zone, QWidget* parent) : QWidget(parent)
{
    // paintEvent reads the zone back from this name, from the character just after the ten letters
    // of "formSensor".
    setObjectName(QStringLiteral("formSensor%1").arg(zone));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The window colour is taken from the button colour so that the auto-filled background matches
    // the panel the form is docked in.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setGeometry(0, 0, 213, 104);  // the hosting panel shows the picture's part of it
}

void TformSensor::paintEvent(QPaintEvent*)
{
    try {
        // The zone is the digit after "formSensor"; zones 2n-1 and 2n belong to loop n.
        const int zone = objectName().at(10).digitValue();
        // digitValue gives -1 for a non-digit, so a malformed name is caught by this range check
        // as well.
        if (zone < 1 || zone > 6)
            return;
        // The nearest TformACPs ancestor draws the picture; with none, the paint draws nothing.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* page = qobject_cast<TformACPs*>(w)) {
                QPainter painter(this);
                // Zones 5 and 6 both give (zone + 1) / 2 = 3.
                page->DrawLoopState((zone + 1) / 2, *this, painter);
                return;
            }
        }
    } catch (...) {
        // What was drawn stays; the rest of the picture is skipped.
    }
}
