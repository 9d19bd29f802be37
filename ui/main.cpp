// The configuration tool: one main window, run until it is closed.
#include "engine/ExeDir.h"
#include "pages/PageFactory.h"
#include "ui/FormMain.h"
#include "update/UpdateWindows.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Программа настройки RS485 и Torvix"));
    TformMain formMain(ExeDir(), &CreateSettingsPages);
    TUpdateWindows updateWindows(formMain);  // the HEX viewer and the update offer dialog
    formMain.show();
    return QApplication::exec();
}
