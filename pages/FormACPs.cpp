#include "pages/FormACPs.h"

#include "pages/PageControls.h"
#include "ui/IniFile.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QLinearGradient>
#include <QPushButton>

#include "engine/Conversions.h"
#include "pages/TriSlider.h"
#include "ui/FormPersistence.h"
#include "ui/InputController.h"
#include "ui/TextFit.h"

namespace {

const QString kOpenLoop = QStringLiteral("обрыв");
const QString kHeading = QStringLiteral("Пороговые значения для шлейфов АЦП");

// Names of the threshold edits of loop n, in thumb order: each prefix ends in a letter n and
// the loop number follows it ("etKZn1", "etZAM2n3"). The names are the ini keys too.
constexpr std::array<const char*, 5> kSecurityEdits{"etKZn", "etZAMn", "etZAM2n", "etZAM1n", "etRAZn"};
constexpr std::array<const char*, 4> kFireEdits{"etKz2n", "etNormn", "etWarnn", "etAlarmn"};
// The security thumbs the fire thumbs show (the fire layout has no fourth device threshold),
// and the fire thumbs the security thumbs are written from (the third stands for the fourth).
constexpr std::array<size_t, 4> kFireFromSecurity{0, 1, 2, 4};
constexpr std::array<size_t, 5> kSecurityFromFire{0, 1, 2, 2, 3};

// Band captions of the two layouts, left to right, with their widths over the slider.
struct TBand {
    const char* Caption;
    int Width;
};
constexpr std::array<TBand, 6> kSecurityBands{{{"Обрыв", 44},
                                               {"Оба разомкнуты", 80},
                                               {"1-й замкнут\n2-й разомкнут", 87},
                                               {"2-й замкнут\n1-й разомкнут", 87},
                                               {"Оба замкнуты", 80},
                                               {"КЗ", 36}}};
constexpr std::array<TBand, 5> kFireBands{
    {{"Обрыв", 60}, {"Норма", 90}, {"Предупреждение", 114}, {"Тревога", 90}, {"КЗ", 60}}};

// Page geometry. The group box "Шлейфы" stands at 5, 4 on the page; the detector panels, the
// buttons and the fine-settings boxes are inside it, the nominal edits on the page itself, over
// the wiring diagram's resistors.
const QRect kLoopsGroup(5, 4, 682, 545);
const QRect kDiagramFrame(14, 4, 528, 377);
const QSize kDiagramSize(526, 417);
constexpr std::array<int, 3> kSensorLeft{83, 272, 461};
constexpr int kUpperSensorTop = 65;   // panel of zone 2n
constexpr int kLowerSensorTop = 138;  // panel of zone 2n-1
constexpr int kPicture = 72;
// Nominal edits R1, R2, R3 of each loop (page coordinates).
constexpr std::array<std::array<QPoint, 3>, 3> kNominalAt{{{{{34, 167}, {34, 94}, {68, 30}}},
                                                          {{{223, 167}, {223, 94}, {255, 30}}},
                                                          {{{413, 167}, {413, 94}, {445, 30}}}}};
const QSize kNominalSize(30, 20);
constexpr std::array<const char*, 3> kNominalHints{"8", "5", "10"};
const QRect kFineBox(248, 384, 430, 158);
const QRect kLayoutPanel(3, 18, 424, 136);
const QRect kSliderAt(5, 78, 414, 55);
constexpr int kCaptionTop = 22;
constexpr int kEditTop = 54;

// Every text a resistance edit can show, the widest of them included: code 1, the highest
// resistance short of an open loop ("1983.01"), the open loop and the short circuit.
QStringList ResistanceTexts()
{
    return {AdcToText(1), AdcToText(0), AdcToText(1023)};
}

QLabel* Caption(const QString& text, const QRect& at, QWidget* parent, Qt::Alignment align = Qt::AlignCenter)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(at);
    label->setAlignment(align);
    label->setWordWrap(true);
    return label;
}

