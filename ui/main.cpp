// The configuration tool: one main window, run until it is closed.
#include "engine/ExeDir.h"
#include "pages/PageFactory.h"
#include "ui/FormMain.h"
#include "ui/QtTranslation.h"
#include "update/UpdateWindows.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Программа настройки RS485 и Torvix"));
    InstallQtRussian(app);  // without Qt's catalogue the standard dialogs stay as Qt ships them
    TformMain formMain(ExeDir(), &CreateSettingsPages);
    TUpdateWindows updateWindows(formMain);  // the HEX viewer and the update offer dialog
    formMain.show();
    return QApplication::exec();
}
