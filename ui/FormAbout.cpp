/*
 * Builds the fixed-size about dialog as one column: a painted banner, the name and version, a link
 * label, a support line and an OK button that closes it. Banner paints the picture once, when the
 * constructor asks for it.
 */
#include "ui/FormAbout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QPixmap TFormAbout::Banner() {
    // The picture across the top: the program's name on a blue band.
    QPixmap pixmap(360, 70);
    // The pixmap starts uninitialised; the fillRect below covers all of it, so no stray pixels
    // show.
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, 360, 70);
    band.setColorAt(0, QColor(20, 60, 120));
    band.setColorAt(1, QColor(60, 130, 200));
    p.fillRect(pixmap.rect(), band);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 180), 3));
    // A translucent white circle with a vertical stroke and a dot beneath forms a mark 16 px from
    // the left edge; the text rectangle starts at x 70 to clear it.
    p.drawEllipse(QRectF(16, 15, 40, 40));
    p.drawLine(QPointF(36, 22), QPointF(36, 40));
    p.drawEllipse(QRectF(33, 43, 6, 6));
    QFont font = p.font();
    font.setPointSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // In a rectangle as tall as the pixmap (70), AlignVCenter centres the name vertically on the
    // band.
    p.drawText(QRectF(70, 0, 280, 70), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("RS485 и Torvix"));
    return pixmap;
}

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(Banner());
    picture->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(QStringLiteral("<b>Программа настройки RS485 и Torvix</b><br>версия 2.0.045"), this);
    title->setAlignment(Qt::AlignCenter);

    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("RzURLLabel1"));
    link->setText(QStringLiteral("<a href=\"https://torvix.example\">torvix.example</a>"));
    // With external links opened, a click on the anchor goes to the desktop's default handler,
    // with no slot needed here.
    link->setOpenExternalLinks(true);
    link->setAlignment(Qt::AlignCenter);

    auto* contacts = new QLabel(QStringLiteral("Техническая поддержка: support@torvix.example"), this);
    contacts->setObjectName(QStringLiteral("Label1"));
    contacts->setAlignment(Qt::AlignCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    // OK only closes the window and makes no choice, so a caller gets no accepted result from it.
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(link);
    layout->addWidget(contacts);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Each dimension takes the larger of the layout's hint and 360x220, then the size is fixed; a
    // hint of 380x200 gives 380x220.
    setFixedSize(sizeHint().expandedTo(QSize(360, 220)));
}
