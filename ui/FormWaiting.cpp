/*
 * Shows a frameless tool window with one wait message while history is erased. It is at least 299
 * by 42, grows to fit the label with margins, and is centred on the parent's top-level frame, or
 * on the primary screen's free area when there is no parent.
 */
#include "ui/FormWaiting.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TFormWaiting::TFormWaiting(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormWaiting"));
    // Showing the window does not take the focus away from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(215.0 / 255.0);
    label_ = new QLabel(QStringLiteral("Пожалуйста, подождите. Идет удаление истории..."), this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->move(16, 16);
    label_->adjustSize();
    // 299 x 42, wider or taller only when the text in the user's font would not fit.
    setFixedSize(qMax(299, label_->width() + 32), qMax(42, label_->height() + 24));

    QRect area;
    if (mainWindow)
        area = mainWindow->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(area.center());
    move(frame.topLeft());
    show();
}