QLineEdit* ReadOnlyEdit(const QString& name, const QRect& at, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(at);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

void SetButtonFace(QLineEdit* edit)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edit->setPalette(pal);
}

// --- the wiring diagram -------------------------------------------------------------------------

const QColor kWire(48, 48, 48);

void DrawResistor(QPainter& p, const QRect& edit, const QString& name)
{
    const QRect box = edit.adjusted(-3, -3, 3, 3);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.setPen(kWire);
    p.drawText(box, Qt::AlignCenter, name);
}

void DrawTerminal(QPainter& p, QPoint at)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(at, 3, 3);
}

// The three loops, each with the end resistor R3 at the top and the branches R2 (zone 2n) and
// R1 (zone 2n-1) towards their detectors, wired to the panel's terminals below them. Drawn in
// the group box's coordinates; the detector panels cover the detectors' places. Everything
// stays clear of the picture's edges and of its lower part, which the frame hides: the rails
// of the outer loops run close to the edges, so their marks are kept small.
QPixmap DrawWiringDiagram(const QPoint& at)
{
    QPixmap image(kDiagramSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-at);
    QFont small;
    small.setPixelSize(11);
    p.setFont(small);

    const int panelTop = 300;
    const int panelHeight = 72;
    for (int n = 1; n <= 3; ++n) {
        const int sensor = kSensorLeft[static_cast<size_t>(n - 1)];
        const int left = sensor - 61;   // the rail the branches start from
        const int right = sensor + 73;  // the return rail, just past the detectors
        const auto& nominal = kNominalAt[static_cast<size_t>(n - 1)];
        const auto editRect = [&](int r) {
            return QRect(nominal[static_cast<size_t>(r)] - kLoopsGroup.topLeft(), kNominalSize);
        };
        const int yR3 = editRect(2).center().y();
        const int yUpper = kUpperSensorTop + kPicture / 2;
        const int yLower = kLowerSensorTop + kPicture / 2;
        const int yTerminal = 262;

        p.setPen(QPen(kWire, 2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(left, yR3, left, yTerminal);
        p.drawLine(right, yR3, right, yTerminal);
        p.drawLine(left, yR3, right, yR3);
        for (int y : {yUpper, yLower}) {
            p.drawLine(left, y, sensor, y);
            p.drawLine(sensor + kPicture, y, right, y);
        }
        for (int x : {left, right}) {
            p.drawLine(x, yTerminal, x, panelTop);
            p.setBrush(kWire);
            for (int y : {yUpper, yLower})
                p.drawEllipse(QPoint(x, y), 2, 2);
            p.setBrush(Qt::NoBrush);
        }
        DrawResistor(p, editRect(2), QStringLiteral("R3"));
        DrawResistor(p, editRect(1), QStringLiteral("R2"));
        DrawResistor(p, editRect(0), QStringLiteral("R1"));
        DrawTerminal(p, QPoint(left, yTerminal));
        DrawTerminal(p, QPoint(right, yTerminal));

        p.setPen(kWire);
        p.drawText(QRect(sensor, kUpperSensorTop - 16, kPicture, 14), Qt::AlignCenter,
                   QStringLiteral("Зона %1").arg(2 * n));
        p.drawText(QRect(sensor, kLowerSensorTop + kPicture + 2, kPicture, 14), Qt::AlignCenter,
                   QStringLiteral("Зона %1").arg(2 * n - 1));
        QFont bold = small;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRect(left + 6, 236, right - left - 12, 16), Qt::AlignCenter,
                   QStringLiteral("Шлейф АЦП %1").arg(n));
        p.setFont(small);
        p.drawText(QRect(left + 6, yTerminal - 16, 12, 14), Qt::AlignCenter, QStringLiteral("+"));
        p.drawText(QRect(right - 18, yTerminal - 16, 12, 14), Qt::AlignCenter, QStringLiteral("−"));
    }

    // The panel's terminal block, across the picture between its side edges and above the part
    // that the frame hides.
    const QRectF panel(at.x() + 2.5, panelTop + 0.5, kDiagramSize.width() - 5, panelHeight);
    QLinearGradient face(0, panel.top(), 0, panel.bottom());
    face.setColorAt(0, QColor(236, 236, 236));
    face.setColorAt(1, QColor(200, 200, 200));
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(panel, 6, 6);
    p.setPen(QPen(kWire, 1));
    for (int n = 1; n <= 3; ++n) {
        const int sensor = kSensorLeft[static_cast<size_t>(n - 1)];
        for (int x : {sensor - 61, sensor + 73}) {
            p.setBrush(QColor(250, 250, 250));
            p.drawRect(QRectF(x - 3.5, panelTop - 2.5, 7, 10));
        }
        p.drawText(QRect(sensor - 61, panelTop + 10, 134, 14), Qt::AlignCenter,
                   QStringLiteral("ШС%1+        ШС%1−").arg(n));
    }
    QFont title;
    title.setPixelSize(14);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(panel.left(), panelTop + 34, panel.width(), 24), Qt::AlignCenter,
               QStringLiteral("Панель «Торвикс»: входы АЦП"));
    return image;
}

}  // namespace

