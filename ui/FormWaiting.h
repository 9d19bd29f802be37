#pragma once

#include <QWidget>

class QLabel;

// The small borderless, translucent window shown while the device's event history is being
// erased. It is visible from its creation, centred on the window given as parent (on the
// screen when there is none), and has no behaviour of its own.
class TFormWaiting : public QWidget {
    Q_OBJECT
public:
    explicit TFormWaiting(QWidget* mainWindow);

    QLabel* Label1() const { return label_; }

private:
    QLabel* label_;
};
