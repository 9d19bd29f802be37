/*
 * Builds the connection dialog, with port and speed choices, object numbers and master-key fields,
 * and maps those fields to keys of the Connect section of an ini file. The caller sets the three
 * link-type flags. Those flags decide which ini keys LoadFromIni and SaveToIni use for each field.
 * At showing time they also decide whether the RS-485 rows are visible. Master keys go through
 * TKeyProtection on reading and on writing. Each key field rewrites its own text into a four-digit
 * form through NormalizeKey.
 */
#include "ui/DlgConnect.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "link/DevTorvix.h"
#include "ui/IniFile.h"
#include "ui/InputController.h"
#include "ui/KeyProtection.h"
#include "ui/TextFit.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Connect");
// Four digit positions, each optional; an unfilled one shows as '_'.
const QString kKeyMask = QStringLiteral("0000;_");

QString defaultKey()
{
    // The same default serves as the key fields' first text, the fallback when reading, and the
    // default given to WriteKey.
    return QString::fromStdString(TDevTorvix::DefaultMasterKey);
}

QLineEdit* numberField(const QString& name, QWidget* parent)
{
    // Starts at "0001", takes at most four characters, and accepts hex digits only.
    auto* edit = new QLineEdit(QStringLiteral("0001"), parent);
    edit->setObjectName(name);
    edit->setMaxLength(4);
    TInputController::HexDigitsOnly(edit);
    // Letters are shown and kept in upper case.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is saved and put back. The
            // second textChanged it fires finds the text already upper case and stops.
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
    return edit;
}

QLineEdit* keyField(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    TInputController::Masked(edit, kKeyMask);
    edit->setText(defaultKey());
    // Every edit is normalised. The write-back fires textChanged again, but the normalised text no
    // longer differs, so the loop ends after one round.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
        const QString normal = TdlgConnect::NormalizeKey(edit->displayText());
        if (edit->text() != normal)
            edit->setText(normal);
    });
    return edit;
}

}  // namespace

