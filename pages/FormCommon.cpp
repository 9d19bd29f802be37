/*
 * Builds the general settings page and keeps two enable rules on it. buildControls creates and
 * names each control, registering the value ones through AddControl in component order, and hides
 * the fields that only the post-connect layout shows. The output-values group follows the output
 * type (automatic or AT commands), and the block-time combo follows the keypad lock box. Both
 * rules run once in the constructor, on each toggle, and again after a load. The object number is
 * held to uppercase hexadecimal, and the master key is rewritten as four digits on each change.
 * The lamp test button hands a command to the main window.
 */
#include "pages/FormCommon.h"
#include "pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/MainThread.h"
#include "link/DevTorvix.h"
#include "ui/IniFile.h"
#include "ui/InputController.h"
#include "ui/FormMain.h"

namespace {

const QString kCaption = QStringLiteral("Общие настройки");
// Four digit positions, each optional; an unfilled one shows as '_'.
const QString kKeyMask = QStringLiteral("0000;_");

// Labels get a name but no hint and are not passed to AddControl, so they carry no value.
QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    return Named(new QLabel(text, parent), name);
}

QGroupBox* group(const QString& title, const char* name, QWidget* parent)
{
    return Named(new QGroupBox(title, parent), name);
}

// Fills the items first..last as decimal text and selects the first. For example, 0..23 gives 24
// items starting at "0", and 5..15 gives 11 items starting at "5".
QComboBox* numberList(int first, int last, const char* name, const char* hint, QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), name, hint);
    for (int n = first; n <= last; ++n)
        combo->addItem(QString::number(n));
    combo->setCurrentIndex(0);
    return combo;
}

QLabel* note(const QString& text, const char* name, QWidget* parent)
{
    QLabel* l = label(text, name, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The constructor builds the controls, then adds filters and connections. The rules are applied
// only afterwards, because the default checks were set before any toggled signal was connected.
TformCommon::TformCommon(QWidget* parent) : TformIncl(QStringLiteral("formCommon"), parent)
{
    setWindowTitle(kCaption);
    buildControls();

    // Typed characters of the object number pass the hexadecimal filter, which every key-down
    // installs again before the character arrives. It is the field's filter from the start, so
    // that a paste or a value from a file is held to what typing gives.
    TInputController::HexDigitsOnly(etObjN);
    etObjN->installEventFilter(this);
    // Upper-cases the object number in place. setText moves the caret to the end, so the old
    // position is put back. The re-emitted textChanged sees upper == text and stops.
    connect(etObjN, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = etObjN->cursorPosition();
            etObjN->setText(upper);
            etObjN->setCursorPosition(cursor);
        }
    });
    // Both buttons of the exclusive pair emit toggled on a switch, one on and one off. The on
    // filter runs the rule once per change.
    connect(rbAT, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbATClick();
    });
    connect(rbAuto, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbAutoClick();
    });
    connect(cbBK, &QCheckBox::toggled, this, &TformCommon::cbBKClick);
    connect(meMasterKey, &QLineEdit::textChanged, this, &TformCommon::meMasterKeyChange);
    connect(btLamptest, &QPushButton::clicked, this, &TformCommon::btLamptestClick);

    applyOutputTypeRule();
    applyKeypadLockRule();
    BuildNameIndex();
}

