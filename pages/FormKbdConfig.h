#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class TformKbds;

// The network-number dialog: adds, changes or deletes one entry of the network-number page's
// list. Created once with the page and shown again for every edit; while it is shown the main
// window is disabled, and every way out of the dialog (add, change, delete, the close box, Esc)
// enables it again.
//
// The number is typed as up to four hexadecimal digits (shown in upper case) and stored as four
// upper-case hexadecimal digits. A number that another entry already holds is refused with a
// message; the dialog then stays open with "0000" in the field.
class TFormKbdConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormKbdConfig(TformKbds* page);

    // Opens the dialog to add entry count + 1, proposing count + 1 in four decimal digits.
    void ShowForAdd(int count);
    // Opens the dialog to change or delete the entry of grid row `row`, showing `text`.
    void ShowForChange(int row, const QString& text);

    // "Добавить" / "Изменить": stores the number unless another entry holds it.
    void Button1Click();
    // "Удалить": removes the entry, moving the ones below it up.
    void Button2Click();
    // The close box and Esc: nothing is stored.
    void reject() override;

    // Grid column and row of the entry being changed.
    int32_t EditCol = 1;
    int32_t EditRow = 0;

private:
    void openFor(const QString& caption, const QString& action, bool deletable, const QString& text);
    void finish();

    TformKbds* page_;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