TformACPs::TformACPs(QWidget* parent) : TformIncl(QStringLiteral("formACPs"), parent)
{
    setWindowTitle(QStringLiteral("Настройка АЦП"));
    buildControls();
    BuildNameIndex();
}

TformACPs::~TformACPs()
{
    for (TformSensor*& form : FSensorForms) {
        delete form;
        form = nullptr;
    }
}

void TformACPs::buildControls()
{
    QWidget* content = Content();
    content->setMinimumSize(kLoopsGroup.right() + 3, kLoopsGroup.bottom() + 2);
    auto* group = Named(new QGroupBox(QStringLiteral("Шлейфы"), content), QStringLiteral("RzGroupBox1"));
    group->setGeometry(kLoopsGroup);
    buildDiagram(group);

    // The fine settings of each loop: the fire layout first, so that the security layout lies
    // in front of it until the zones rules choose one.
    for (int n = 1; n <= 3; ++n) {
        TLoop& loop = FLoops[static_cast<size_t>(n - 1)];
        loop.Box = Named(new QGroupBox(QStringLiteral("Тонкие настройки шлейфов %1, %2").arg(2 * n - 1).arg(2 * n), group),
                         QStringLiteral("RzGroupBox2n%1").arg(n));
        loop.Box->setGeometry(kFineBox);
        loop.Fire = buildLayoutPanel(n, true, loop.Box);
        loop.Security = buildLayoutPanel(n, false, loop.Box);
        loop.Box->hide();
    }

    // Value controls in the page's component order: the threshold edits kind by kind, then the
    // live edits, then the nominals.
    for (size_t i = 0; i < kSecurityEdits.size(); ++i)
        for (TLoop& loop : FLoops)
            AddControl(loop.SecurityEdits[i]);
    for (TLoop& loop : FLoops)
        AddControl(loop.SecurityLive);
    for (size_t i = 0; i < kFireEdits.size(); ++i)
        for (TLoop& loop : FLoops)
            AddControl(loop.FireEdits[i]);
    for (TLoop& loop : FLoops)
        AddControl(loop.FireLive);

    // The nominal edits stand on the page over the diagram's resistors; hidden until a
    // connected panel's firmware has them.
    for (size_t r = 0; r < 3; ++r) {
        for (int n = 1; n <= 3; ++n) {
            auto* edit = AddControl(
                Named(new QLineEdit(content), QStringLiteral("etNomZone%1%2").arg(r + 1).arg(n)));
            edit->setProperty("hint", QString::fromLatin1(kNominalHints[r]));
            edit->setText(QString::fromLatin1(kNominalHints[r]));
            edit->setMaxLength(3);
            edit->setProperty("maxNumber", 254);  // also from a file: 0..254, or empty for "not set"
            edit->setAlignment(Qt::AlignCenter);
            edit->setGeometry(QRect(kNominalAt[static_cast<size_t>(n - 1)][r], kNominalSize));
            // Only digits and backspace are typed.
            TInputController::DigitsOnly(edit);
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { etNomZone31Change(edit); });
            edit->hide();
            edit->raise();
            FLoops[static_cast<size_t>(n - 1)].Nominals[r] = edit;
        }
    }

    const char* buttonCaptions[] = {"Тонкие настройки шлейфов 1, 2", "Тонкие настройки шлейфов 3, 4",
                                    "Тонкие настройки шлейфов 5, 6", "Скрыть тонкие настройки"};
    for (int i = 0; i < 4; ++i) {
        auto* button = Named(new QPushButton(QString::fromUtf8(buttonCaptions[i]), group),
                             QStringLiteral("btn%1").arg(i + 1));
        button->setGeometry(15, 395 + 32 * i, 226, 26);
        if (i < 3)
            connect(button, &QPushButton::clicked, this, [this, button] { btn1Click(button); });
        else
            connect(button, &QPushButton::clicked, this, [this] { btn4Click(); });
    }

    const QString note = QStringLiteral("* погрешность измерения составляет 0.1 кОм.\n* если установить значения по "
                                        "умолчанию, то зоны будут корректно работать с резисторами, входящими в комплект.");
    Named(Caption(note, QRect(552, 24, 122, 300), group, Qt::AlignLeft | Qt::AlignTop), QStringLiteral("Label13"));
}