void TformCommon::buildControls()
{
    QWidget* content = Content();
    RzGroupBox1 = group(kCaption, "RzGroupBox1", content);
    auto* pageLayout = new QVBoxLayout(content);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->addWidget(RzGroupBox1);
    pageLayout->addStretch();

    // Value controls are registered in the page's component order as they are created.
    lbObjN = label(QStringLiteral("№ Объекта"), "lbObjN", RzGroupBox1);
    // At most four characters, with "0050" as the hint.
    etObjN = AddControl(Named(new QLineEdit(RzGroupBox1), "etObjN", "0050"));
    etObjN->setMaxLength(4);
    etObjN->setMaximumWidth(80);
    lbSpeed = label(QStringLiteral("Скорость обмена (бит/с)"), "lbSpeed", RzGroupBox1);
    cbSpeed = AddControl(Named(new QComboBox(RzGroupBox1), "cbSpeed", "19200"));
    // Index 0 is 19200 bit/s, the default selection.
    cbSpeed->addItems({QStringLiteral("19200"), QStringLiteral("115200")});
    cbSpeed->setCurrentIndex(0);
    cbSpeed->setMaximumWidth(100);
    lbRstEv = label(QStringLiteral("Генерировать событие \nрестарта панели"), "lbRstEv", RzGroupBox1);
    cbRstEv = AddControl(Named(new QCheckBox(RzGroupBox1), "cbRstEv", "false"));

    RzGroupBox2 = group(QStringLiteral("Параметры выходов"), "RzGroupBox2", RzGroupBox1);
    RzGroupBox3 = group(QStringLiteral("Тип управления"), "RzGroupBox3", RzGroupBox2);
    rbAT = AddControl(Named(new QRadioButton(QStringLiteral("AT командами"), RzGroupBox3), "rbAT", "false"));
    rbAuto = AddControl(
        Named(new QRadioButton(QStringLiteral("Автоматический"), RzGroupBox3), "rbAuto", "true"));
    // Checked before the toggled connections exist, so no rule runs here. The constructor's later
    // applyOutputTypeRule call disables the values group to match.
    rbAuto->setChecked(true);
    RzGroupBox4 = group(QStringLiteral("Значения"), "RzGroupBox4", RzGroupBox2);
    rbBothOff = AddControl(
        Named(new QRadioButton(QStringLiteral("Оба выкл."), RzGroupBox4), "rbBothOff", "true"));
    rbBothOff->setChecked(true);
    rbFOn = AddControl(Named(new QRadioButton(QStringLiteral("1-й вкл."), RzGroupBox4), "rbFOn", "false"));
    rbSOn = AddControl(Named(new QRadioButton(QStringLiteral("2-й вкл."), RzGroupBox4), "rbSOn", "false"));
    rbBothOn =
        AddControl(Named(new QRadioButton(QStringLiteral("Оба вкл."), RzGroupBox4), "rbBothOn", "false"));

    lbMasterKey = label(QStringLiteral("Мастер-ключ"), "lbMasterKey", RzGroupBox1);
    // The default master key serves as both the field's hint and its starting text.
    const QString defaultKey = QString::fromStdString(TDevTorvix::DefaultMasterKey);
    meMasterKey = AddControl(Named(new QLineEdit(RzGroupBox1), "meMasterKey"));
    meMasterKey->setProperty("hint", defaultKey);
    meMasterKey->setProperty("protectedKey", true);  // kept protected in current.ini
    meMasterKey->setProperty("fourDigits", QStringLiteral("мастер-ключ"));
    TInputController::Masked(meMasterKey, kKeyMask);
    // Set before meMasterKey's textChanged is connected, so this text is not run through
    // FormatMasterKey. Only later changes are.
    meMasterKey->setText(defaultKey);
    meMasterKey->setMaximumWidth(80);

    btLamptest = Named(new QPushButton(QStringLiteral("Тест светодиодов панели"), RzGroupBox1), "btLamptest");
    btLamptest->setEnabled(false);

    RzGroupBox5 = group(QStringLiteral("Режим работы тревожных кнопок"), "RzGroupBox5", RzGroupBox1);
    rbAlarmBtnOn = AddControl(Named(new QRadioButton(QStringLiteral("Мгновенно срабатывают"), RzGroupBox5),
                                    "rbAlarmBtnOn", "true"));
    rbAlarmBtnOn->setChecked(true);
    rbAlarmBtnOff = AddControl(
        Named(new QRadioButton(QStringLiteral("Выключены"), RzGroupBox5), "rbAlarmBtnOff", "false"));
    rbAlarmBtnOn4 = AddControl(Named(
        new QRadioButton(QStringLiteral("Непрерывно держать 4 секунды"), RzGroupBox5), "rbAlarmBtnOn4", "true"));

    RzGroupBox6 = group(QStringLiteral("Дополнительный автотест"), "RzGroupBox6", RzGroupBox1);
    Label3 = label(QStringLiteral("Период автотеста"), "Label3", RzGroupBox6);
    // Autotest period of 0..23 hours, with "0" as the hint.
    cbH4 = AddControl(numberList(0, 23, "cbH4", "0", RzGroupBox6));
    Label2 = label(QStringLiteral("часов"), "Label2", RzGroupBox6);

    rgSyr = group(QStringLiteral("Сирена"), "rgSyr", RzGroupBox1);
    cbSyr = AddControl(Named(new QCheckBox(rgSyr), "cbSyr", ""));
    lbSyr = label(QStringLiteral("Включение сирены при нажатии кнопки \"Экстренная помощь\""), "lbSyr", rgSyr);
    lbSyr->setWordWrap(true);

    RzGroupBox7 = group(QStringLiteral("Блокировка клавиатуры"), "RzGroupBox7", RzGroupBox1);
    cbBK = AddControl(Named(new QCheckBox(RzGroupBox7), "cbBK", "false"));
    lbBK1 = label(QStringLiteral("Блокировать клавиатуру на"), "lbBK1", RzGroupBox7);
    // Keypad block time of 5..15 minutes, with "5" as the hint.
    cbBK3 = AddControl(numberList(5, 15, "cbBK3", "5", RzGroupBox7));
    lbBK2 = label(QStringLiteral("мин."), "lbBK2", RzGroupBox7);

    Label1 = note(QStringLiteral("* при работе с панелью \"ТОРВИКС ГРАНД\" используется скорость обмена 19200 "
                                 "бит/с.\n\n* при работе со шлюзом используются скорости обмена 19200 бит/с и "
                                 "115200 бит/с."),
                  "Label1", RzGroupBox1);
    Label4 = note(QStringLiteral("* при работе RS485 в прозрачном режиме номера подключенных Торвикс не вводятся, "
                                 "т.к. RS485 пропускает через себя поток данных без ведения истории.\n\n* при "
                                 "работе RS485 в непрозрачном режиме необходимо ввести номера подключенных "
                                 "Торвикс и задать требожное событие, при этом все события Торвикс "
                                 "записываются в историю."),
                  "Label4", RzGroupBox1);

    // --- layout: the common fields and the outputs on the left, the panel's further
    // settings on the right, the note below both.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    fields->addWidget(lbObjN, 0, 0);
    fields->addWidget(etObjN, 0, 1);
    fields->addWidget(lbSpeed, 1, 0);
    fields->addWidget(cbSpeed, 1, 1);
    fields->addWidget(lbRstEv, 2, 0);
    fields->addWidget(cbRstEv, 2, 1);
    fields->addWidget(lbMasterKey, 3, 0);
    fields->addWidget(meMasterKey, 3, 1);
    // Column 2 takes the spare width, so the labels and fields stay at their natural widths on the
    // left.
    fields->setColumnStretch(2, 1);

    auto* typeLayout = new QVBoxLayout(RzGroupBox3);
    typeLayout->addWidget(rbAT);
    typeLayout->addWidget(rbAuto);
    typeLayout->addStretch();
    auto* valuesLayout = new QVBoxLayout(RzGroupBox4);
    for (QRadioButton* rb : {rbBothOff, rbFOn, rbSOn, rbBothOn})
        valuesLayout->addWidget(rb);
    auto* outputsLayout = new QHBoxLayout(RzGroupBox2);
    outputsLayout->addWidget(RzGroupBox3);
    outputsLayout->addWidget(RzGroupBox4);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addLayout(fields);
    left->addWidget(RzGroupBox2);
    left->addWidget(btLamptest, 0, Qt::AlignLeft);
    left->addStretch();

    auto* alarmLayout = new QVBoxLayout(RzGroupBox5);
    for (QRadioButton* rb : {rbAlarmBtnOn, rbAlarmBtnOff, rbAlarmBtnOn4})
        alarmLayout->addWidget(rb);
    auto* testLayout = new QHBoxLayout(RzGroupBox6);
    testLayout->addWidget(Label3);
    testLayout->addWidget(cbH4);
    testLayout->addWidget(Label2);
    testLayout->addStretch();
    auto* sirenLayout = new QHBoxLayout(rgSyr);
    sirenLayout->addWidget(cbSyr, 0, Qt::AlignTop);
    sirenLayout->addWidget(lbSyr, 1);
    auto* lockLayout = new QHBoxLayout(RzGroupBox7);
    lockLayout->addWidget(cbBK);
    lockLayout->addWidget(lbBK1);
    lockLayout->addWidget(cbBK3);
    lockLayout->addWidget(lbBK2);
    lockLayout->addStretch();

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    for (QGroupBox* box : {RzGroupBox5, RzGroupBox6, rgSyr, RzGroupBox7})
        right->addWidget(box);
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* outer = new QVBoxLayout(RzGroupBox1);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    outer->addLayout(columns);
    outer->addWidget(Label1);
    outer->addWidget(Label4);

    // Shown by the post-connect layout as the device and its firmware require.
    for (QWidget* w : {static_cast<QWidget*>(lbMasterKey), static_cast<QWidget*>(meMasterKey),
                       static_cast<QWidget*>(btLamptest), static_cast<QWidget*>(RzGroupBox5),
                       static_cast<QWidget*>(RzGroupBox6), static_cast<QWidget*>(rgSyr),
                       static_cast<QWidget*>(RzGroupBox7), static_cast<QWidget*>(Label4)})
        w->setVisible(false);
}

