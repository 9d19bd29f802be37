#pragma once

#include <QDialog>

#include "ui/IniStorable.h"

class QLabel;
class QPushButton;
class QRadioButton;

// The link-type dialog ("Тип подключения"): how the PC reaches the equipment. rbType1 the
// RS-485 converter, rbType2 the Torvix panel directly (the default), rbType3 the panel through
// the converter. Its state persists in section ConnectType, keys "1", "2", "3".
//
// Neither button is bound to Enter or Esc; closing the window counts as Cancel.
class TformConnectionType : public QDialog, public IIniStorable {
    Q_OBJECT
public:
    explicit TformConnectionType(QWidget* parent = nullptr);

    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(TIniFile& ini) override;

    // The captions of rbType1 and rbType3 are these labels; a click on one checks its button.
    void Label1Click();
    void Label2Click();

    QRadioButton* rbType1;
    QRadioButton* rbType2;
    QRadioButton* rbType3;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
