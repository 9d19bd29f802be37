#pragma once

#include <array>

#include "pages/FormSensor.h"
#include "ui/FormIncl.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class TTrislider;

// The panel's loop-threshold page. Each of the three ADC loops (zones 2n-1 and 2n) has its
// thresholds shown twice, as slider thumbs and as kOhm texts, in a security layout (five
// thresholds) and a fire layout (four: the third device threshold stands for the third and the
// fourth); the zones rules show one layout per loop, and the page keeps both in step whenever a
// slider is moved. The security texts are what the engine writes to the panel. Per loop the
// page also holds three resistor nominals (0..254 kOhm, empty = not set), the live loop
// resistance the engine polls, and a picture of the wiring with a detector picture per zone
// that shows what the live level means.
class TformACPs : public TformIncl {
    Q_OBJECT
public:
    explicit TformACPs(QWidget* parent = nullptr);
    ~TformACPs() override;

    // The base load, then both live texts back to "обрыв" and each slider rebuilt from its own
    // texts.
    void LoadFromIni(TIniFile& ini) override;
    // The base defaults, then each loop's layouts brought into step by the loop's fire mark on
    // the zones page (a fire loop takes the fire values and R1 "5").
    void SetDefaults() override;

    // Places both detector panels of loop n (1..3), decides the loop's pictures from its live
    // level, thresholds and the zones page, and draws the picture of `form` with `painter`.
    // Throws when a value it needs is missing; the form's paint drops the error.
    void DrawLoopState(int n, TformSensor& form, QPainter& painter);
    // The pictures loop n shows now.
    TLoopPictures LoopPictures(int n) const;

    const TSensorForms& SensorForms() const { return FSensorForms; }

    // The default codes of the security and the fire thresholds.
    static constexpr std::array<int, 5> SecurityDefaults{30, 300, 450, 600, 950};
    static constexpr std::array<int, 4> FireDefaults{30, 255, 520, 950};

public slots:
    // Repaints the six detector pictures (after every live level and thumb from the engine).
    void RepaintSensors();

private:
    struct TLoop {
        QGroupBox* Box = nullptr;        // RzGroupBox2n: fine settings of the loop
        QFrame* Security = nullptr;      // p1n
        QFrame* Fire = nullptr;          // p2n
        TTrislider* SecuritySlider = nullptr;  // tsn: S0..S4
        TTrislider* FireSlider = nullptr;      // ts2n: F0..F3
        std::array<QLineEdit*, 5> SecurityEdits{};
        std::array<QLineEdit*, 4> FireEdits{};
        QLineEdit* SecurityLive = nullptr;  // etKOMtsn
        QLineEdit* FireLive = nullptr;      // etKOMts2n
        std::array<QLineEdit*, 3> Nominals{};  // etNomZone1n..etNomZone3n
    };

    void buildControls();
    QFrame* buildLayoutPanel(int n, bool fire, QWidget* box);
    void buildDiagram(QGroupBox* group);
    void tsn1MouseMove(TTrislider& slider, int x, int y);
    template <typename Edits, typename OtherEdits, typename Map>
    void userSetThreshold(const Edits& edits, const OtherEdits& other, const Map& from, int thumb);
    void ts2n1MouseMove(TTrislider& slider, int x, int y);
    void btn1Click(QPushButton* button);
    void btn4Click();
    void etNomZone31Change(QLineEdit* edit);
    void repaintLoop(int n);
    // The zones page's fire mark of zone 2n-1 is shown; false when the zones page lacks it.
    bool isFireLoop(int n) const;
    TformIncl* zonesPage() const;

    std::array<TLoop, 3> FLoops;
    std::array<QFrame*, 6> FSensorPanels{};
    TSensorForms FSensorForms{};
};
