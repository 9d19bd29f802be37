#pragma once

#include <QLineEdit>

// A three-digit number field of the settings pages (delays, event counts, siren duration):
// digits only, unfilled positions shown as '_'. Typing overwrites the digit at the caret; a
// digit typed behind the last position of a full field shifts the number left ("004" and 5
// give "045"), so that a number can also be typed in after selecting the field.
class TThreeDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TThreeDigitEdit(QWidget* parent = nullptr);

    // The number a field text stands for, kept within [min, max] and written in three digits:
    // blanks count as '0', a text that is no number as 0.
    static QString Format(const QString& text, int min, int max);
    // Sets the formatted text when it differs from the text shown; the caret then stands behind
    // the last digit, so that further digits shift in. Returns whether the text changed.
    bool Normalise(int min, int max);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
