#pragma once

#include <QDialog>

// "О программе": the program's name and version, the maker's contact details.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

private:
    static QPixmap Banner();
};
