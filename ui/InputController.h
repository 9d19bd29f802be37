#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Key-press filters for number fields. Installed on an edit, a filter lets through backspace
// and the allowed digits and swallows every other key that would put a character into the
// field, control characters (Ctrl+V, Ctrl+C, ...) included. Keys that put no character into
// the field (cursor movement, Delete, Tab, Enter, Esc) pass, so the dialog keys still work.
//
// The filter object is a child of the edit; installing the other filter on the same edit
// replaces the first.
class TInputController : public QObject {
    Q_OBJECT
public:
    enum class Mode { Digits, HexDigits };

    // Backspace and '0'..'9'.
    static void DigitsOnly(QWidget* edit);
    // Backspace, '0'..'9', 'A'..'F' and 'a'..'f' (the letter case is kept).
    static void HexDigitsOnly(QWidget* edit);

    // Whether the key press reaches the field under the given filter.
    static bool Passes(Mode mode, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInputController(Mode mode, QWidget* edit);
    static void install(QWidget* edit, Mode mode);

    Mode mode_;
};