void TformACPs::buildDiagram(QGroupBox* group)
{
    auto* diagram = Named(new QLabel(group), QStringLiteral("imFont"));
    diagram->setGeometry(kDiagramFrame);
    diagram->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    diagram->setPixmap(DrawWiringDiagram(kDiagramFrame.topLeft()));

    // The six pictures, held by hidden image controls.
    using P = TDetectorPicture;
    for (P picture : {P::Ohr, P::SrOhr, P::OhrAv, P::Fire, P::SrFire, P::FireAv}) {
        auto* image = Named(new QLabel(group), DetectorPictureName(picture));
        image->setPixmap(DrawDetectorPicture(picture));
        image->setGeometry(0, 0, kPicture, kPicture);
        image->hide();
    }

    // The detector panels, each hosting its zone's detector form.
    for (int k = 1; k <= 6; ++k) {
        const int n = (k + 1) / 2;
        auto* panel = Named(new QFrame(group), QStringLiteral("pSensor%1").arg(k));
        panel->setGeometry(kSensorLeft[static_cast<size_t>(n - 1)], k % 2 == 1 ? kLowerSensorTop : kUpperSensorTop,
                           kPicture, kPicture);
        FSensorPanels[static_cast<size_t>(k - 1)] = panel;
        auto* form = new TformSensor(k, panel);
        form->show();
        FSensorForms[static_cast<size_t>(k - 1)] = form;
    }
}