void TformCommon::ClearPage()
{
    TformIncl::ClearPage();
    // After the base clear, the autotest period is put back on its first item, "0".
    cbH4->setCurrentIndex(0);
}

void TformCommon::LoadFromIni(TIniFile& ini)
{
    // A stored key that is no four digits, or does not unprotect (another user's, damaged),
    // leaves the field as it was (the factory key at start-up): no key the user did not choose
    // reaches the next write.
    TformIncl::LoadFromIni(ini);
    // Re-applied once the whole load is done, so the enabled states match the loaded checks
    // whatever order the controls were filled in.
    applyOutputTypeRule();
    applyKeypadLockRule();
}

// Works like the codes page's format. For example, " 7" becomes "07", which gives "0007".
// Non-numeric or negative text becomes "0000".
QString TformCommon::FormatMasterKey(const QString& text)
{
    QString digits = text;
    digits.replace(u' ', u'0');
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return QStringLiteral("%1").arg(ok && value >= 0 ? value : 0, 4, 10, QLatin1Char('0'));
}

bool TformCommon::eventFilter(QObject* watched, QEvent* event)
{
    // The hexadecimal filter is installed again on each key press before the character arrives.
    // Every event, including this one, then goes on to the base filter.
    if (watched == etObjN && event->type() == QEvent::KeyPress)
        TInputController::HexDigitsOnly(etObjN);
    return TformIncl::eventFilter(watched, event);
}

