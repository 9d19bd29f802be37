#pragma once

#include <QDialog>

class QRadioButton;

// Asks how a directly connected panel goes on working after the disconnect: with the shell or
// gateway (the default) or with the grand panel. OK is the only way out.
class TformExitMessage : public QDialog {
    Q_OBJECT
public:
    explicit TformExitMessage(QWidget* parent = nullptr);
    QRadioButton* rbSky;
    QRadioButton* rbGrand;

protected:
    void reject() override {}  // no Cancel: Esc does not close the window
};
