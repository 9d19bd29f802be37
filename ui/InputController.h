#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Key-press filters for number fields. Installed on an edit, a filter lets through backspace
// and the allowed digits and swallows every other key that would put a character into the
// field, control characters (Ctrl+V, Ctrl+C, ...) included. Keys that put no character into
// the field (cursor movement, Delete, Tab, Enter, Esc) pass, so the dialog keys still work.
//
// The same object guards what reaches a filtered or masked field other than by typing: a paste
// (Shift+Insert or Ctrl+V where the field lets the key through, the context menu's "Paste", the
// middle button's selection) and a drop. Such text is taken only when the field shows it as it
// stands; text its filter, mask, length or validator would change ("абвг" or "-1" into a
// four-digit key, "12345" into a four-character number) is refused and the field keeps its
// text, as it keeps it when the filter drops a typed key.
//
// The filter object is a child of the edit; installing another mode on the same edit replaces
// the first.
class TInputController : public QObject {
    Q_OBJECT
public:
    // Mask: the field's input mask takes or drops typed keys; only pastes and drops are guarded.
    enum class Mode { Digits, HexDigits, Mask };

    // Backspace and '0'..'9'.
    static void DigitsOnly(QWidget* edit);
    // Backspace, '0'..'9', 'A'..'F' and 'a'..'f' (the letter case is kept).
    static void HexDigitsOnly(QWidget* edit);
    // Gives the field its input mask and guards its pastes and drops. Every masked field of the
    // program is made so.
    static void Masked(QLineEdit* edit, const QString& mask);

    // Whether the key press reaches the field under the given filter.
    static bool Passes(Mode mode, const QKeyEvent& event);

    // Whether `text` pasted at the field's caret (over its selection) shows in the field as it
    // stands, under the field's filter, mask, length and validator.
    static bool TakesPaste(const QLineEdit& edit, const QString& text);
    // Why the field cannot show `text` as its whole text (a value from a file): empty when it
    // can. The reasons are the log pane's Russian words.
    static QString WhyNotHeld(const QLineEdit& edit, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInputController(Mode mode, QWidget* edit);
    static void install(QWidget* edit, Mode mode);
    // The mode of the filter installed on a field; nothing for a field without one.
    static std::optional<Mode> modeOf(const QLineEdit& edit);
    // Takes `text` at [from, to) of the field's text when TakesPaste would; the rest is Qt's.
    static bool takesAt(const QLineEdit& edit, const QString& text, int from, int to);
    // The field's paste from the clipboard, when the field takes the clipboard's text.
    static void pasteIfTaken(QLineEdit* edit);
    void showContextMenu(QLineEdit* edit, const QPoint& at);

    Mode mode_;
};
