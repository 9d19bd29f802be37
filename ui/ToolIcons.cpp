/*
 * Draws the tool bar pictures with QPainter on 32×32 transparent pixmaps. Each ToolIcon() call
 * paints the chosen picture twice, once plainly for the normal state and once faded for the
 * disabled state, and puts both into one QIcon. Three drawing helpers share the caller's painter,
 * and the icon kind picks the helper and its flags.
 */
#include "ui/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A plug: two prongs and a cable; `connected` joins it with a socket.
void drawPlug(QPainter& p, bool connected) {
    // Green when connected, red when not; the same red draws the cross that stands for the missing
    // socket.
    const QColor body = connected ? QColor(46, 139, 87) : QColor(178, 34, 34);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(6, 9, 9, 14), 2, 2);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(15, 11, 5, 3));
    p.drawRect(QRectF(15, 18, 5, 3));
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(2, 16), QPointF(6, 16));
    if (connected) {
        p.setBrush(QColor(90, 90, 90));
        // The socket starts one pixel past the prongs' ends (x 20), so the plug looks pushed into
        // it.
        p.drawRoundedRect(QRectF(21, 8, 8, 16), 2, 2);
    } else {
        p.setPen(QPen(QColor(178, 34, 34), 2.5));
        p.drawLine(QPointF(22, 8), QPointF(30, 24));
        p.drawLine(QPointF(30, 8), QPointF(22, 24));
    }
}

// A sheet of settings with an arrow: down into the sheet for reading from the device, up out of
// it for writing; `all` draws a second sheet behind.
void drawSheet(QPainter& p, bool read, bool all) {
    auto sheet = [&p](qreal dx, qreal dy) {
        p.setPen(QPen(QColor(70, 90, 120), 1.2));
        p.setBrush(QColor(250, 250, 255));
        p.drawRect(QRectF(4 + dx, 4 + dy, 16, 22));
        p.setPen(QPen(QColor(150, 160, 180), 1));
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(7 + dx, 10 + dy + 4 * i), QPointF(17 + dx, 10 + dy + 4 * i));
    };
    // The back sheet is painted first so that the front one covers it; the back is shifted 4 right
    // and 2 up, the front 2 down.
    if (all) sheet(4, -2);
    sheet(0, 2);
    const QColor arrow = read ? QColor(30, 110, 200) : QColor(220, 120, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    QPainterPath path;
    if (read) {
        // Read: the triangle points down to y 20 under a shaft from y 6 to 15; write: it points up
        // to y 6 over a shaft from y 11 to 20.
        path.moveTo(22, 14); path.lineTo(30, 14); path.lineTo(26, 20); path.closeSubpath();
        p.drawRect(QRectF(24.5, 6, 3, 9));
    } else {
        path.moveTo(22, 12); path.lineTo(30, 12); path.lineTo(26, 6); path.closeSubpath();
        p.drawRect(QRectF(24.5, 11, 3, 9));
    }
    p.drawPath(path);
}

// A circular arrow (back to the defaults); `all` adds a second ring.
void drawDefault(QPainter& p, bool all) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(110, 60, 160), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree: the ring starts at 60° and runs 280°,
    // leaving an 80° gap where the arrow head sits.
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 60, 160));
    QPainterPath head;
    head.moveTo(19, 3); head.lineTo(26, 8); head.lineTo(18, 12); head.closeSubpath();
    p.drawPath(head);
    if (all) {
        p.setPen(QPen(QColor(110, 60, 160), 2));
        p.drawEllipse(QRectF(12, 12, 8, 8));
    }
}

} // namespace

QIcon ToolIcon(TToolIcon kind) {
    QIcon icon;
    // Two passes over the same drawing: the normal picture first, then the disabled one.
    for (const bool disabled : {false, true}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Opacity applies to everything painted afterwards, so the disabled picture is the same
        // drawing at 35%.
        if (disabled) p.setOpacity(0.35);
        switch (kind) {
        case TToolIcon::Connect: drawPlug(p, true); break;
        case TToolIcon::Disconnect: drawPlug(p, false); break;
        case TToolIcon::Read: drawSheet(p, true, false); break;
        case TToolIcon::ReadAll: drawSheet(p, true, true); break;
        case TToolIcon::Write: drawSheet(p, false, false); break;
        case TToolIcon::WriteAll: drawSheet(p, false, true); break;
        case TToolIcon::Default: drawDefault(p, false); break;
        case TToolIcon::DefaultAll: drawDefault(p, true); break;
        }
        // Painting is finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap, disabled ? QIcon::Disabled : QIcon::Normal);
    }
    return icon;
}
