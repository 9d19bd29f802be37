#include "ui/FormAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/pictures/about.png")));
    picture->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(QStringLiteral("<b>Программа настройки RS485 и Torvix</b><br>версия 2.0.045"), this);
    title->setAlignment(Qt::AlignCenter);

    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("RzURLLabel1"));
    link->setText(QStringLiteral("<a href=\"https://torvix.example\">torvix.example</a>"));
    link->setOpenExternalLinks(true);
    link->setAlignment(Qt::AlignCenter);

    auto* contacts = new QLabel(QStringLiteral("Техническая поддержка: support@torvix.example"), this);
    contacts->setObjectName(QStringLiteral("Label1"));
    contacts->setAlignment(Qt::AlignCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(link);
    layout->addWidget(contacts);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint().expandedTo(QSize(360, 220)));
}