QFrame* TformACPs::buildLayoutPanel(int n, bool fire, QWidget* box)
{
    TLoop& loop = FLoops[static_cast<size_t>(n - 1)];
    auto* panel = Named(new QFrame(box), QStringLiteral("p%1n%2").arg(fire ? 2 : 1).arg(n));
    panel->setGeometry(kLayoutPanel);
    panel->setAutoFillBackground(true);
    QFont font = panel->font();
    font.setPixelSize(11);
    panel->setFont(font);

    // The heading, and beside it the live loop resistance.
    auto* top = new QWidget(panel);
    top->setGeometry(4, 0, kLayoutPanel.width() - 8, 20);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* heading = new QLabel(kHeading, top);
    QFont bold = font;
    bold.setBold(true);
    heading->setFont(bold);
    row->addWidget(heading);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Шлейф АЦП"), top));

    const QString sliderName = fire ? QStringLiteral("ts2n%1").arg(n) : QStringLiteral("tsn%1").arg(n);
    auto* slider = Named(new TTrislider(panel), sliderName);
    slider->setGeometry(kSliderAt);
    slider->Min = 0;
    slider->Max = 1023;
    slider->SetThumbCount(fire ? 4 : 5);
    slider->TickStep = 20;
    slider->Step = 1;
    slider->SetIndent(17);
    slider->ThumbWidth = 8;

    // Band captions over the slider, each threshold edit under the boundary of its two bands.
    const auto addBands = [&](const auto& bands, auto& edits, const auto& names, const auto& defaults) {
        int x = kSliderAt.left();
        for (size_t i = 0; i < bands.size(); ++i) {
            Caption(QString::fromUtf8(bands[i].Caption), QRect(x, kCaptionTop, bands[i].Width, 30), panel);
            x += bands[i].Width;
            if (i + 1 == bands.size())
                break;
            const QString name = QString::fromLatin1(names[i]) + QString::number(n);
            // Right-aligned just past the boundary, wide enough for any threshold's text.
            QLineEdit* edit = ReadOnlyEdit(name, QRect(), panel);
            const int width = EditWidthFor(edit, ResistanceTexts());
            edit->setGeometry(x + 7 - width, kEditTop, width, 20);
            const QString hint = AdcToText(defaults[i]);
            edit->setProperty("hint", hint);
            edit->setProperty("thresholdText", true);  // a file's value must lie on the ADC scale
            // Earlier versions of the program stored the thresholds without the "n" before the
            // loop number (etKZ1, etZAM21, ...): a file of theirs keeps its values, and a key of
            // today's name wins where a file holds both.
            edit->setProperty("olderKey", QString::fromLatin1(names[i]).chopped(1) + QString::number(n));
            edit->setText(hint);
            Caption(QStringLiteral("кОм"), QRect(x + 9, kEditTop, 24, 20), panel, Qt::AlignLeft | Qt::AlignVCenter);
            edits[i] = edit;
            slider->SetThumb(static_cast<int>(i), defaults[i]);
        }
    };
    if (fire)
        addBands(kFireBands, loop.FireEdits, kFireEdits, FireDefaults);
    else
        addBands(kSecurityBands, loop.SecurityEdits, kSecurityEdits, SecurityDefaults);

    QLineEdit* live = ReadOnlyEdit(QStringLiteral("etKOM") + sliderName, QRect(), top);
    live->setFixedWidth(EditWidthFor(live, ResistanceTexts()));
    SetButtonFace(live);
    live->setProperty("hint", kOpenLoop);
    live->setText(kOpenLoop);
    row->addWidget(live);
    row->addWidget(new QLabel(QStringLiteral("кОм"), top));

    if (fire) {
        loop.FireSlider = slider;
        loop.FireLive = live;
        slider->OnMouseMove = [this](TTrislider& s, int x, int y) { ts2n1MouseMove(s, x, y); };
    } else {
        loop.SecuritySlider = slider;
        loop.SecurityLive = live;
        slider->OnMouseMove = [this](TTrislider& s, int x, int y) { tsn1MouseMove(s, x, y); };
    }
    return panel;
}

// --- slider handlers ------------------------------------------------------------------------------

// The user sets the threshold of the thumb dragged: its edit on the slider's layout, and the
// edits of the other layout that show the same threshold (`from` maps each of them to a thumb).
template <typename Edits, typename OtherEdits, typename Map>
void TformACPs::userSetThreshold(const Edits& edits, const OtherEdits& other, const Map& from, int thumb)
{
    UserSet(edits.at(static_cast<size_t>(thumb)));
    for (size_t k = 0; k < from.size(); ++k)
        if (from[k] == static_cast<size_t>(thumb))
            UserSet(other[k]);
}

