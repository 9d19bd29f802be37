/*
 * Builds a modal dialog with two exclusive radio buttons, rbSky checked at first, and one OK
 * button that accepts. The frame has a title but no close button, and the header's empty reject
 * keeps Esc from closing it.
 */
#include "ui/FormExitMessage.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformExitMessage::TformExitMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("formExitMessage"));
    setWindowTitle(QStringLiteral("Выберите режим работы панели"));
    setModal(true);

    auto* group = new QGroupBox(this);
    rbSky = new QRadioButton(QStringLiteral("с оболочкой или шлюзом"), group);
    rbSky->setObjectName(QStringLiteral("rbSky"));
    rbSky->setChecked(true);
    rbGrand = new QRadioButton(QStringLiteral("с панелью \"ТОРВИКС ГРАНД\""), group);
    rbGrand->setObjectName(QStringLiteral("rbGrand"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(rbSky);
    groupLayout->addWidget(rbGrand);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(341, 101);
    // The fixed size is at least 341x101 and grows to the layout's hint when that is larger in
    // either dimension.
    setFixedSize(sizeHint().expandedTo(QSize(341, 101)));
}