TdlgConnect::TdlgConnect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgConnect"));
    setWindowTitle(QStringLiteral("Соединение"));

    ComPorts = new QComboBox(this);
    ComPorts->setObjectName(QStringLiteral("ComPorts"));
    // Editable so a port that is missing from the list can be typed; NoInsert keeps typed text out
    // of the list.
    ComPorts->setEditable(true);
    ComPorts->setInsertPolicy(QComboBox::NoInsert);  // the list is the machine's ports only
    cbSpeed = new QComboBox(this);
    cbSpeed->setObjectName(QStringLiteral("cbSpeed"));
    cbSpeed->addItems({QStringLiteral("19200"), QStringLiteral("115200")});
    // The dialog starts at 19200 until LoadFromIni finds a saved speed.
    cbSpeed->setCurrentIndex(0);
    etObjN = numberField(QStringLiteral("etObjN"), this);
    meMasterKey = keyField(QStringLiteral("meMasterKey"), this);
    etRS485Num = numberField(QStringLiteral("etRS485Num"), this);
    meMasterKeyRS485 = keyField(QStringLiteral("meMasterKeyRS485"), this);
    Label5 = new QLabel(QStringLiteral("№ объекта RS485"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    lbMasterkeyRS485 = new QLabel(QStringLiteral("Мастер-ключ RS485"), this);
    lbMasterkeyRS485->setObjectName(QStringLiteral("lbMasterkeyRS485"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Com-порт"), ComPorts);
    form->addRow(QStringLiteral("Скорость"), cbSpeed);
    form->addRow(QStringLiteral("№ Объекта"), etObjN);
    form->addRow(QStringLiteral("Мастер-ключ"), meMasterKey);
    form->addRow(Label5, etRS485Num);
    form->addRow(lbMasterkeyRS485, meMasterKeyRS485);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The RS-485 rows start hidden; FormShow reveals them for the panel-through-converter link
    // each time the dialog is shown.
    for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(etRS485Num),
                       static_cast<QWidget*>(lbMasterkeyRS485),
                       static_cast<QWidget*>(meMasterKeyRS485)})
        w->setVisible(false);

    // The dialog opens with the focus on OK.
    const QList<QWidget*> order{OKBtn,  CancelBtn,   ComPorts,   cbSpeed,
                                etObjN, meMasterKey, etRS485Num, meMasterKeyRS485};
    // Chains each widget to the next in the list, so Tab moves from OK through Cancel and on down
    // the fields.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    OKBtn->setFocus();
}

QString TdlgConnect::NormalizeKey(const QString& shown)
{
    QString digits = shown;
    // The display text shows unfilled positions as '_' (or as spaces). Example: "12__" becomes
    // "1200", which gives 1200 and "1200". "abcd" or "-005" fail the test and give "0000". The
    // width is a minimum, so a value over 9999 keeps all its digits.
    digits.replace(u' ', u'0').replace(u'_', u'0');
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return QStringLiteral("%1").arg(ok && value >= 0 ? value : 0, 4, 10, QLatin1Char('0'));
}

void TdlgConnect::SetPortList(const QStringList& ports)
{
    // The typed or selected port text is saved before clearing, then put back as edit text. Index
    // -1 leaves no list item selected, so a text that is not in the new list survives.
    const QString text = ComPorts->currentText();
    QStringList sorted = ports;
    sorted.sort();
    ComPorts->clear();
    ComPorts->addItems(sorted);
    ComPorts->setCurrentIndex(-1);
    ComPorts->setEditText(text);
}

void TdlgConnect::FormShow()
{
    // Visibility depends only on LinkDeviceViaConverter; the other two flags keep the RS-485 rows
    // hidden.
    const bool both = LinkDeviceViaConverter;
    Label5->setVisible(both);
    etRS485Num->setVisible(both);
    meMasterKeyRS485->setVisible(both);
    lbMasterkeyRS485->setVisible(both);
}

void TdlgConnect::showEvent(QShowEvent* event)
{
    // FormShow runs before fitPortBox so that the adjustSize call there sizes the dialog with the
    // right rows visible.
    FormShow();
    fitPortBox();
    QDialog::showEvent(event);
}

void TdlgConnect::fitPortBox()
{
    // A device path can be long (/dev/serial/by-id/...): the box shows the whole port text
    // and every listed name, up to two thirds of the screen.
    QStringList texts{ComPorts->currentText()};
    for (int i = 0; i < ComPorts->count(); ++i)
        texts << ComPorts->itemText(i);
    int width = ComboWidthFor(ComPorts, texts);
    if (const QScreen* s = screen())
        width = std::min(width, s->availableGeometry().width() * 2 / 3);
    ComPorts->setMinimumWidth(width);
    adjustSize();
}

void TdlgConnect::LoadFromIni(TIniFile& ini)
{
    const QString port = ini.ReadString(kSection, QStringLiteral("ComPort"), QString());
    // An empty or missing value keeps whatever port text is already there.
    if (!port.isEmpty())
        ComPorts->setEditText(port);
    const QString speed = ini.ReadString(kSection, QStringLiteral("ComSpeed"), QString());
    if (!speed.isEmpty()) {
        // MatchFixedString compares without regard to case. A saved speed that is not in the list
        // keeps the current choice.
        const int item = cbSpeed->findText(speed, Qt::MatchFixedString);
        if (item >= 0)
            cbSpeed->setCurrentIndex(item);
    }
    const QString one = QStringLiteral("0001");
    // With a converter link the single number field holds RS485Num; otherwise it holds ObjId, with
    // "0001" as the default for RS485Num.
    if (LinkConverter) {
        etObjN->setText(ini.ReadString(kSection, QStringLiteral("RS485Num"), one));
    } else {
        const QString objId = ini.ReadString(kSection, QStringLiteral("ObjId"), QString());
        if (!objId.isEmpty())
            etObjN->setText(objId);
        etRS485Num->setText(ini.ReadString(kSection, QStringLiteral("RS485Num"), one));
    }
    const QString def = defaultKey();
    const QString torvix = QStringLiteral("MasterkeyTorvix");
    const QString rs485 = QStringLiteral("MasterkeyRS485");
    // The flags are tested independently, so if more than one is set the later assignment to
    // meMasterKey wins, and LinkConverter's RS-485 key comes last.
    if (LinkDevice)
        meMasterKey->setText(TKeyProtection::ReadKey(ini, kSection, torvix, def));
    if (LinkDeviceViaConverter) {
        meMasterKey->setText(TKeyProtection::ReadKey(ini, kSection, torvix, def));
        meMasterKeyRS485->setText(TKeyProtection::ReadKey(ini, kSection, rs485, def));
    }
    if (LinkConverter)
        meMasterKey->setText(TKeyProtection::ReadKey(ini, kSection, rs485, def));
}

void TdlgConnect::SaveToIni(TIniFile& ini)
{
    ini.WriteString(kSection, QStringLiteral("ComPort"), ComPorts->currentText());
    ini.WriteString(kSection, QStringLiteral("ComSpeed"), cbSpeed->currentText());
    // Mirrors LoadFromIni key for key, so a saved dialog loads back into the same fields.
    if (LinkConverter) {
        ini.WriteString(kSection, QStringLiteral("RS485Num"), etObjN->text());
    } else {
        ini.WriteString(kSection, QStringLiteral("ObjId"), etObjN->text());
        ini.WriteString(kSection, QStringLiteral("RS485Num"), etRS485Num->text());
    }
    const QString torvix = QStringLiteral("MasterkeyTorvix");
    const QString rs485 = QStringLiteral("MasterkeyRS485");
    // As in loading, each set flag writes its own keys; two flags may both write the same key.
    if (LinkDevice)
        writeKey(ini, torvix, meMasterKey);
    if (LinkDeviceViaConverter) {
        writeKey(ini, torvix, meMasterKey);
        writeKey(ini, rs485, meMasterKeyRS485);
    }
    if (LinkConverter)
        writeKey(ini, rs485, meMasterKey);
}

void TdlgConnect::writeKey(TIniFile& ini, const QString& key, const QLineEdit* field)
{
    // Never stored in clear: a key that cannot be protected is noted in the ini file as not
    // saved, which the main window says when the program ends.
    const QString what = key == QLatin1String("MasterkeyRS485") ? QStringLiteral("мастер-ключ RS485 в окне «Соединение»")
                                                               : QStringLiteral("мастер-ключ панели в окне «Соединение»");
    TKeyProtection::WriteKey(ini, kSection, key, field->text(), what, defaultKey());
}
