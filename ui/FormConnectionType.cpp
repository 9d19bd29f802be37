/*
 * Builds the link-type dialog: three exclusive radio buttons in one group, two of them captioned
 * by separate word-wrapped labels so long captions wrap. The constructor makes the dialog the
 * labels' event filter. eventFilter turns a left-button release on a label into Label1Click or
 * Label2Click, which check the matching button. keyPressEvent swallows Enter and Esc, so only the
 * buttons or the window's close button end it. LoadFromIni and SaveToIni keep the three checked
 * states under keys "1", "2" and "3".
 */
#include "ui/FormConnectionType.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/FormPersistence.h"
#include "ui/IniFile.h"

namespace {

const QString kSection = QStringLiteral("ConnectType");

}  // namespace

TformConnectionType::TformConnectionType(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formConnectionType"));
    setWindowTitle(QStringLiteral("Тип подключения"));

    auto* group = new QGroupBox(QStringLiteral("Выберите тип подключения"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // rbType1 and rbType3 get no text of their own; their captions are Label1 and Label2 in the
    // grid column beside them. All three share the group box as parent, so checking one unchecks
    // the others.
    rbType2 = new QRadioButton(QStringLiteral("Торвикс"), group);
    rbType2->setObjectName(QStringLiteral("rbType2"));
    rbType1 = new QRadioButton(group);
    rbType1->setObjectName(QStringLiteral("rbType1"));
    rbType3 = new QRadioButton(group);
    rbType3->setObjectName(QStringLiteral("rbType3"));
    Label1 = new QLabel(QStringLiteral("Преобразователь RS485 с гальванической развязкой "), group);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(
        QStringLiteral("Торвикс через преобразователь RS485 с гальванической развязкой"), group);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {Label1, Label2}) {
        label->setWordWrap(true);
        label->installEventFilter(this);
    }
    // This start state matches LoadFromIni's fallbacks (key "2" true, the others false) when the
    // file holds no section.
    rbType2->setChecked(true);

    auto* grid = new QGridLayout(group);
    // rbType2 carries its own caption and spans both columns. AlignTop keeps the other two beside
    // the first line of a label that wraps.
    grid->addWidget(rbType2, 0, 0, 1, 2);
    grid->addWidget(rbType1, 1, 0, Qt::AlignTop);
    grid->addWidget(Label1, 1, 1);
    grid->addWidget(rbType3, 2, 0, Qt::AlignTop);
    grid->addWidget(Label2, 2, 1);
    // Only the label column stretches, so wrapped captions take all the spare width.
    grid->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        // With neither button default or auto-default, nothing presses a button on Enter, in
        // keeping with keyPressEvent.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void TformConnectionType::LoadFromIni(TIniFile& ini)
{
    // Each key is read on its own. A file written by SaveToIni holds exactly one true key, so the
    // three calls leave one button checked.
    SetRadioChecked(rbType1, ini.ReadBool(kSection, QStringLiteral("1"), false));
    SetRadioChecked(rbType2, ini.ReadBool(kSection, QStringLiteral("2"), true));
    SetRadioChecked(rbType3, ini.ReadBool(kSection, QStringLiteral("3"), false));
}

void TformConnectionType::SaveToIni(TIniFile& ini)
{
    // All three keys are written, true or false, so a later LoadFromIni finds an explicit value
    // for each rather than its fallback.
    ini.WriteBool(kSection, QStringLiteral("1"), rbType1->isChecked());
    ini.WriteBool(kSection, QStringLiteral("2"), rbType2->isChecked());
    ini.WriteBool(kSection, QStringLiteral("3"), rbType3->isChecked());
}

void TformConnectionType::Label1Click()
{
    rbType1->setChecked(true);
}

void TformConnectionType::Label2Click()
{
    rbType3->setChecked(true);
}

bool TformConnectionType::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts, as a button click would; a press, or a release of another
    // button, does nothing here.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label1)
            Label1Click();
        else if (watched == Label2)
            Label2Click();
    }
    // The base filter's result is returned, so the label still receives the event as usual.
    return QDialog::eventFilter(watched, event);
}

void TformConnectionType::keyPressEvent(QKeyEvent* event)
{
    // Neither button answers Enter or Esc.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Accepting the event and not passing it on keeps QDialog's own handler from rejecting on
        // Esc or pressing a default button on Enter.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
