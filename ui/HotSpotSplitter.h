#pragma once

#include <QSplitter>
#include <QSplitterHandle>

// A splitter with a hot spot in the middle of its bar: one click on it collapses the pane the
// splitter names, the next click brings the pane back at the size it had. Dragging the bar
// anywhere else resizes the panes as usual.
class THotSpotSplitter : public QSplitter {
    Q_OBJECT
public:
    // `pane` is the index of the pane the hot spot collapses; `paneSize` the size it comes back
    // at when it was collapsed by dragging (its size at design).
    THotSpotSplitter(Qt::Orientation orientation, int pane, int paneSize, QWidget* parent = nullptr);

    // Collapses the pane, or brings it back when it is collapsed.
    void ToggleHotSpot();
    bool PaneCollapsed() const;
    int Pane() const { return pane_; }

protected:
    QSplitterHandle* createHandle() override;

private:
    int pane_;
    int restoreSize_;
};

// The bar of a THotSpotSplitter: a click on its hot spot toggles the pane, a drag elsewhere
// moves the bar.
class THotSpotHandle : public QSplitterHandle {
    Q_OBJECT
public:
    THotSpotHandle(Qt::Orientation orientation, THotSpotSplitter* parent);

    // The hot spot in the bar's coordinates: a stretch in the middle of the bar.
    QRect HotSpot() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressedOnHotSpot_ = false;
};
