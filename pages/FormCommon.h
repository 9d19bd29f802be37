#pragma once

#include "ui/FormIncl.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The general settings page, shared by the Torvix panel and the RS-485 interface module:
// object number, exchange speed, restart event and master key for both, and for the panel,
// by firmware version, the outputs, the alarm buttons, the extra auto-test, the siren on the
// emergency button and the keypad lock. The post-connect layout decides what is visible; the
// settings engine fills and reads the controls by name.
//
// Page rules: the output values are chosen only while the outputs are driven by AT commands
// (automatic outputs keep both off); the keypad-lock time is chosen only while the lock is on;
// the master key always shows four digits; the object number takes hexadecimal digits only.
class TformCommon : public TformIncl {
    Q_OBJECT
public:
    explicit TformCommon(QWidget* parent = nullptr);

    // The base clearing, then the extra auto-test period back to its first item.
    void ClearPage() override;
    // The base load, then the two enabling rules once more (a load that changes no state
    // raises no click). A stored master key that is no four digits or cannot be read back
    // leaves the key as it was.
    void LoadFromIni(TIniFile& ini) override;

    // The master key as the field shows it: blanks read as '0', the value in four decimal
    // digits; a text that is no number gives "0000".
    static QString FormatMasterKey(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void rbATClick();
    void rbAutoClick();
    void cbBKClick();
    void meMasterKeyChange();
    void btLamptestClick();
    void applyOutputTypeRule();
    void applyKeypadLockRule();

    QGroupBox* RzGroupBox1 = nullptr;
    QLabel* lbObjN = nullptr;
    QLineEdit* etObjN = nullptr;
    QLabel* lbSpeed = nullptr;
    QComboBox* cbSpeed = nullptr;
    QLabel* lbRstEv = nullptr;
    QCheckBox* cbRstEv = nullptr;
    QGroupBox* RzGroupBox2 = nullptr;
    QGroupBox* RzGroupBox3 = nullptr;
    QRadioButton* rbAT = nullptr;
    QRadioButton* rbAuto = nullptr;
    QGroupBox* RzGroupBox4 = nullptr;
    QRadioButton* rbBothOff = nullptr;
    QRadioButton* rbFOn = nullptr;
    QRadioButton* rbSOn = nullptr;
    QRadioButton* rbBothOn = nullptr;
    QLabel* lbMasterKey = nullptr;
    QLineEdit* meMasterKey = nullptr;
    QPushButton* btLamptest = nullptr;
    QGroupBox* RzGroupBox5 = nullptr;
    QRadioButton* rbAlarmBtnOn = nullptr;
    QRadioButton* rbAlarmBtnOff = nullptr;
    QRadioButton* rbAlarmBtnOn4 = nullptr;
    QGroupBox* RzGroupBox6 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbH4 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* rgSyr = nullptr;
    QCheckBox* cbSyr = nullptr;
    QLabel* lbSyr = nullptr;
    QGroupBox* RzGroupBox7 = nullptr;
    QCheckBox* cbBK = nullptr;
    QLabel* lbBK1 = nullptr;
    QComboBox* cbBK3 = nullptr;
    QLabel* lbBK2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
};