void TformCommon::rbATClick()
{
    applyOutputTypeRule();
}

void TformCommon::rbAutoClick()
{
    applyOutputTypeRule();
}

void TformCommon::cbBKClick()
{
    applyKeypadLockRule();
}

void TformCommon::applyOutputTypeRule()
{
    // Automatic outputs switch themselves: no value to choose, both off.
    if (rbAuto->isChecked()) {
        RzGroupBox4->setEnabled(false);
        rbBothOff->setChecked(true);
    } else {
        // With AT commands, the values group is enabled and keeps its current choice.
        RzGroupBox4->setEnabled(true);
    }
}

void TformCommon::applyKeypadLockRule()
{
    // Only the minutes combo and its trailing label follow the lock box. The lock box itself and
    // lbBK1 stay enabled.
    const bool on = cbBK->isChecked();
    cbBK3->setEnabled(on);
    lbBK2->setEnabled(on);
}

void TformCommon::meMasterKeyChange()
{
    // The field's text leaves out unfilled positions, so the digits it holds stand right-aligned
    // behind leading zeros. A formatted text formats to itself, which ends the re-entry.
    const QString formatted = FormatMasterKey(meMasterKey->text());
    if (meMasterKey->text() != formatted)
        meMasterKey->setText(formatted);
}

void TformCommon::btLamptestClick()
{
    // The lamp test runs on the connection's worker; without a connection nothing happens.
    for (QObject* o = parent(); o; o = o->parent()) {
        if (auto* window = qobject_cast<TformMain*>(o)) {
            window->StoreCommand(wcLampTest);
            return;
        }
    }
}
