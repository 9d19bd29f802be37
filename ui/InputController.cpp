#include "ui/InputController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QValidator>
#include <QWidget>

#include <optional>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexLetter(QChar c)
{
    return (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Whether a typed character passes a key filter; a masked field leaves it to its mask.
bool filterPasses(TInputController::Mode mode, QChar c)
{
    switch (mode) {
    case TInputController::Mode::Digits:
        return isDigit(c);
    case TInputController::Mode::HexDigits:
        return isDigit(c) || isHexLetter(c);
    case TInputController::Mode::Mask:
        return true;
    }
    return false;
}

// The character that shows an unfilled position of a mask ("0000;_" gives '_').
QChar maskBlank(const QString& mask)
{
    const qsizetype semicolon = mask.lastIndexOf(u';');
    return semicolon >= 0 && semicolon + 1 < mask.size() ? mask.at(semicolon + 1) : QChar(u' ');
}

// Qt's mask classes are ASCII ones, yet it lets other scripts' digits into a digit position;
// a blank is no character at all.
bool maskCharacter(QChar c, QChar blank)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7F && c != blank;
}

QString clipboardText(QClipboard::Mode mode)
{
    return QApplication::clipboard()->text(mode);
}

}  // namespace

TInputController::TInputController(Mode mode, QWidget* edit) : QObject(edit), mode_(mode) {}

std::optional<TInputController::Mode> TInputController::modeOf(const QLineEdit& edit)
{
    if (auto* filter = edit.findChild<TInputController*>(QString(), Qt::FindDirectChildrenOnly))
        return filter->mode_;
    return std::nullopt;
}

void TInputController::DigitsOnly(QWidget* edit)
{
    install(edit, Mode::Digits);
}

void TInputController::HexDigitsOnly(QWidget* edit)
{
    install(edit, Mode::HexDigits);
}

void TInputController::Masked(QLineEdit* edit, const QString& mask)
{
    edit->setInputMask(mask);
    install(edit, Mode::Mask);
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
    if (mode == Mode::Mask)
        return true;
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
    return text.size() == 1 && filterPasses(mode, text.front());
}

bool TInputController::takesAt(const QLineEdit& edit, const QString& text, int from, int to)
{
    if (const std::optional<Mode> mode = modeOf(edit))
        for (const QChar c : text)
            if (!filterPasses(*mode, c))
                return false;
    const QString mask = edit.inputMask();
    if (!mask.isEmpty()) {
        // A mask writes over the positions from the start of the selection on, skipping what it
        // does not take: the paste is taken when each of its characters lands in turn.
        const QChar blank = maskBlank(mask);
        for (const QChar c : text)
            if (!maskCharacter(c, blank))
                return false;
        QLineEdit scratch;
        scratch.setInputMask(mask);
        scratch.setCursorPosition(from);
        scratch.insert(text);
        return scratch.displayText().mid(from, text.size()) == text;
    }
    QLineEdit scratch;
    scratch.setMaxLength(edit.maxLength());
    scratch.setValidator(edit.validator());
    scratch.setText(edit.text());
    if (to > from)
        scratch.setSelection(from, to - from);
    else
        scratch.setCursorPosition(from);
    scratch.insert(text);
    return scratch.text() == edit.text().left(from) + text + edit.text().mid(to);
}

bool TInputController::TakesPaste(const QLineEdit& edit, const QString& text)
{
    if (edit.hasSelectedText()) {
        const int from = edit.selectionStart();
        return takesAt(edit, text, from, from + static_cast<int>(edit.selectedText().size()));
    }
    return takesAt(edit, text, edit.cursorPosition(), edit.cursorPosition());
}

QString TInputController::WhyNotHeld(const QLineEdit& edit, const QString& text)
{
    const QString notThese = QStringLiteral("поле не принимает такие символы");
    if (const std::optional<Mode> mode = modeOf(edit)) {
        for (const QChar c : text) {
            if (filterPasses(*mode, c))
                continue;
            return *mode == Mode::Digits      ? QStringLiteral("поле принимает только цифры")
                   : *mode == Mode::HexDigits ? QStringLiteral("поле принимает только шестнадцатеричные цифры")
                                              : notThese;
        }
    }
    const QString mask = edit.inputMask();
    if (!mask.isEmpty()) {
        QLineEdit scratch;
        scratch.setInputMask(mask);
        if (text.size() > scratch.maxLength())
            return QStringLiteral("поле вмещает не более %1 символов").arg(scratch.maxLength());
        const QChar blank = maskBlank(mask);
        for (const QChar c : text)
            if (!maskCharacter(c, blank))
                return notThese;
        scratch.setText(text);
        return scratch.text() == text ? QString() : notThese;
    }
    if (text.size() > edit.maxLength())
        return QStringLiteral("поле вмещает не более %1 символов").arg(edit.maxLength());
    if (const QValidator* validator = edit.validator()) {
        QString copy = text;
        int at = 0;
        if (validator->validate(copy, at) == QValidator::Invalid)
            return QStringLiteral("поле не принимает такое значение");
    }
    return {};
}

void TInputController::pasteIfTaken(QLineEdit* edit)
{
    if (!edit->isReadOnly() && TakesPaste(*edit, clipboardText(QClipboard::Clipboard)))
        edit->paste();
}

void TInputController::showContextMenu(QLineEdit* edit, const QPoint& at)
{
    // The field's own menu, whose "Paste" (found by the text the field gives it) is replaced by
    // one that goes through the same check as the keys.
    QMenu* menu = edit->createStandardContextMenu();
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text().section(u'\t', 0, 0) != QLineEdit::tr("&Paste"))
            continue;
        auto* paste = new QAction(action->icon(), action->text(), menu);
        paste->setEnabled(action->isEnabled());
        connect(paste, &QAction::triggered, edit, [edit] { pasteIfTaken(edit); });
        menu->insertAction(action, paste);
        menu->removeAction(action);
        break;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

bool TInputController::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (!Passes(mode_, key))
            return true;
        if (edit && key.matches(QKeySequence::Paste)) {
            pasteIfTaken(edit);
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (edit && edit->contextMenuPolicy() == Qt::DefaultContextMenu) {
            showContextMenu(edit, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Text moved within the field is its own; anything else lands where it is dropped.
        if (edit && !edit->isReadOnly() && drop->source() != edit && drop->mimeData()->hasText()) {
            const int at = edit->cursorPositionAt(drop->position().toPoint());
            if (!takesAt(*edit, drop->mimeData()->text(), at, at)) {
                drop->ignore();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Where the system has a selection, the middle button pastes it at the caret.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (edit && !edit->isReadOnly() && mouse->button() == Qt::MiddleButton &&
            QApplication::clipboard()->supportsSelection() &&
            !takesAt(*edit, clipboardText(QClipboard::Selection), edit->cursorPosition(), edit->cursorPosition()))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