void TformACPs::tsn1MouseMove(TTrislider& slider, int x, int y)
{
    try {
        if (slider.isHidden())
            return;
        const int n = slider.objectName().at(3).digitValue();
        slider.ThumbMouseMove(x, y);
        TLoop& loop = FLoops.at(static_cast<size_t>(n - 1));
        if (slider.Dragging())
            userSetThreshold(loop.SecurityEdits, loop.FireEdits, kFireFromSecurity, slider.SelectedThumb());
        const std::vector<int32_t> s = slider.GetThumbs();
        for (size_t i = 0; i < loop.SecurityEdits.size(); ++i)
            loop.SecurityEdits[i]->setText(AdcToText(s.at(i)));
        for (size_t j = 0; j < loop.FireEdits.size(); ++j)
            loop.FireEdits[j]->setText(AdcToText(s.at(kFireFromSecurity[j])));
        for (size_t j = 0; j < kFireFromSecurity.size(); ++j)
            loop.FireSlider->SetThumb(static_cast<int>(j), s.at(kFireFromSecurity[j]));
        repaintLoop(n);
    } catch (...) {
        // The edits keep what was set before the failure.
    }
}

void TformACPs::ts2n1MouseMove(TTrislider& slider, int x, int y)
{
    try {
        if (slider.isHidden())
            return;
        const int n = slider.objectName().at(4).digitValue();
        slider.ThumbMouseMove(x, y);
        TLoop& loop = FLoops.at(static_cast<size_t>(n - 1));
        if (slider.Dragging())
            userSetThreshold(loop.FireEdits, loop.SecurityEdits, kSecurityFromFire, slider.SelectedThumb());
        const std::vector<int32_t> f = slider.GetThumbs();
        for (size_t j = 0; j < loop.FireEdits.size(); ++j)
            loop.FireEdits[j]->setText(AdcToText(f.at(j)));
        for (size_t i = 0; i < loop.SecurityEdits.size(); ++i)
            loop.SecurityEdits[i]->setText(AdcToText(f.at(kSecurityFromFire[i])));
        // Through the texts, as the engine reads them: a thumb may come back one code apart.
        for (size_t i = 0; i < loop.SecurityEdits.size(); ++i)
            loop.SecuritySlider->SetThumb(static_cast<int>(i), TextToAdc(loop.SecurityEdits[i]->text()));
        repaintLoop(n);
    } catch (...) {
        // The edits keep what was set before the failure.
    }
}

// --- buttons and nominal edits ----------------------------------------------------------------------

void TformACPs::btn1Click(QPushButton* button)
{
    try {
        const int n = button->objectName().at(3).digitValue();
        QGroupBox* box = FLoops.at(static_cast<size_t>(n - 1)).Box;
        if (!box->isHidden()) {
            box->hide();
            return;
        }
        btn4Click();
        box->show();
    } catch (...) {
    }
}

void TformACPs::btn4Click()
{
    for (TLoop& loop : FLoops)
        loop.Box->hide();
}

void TformACPs::etNomZone31Change(QLineEdit* edit)
{
    bool number = false;
    const int value = edit->text().toInt(&number);
    if (number && value > 254)
        edit->setText(QStringLiteral("254"));
}

// --- page operations --------------------------------------------------------------------------------

void TformACPs::LoadFromIni(TIniFile& ini)
{
    TformIncl::LoadFromIni(ini);
    try {
        for (TLoop& loop : FLoops) {
            loop.SecurityLive->setText(kOpenLoop);
            loop.FireLive->setText(kOpenLoop);
            for (size_t i = 0; i < loop.SecurityEdits.size(); ++i)
                loop.SecuritySlider->SetThumb(static_cast<int>(i), TextToAdc(loop.SecurityEdits[i]->text()));
            for (size_t j = 0; j < loop.FireEdits.size(); ++j)
                loop.FireSlider->SetThumb(static_cast<int>(j), TextToAdc(loop.FireEdits[j]->text()));
        }
    } catch (...) {
        // The remaining live texts and thumbs stay as they were.
    }
}

