#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

// The detector pictures of the loop-threshold page: what a loop's live level means for its two
// detectors under the loop's thresholds, the 72 x 72 pictures that show it, and the small form
// in which each zone's picture is painted.

enum class TDetectorPicture {
    None,    // nothing drawn
    Ohr,     // security detector, quiet
    SrOhr,   // security detector, triggered (lamp lit red)
    OhrAv,   // security detector, loop fault
    Fire,    // fire detector, quiet
    SrFire,  // fire detector, triggered (lamp lit red)
    FireAv,  // fire detector, loop fault
};

// The pictures of one ADC loop: the one whose size both panels take, and those of zone 2n-1
// (Lower) and zone 2n (Upper).
struct TLoopPictures {
    TDetectorPicture Sizing = TDetectorPicture::None;
    TDetectorPicture Lower = TDetectorPicture::None;
    TDetectorPicture Upper = TDetectorPicture::None;
    bool operator==(const TLoopPictures&) const = default;
};

// A fire loop at level `level` under the fire thresholds F0..F3: a level equal to F1, F2 or F3
// belongs to the band above it. Throws std::out_of_range for fewer than four thresholds.
TLoopPictures FireLoopPictures(int level, const std::vector<int32_t>& f);
// A security loop at level `level` under the thresholds S0..S4: a level equal to a threshold
// belongs to the band below it. Each zone's contact state is compared with its normal state
// (0 open, 1 closed: the item index of its normal-state list); when either normal state is
// neither, no zone picture is drawn inside the thresholds. Throws std::out_of_range for fewer
// than five thresholds.
TLoopPictures SecurityLoopPictures(int level, const std::vector<int32_t>& s, int normLower, int normUpper);

// The picture's 72 x 72 image on a transparent background, with a stretch of the loop line
// entering from the left; a null pixmap for None.
QPixmap DrawDetectorPicture(TDetectorPicture picture);
// The name of the page's image control that holds the picture ("imOhr", ...); empty for None.
QString DetectorPictureName(TDetectorPicture picture);

// A borderless, double-buffered form docked in one of the page's panels pSensor1..pSensor6,
// named "formSensor" followed by its zone number k. It holds no state: each paint has the
// loop-threshold page decide and draw the picture of zone k (loop (k + 1) div 2). Any error
// during the paint is dropped.
class TformSensor : public QWidget {
    Q_OBJECT
public:
    TformSensor(int zone, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The six detector forms of the loop-threshold page, entry k - 1 showing zone k.
using TSensorForms = std::array<TformSensor*, 6>;
