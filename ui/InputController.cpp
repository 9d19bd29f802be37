#include "ui/InputController.h"

#include <QKeyEvent>
#include <QWidget>

TInputController::TInputController(Mode mode, QWidget* edit) : QObject(edit), mode_(mode) {}

void TInputController::DigitsOnly(QWidget* edit)
{
    install(edit, Mode::Digits);
}

void TInputController::HexDigitsOnly(QWidget* edit)
{
    install(edit, Mode::HexDigits);
}

void TInputController::install(QWidget* edit, Mode mode)
{
    if (auto* filter = edit->findChild<TInputController*>(QString(), Qt::FindDirectChildrenOnly)) {
        filter->mode_ = mode;
        return;
    }
    edit->installEventFilter(new TInputController(mode, edit));
}

bool TInputController::Passes(Mode mode, const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Backspace)
        return true;
    const Qt::KeyboardModifiers control = Qt::ControlModifier | Qt::MetaModifier;
    // A printable key with Control makes a control character (Ctrl+V pastes, Ctrl+A selects):
    // swallowed like any other character that is not a digit.
    if ((event.modifiers() & control) && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return false;
    const QString text = event.text();
    if (text.isEmpty())
        return true;  // no character: cursor keys, Delete, function keys
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;  // keys of the dialog or the cursor, not characters of the field
    default:
        break;
    }
    if (text.size() != 1)
        return false;
    const QChar c = text.front();
    if (c >= u'0' && c <= u'9')
        return true;
    return mode == Mode::HexDigits &&
           ((c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'));
}

bool TInputController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !Passes(mode_, *static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