void TformACPs::SetDefaults()
{
    TformIncl::SetDefaults();
    for (int n = 1; n <= 3; ++n) {
        TLoop& loop = FLoops[static_cast<size_t>(n - 1)];
        if (isFireLoop(n)) {
            std::array<int32_t, 4> f{};
            for (size_t j = 0; j < f.size(); ++j) {
                f[j] = TextToAdc(loop.FireEdits[j]->text());
                loop.FireSlider->SetThumb(static_cast<int>(j), f[j]);
            }
            for (size_t i = 0; i < loop.SecurityEdits.size(); ++i) {
                loop.SecurityEdits[i]->setText(AdcToText(f[kSecurityFromFire[i]]));
                loop.SecuritySlider->SetThumb(static_cast<int>(i), TextToAdc(loop.SecurityEdits[i]->text()));
            }
            loop.Nominals[0]->setText(QStringLiteral("5"));
        } else {
            std::array<int32_t, 5> s{};
            for (size_t i = 0; i < s.size(); ++i) {
                s[i] = TextToAdc(loop.SecurityEdits[i]->text());
                loop.SecuritySlider->SetThumb(static_cast<int>(i), s[i]);
            }
            for (size_t j = 0; j < loop.FireEdits.size(); ++j) {
                loop.FireEdits[j]->setText(AdcToText(s[kFireFromSecurity[j]]));
                loop.FireSlider->SetThumb(static_cast<int>(j), s[kFireFromSecurity[j]]);
            }
        }
        repaintLoop(n);
    }
}

// --- detector pictures ----------------------------------------------------------------------------

TformIncl* TformACPs::zonesPage() const
{
    QWidget* pane = parentWidget();
    return pane ? pane->findChild<TformIncl*>(QStringLiteral("formZones"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TformACPs::isFireLoop(int n) const
{
    const TformIncl* zones = zonesPage();
    const auto* mark = zones ? qobject_cast<const QWidget*>(zones->FindControl(QStringLiteral("imFire%1").arg(2 * n - 1)))
                             : nullptr;
    return mark && !mark->isHidden();
}

TLoopPictures TformACPs::LoopPictures(int n) const
{
    const TLoop& loop = FLoops.at(static_cast<size_t>(n - 1));
    if (isFireLoop(n))
        return FireLoopPictures(loop.FireSlider->Position, loop.FireSlider->GetThumbs());
    // A zone without a normal-state list has no normal state: its pictures are not drawn.
    const TformIncl* zones = zonesPage();
    const auto norm = [zones](int zone) {
        const QObject* list = zones ? zones->FindControl(QStringLiteral("cbNorm%1").arg(zone)) : nullptr;
        return list ? list->property("currentIndex").toInt() : -1;
    };
    return SecurityLoopPictures(loop.SecuritySlider->Position, loop.SecuritySlider->GetThumbs(), norm(2 * n - 1),
                                norm(2 * n));
}

void TformACPs::DrawLoopState(int n, TformSensor& form, QPainter& painter)
{
    const size_t lower = static_cast<size_t>(2 * n - 2);
    const size_t upper = lower + 1;
    for (size_t k : {lower, upper})
        if (FSensorForms.at(k)->pos() != QPoint(0, 0))
            FSensorForms[k]->move(0, 0);
    const TLoopPictures pictures = LoopPictures(n);

    const auto image = [this](TDetectorPicture picture) {
        const auto* holder = qobject_cast<const QLabel*>(FindControl(DetectorPictureName(picture)));
        return holder ? holder->pixmap() : QPixmap();
    };
    const QSize size = image(pictures.Sizing).size();
    for (size_t k : {lower, upper}) {
        QFrame* panel = FSensorPanels.at(k);
        const QRect place(panel->x(), k == lower ? kLowerSensorTop : kUpperSensorTop, size.width(), size.height());
        if (panel->geometry() != place)
            panel->setGeometry(place);
    }
    const TDetectorPicture mine = &form == FSensorForms[lower] ? pictures.Lower : pictures.Upper;
    if (mine != TDetectorPicture::None)
        painter.drawPixmap(0, 0, image(mine));
}

void TformACPs::repaintLoop(int n)
{
    FSensorForms.at(static_cast<size_t>(2 * n - 2))->repaint();
    FSensorForms.at(static_cast<size_t>(2 * n - 1))->repaint();
}

void TformACPs::RepaintSensors()
{
    for (TformSensor* form : FSensorForms)
        form->repaint();
}
