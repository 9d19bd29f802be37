#pragma once

#include <QDialog>
#include <QStringList>

#include "ui/IniStorable.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The connection dialog ("Соединение"): port, speed, numbers and master keys for the link type
// given by the three flags, which the caller sets before LoadFromIni() and before showing it.
// Its values persist in section Connect; the master keys are stored protected.
//
// What each field holds by link type:
//   converter:             etObjN = RS485Num, meMasterKey = MasterkeyRS485
//   panel:                 etObjN = ObjId (etRS485Num = RS485Num, hidden), meMasterKey = MasterkeyTorvix
//   panel via converter:   etObjN = ObjId, etRS485Num = RS485Num,
//                          meMasterKey = MasterkeyTorvix, meMasterKeyRS485 = MasterkeyRS485
class TdlgConnect : public QDialog, public IIniStorable {
    Q_OBJECT
public:
    explicit TdlgConnect(QWidget* parent = nullptr);

    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(TIniFile& ini) override;

    // Fills the port list (kept sorted); the port text stays as it is.
    void SetPortList(const QStringList& ports);

    // Shows the RS-485 number and key fields for the panel through the converter only.
    void FormShow();

    // The normalisation of a master-key field: blanks become '0', a text that is no number
    // counts as 0, and the value is written back as four digits.
    static QString NormalizeKey(const QString& shown);

    bool LinkConverter = false;
    bool LinkDevice = false;
    bool LinkDeviceViaConverter = false;

    QComboBox* ComPorts;
    QComboBox* cbSpeed;
    QLineEdit* etObjN;
    QLineEdit* meMasterKey;
    QLineEdit* etRS485Num;
    QLineEdit* meMasterKeyRS485;
    QLabel* Label5;
    QLabel* lbMasterkeyRS485;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeKey(TIniFile& ini, const QString& key, const QLineEdit* field);
    void fitPortBox();
};
