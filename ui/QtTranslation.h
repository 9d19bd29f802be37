#pragma once

class QCoreApplication;
class QTranslator;

// Loads Qt's own Russian catalogue (qtbase_ru), so that the standard dialogs and buttons that
// Qt provides (file dialogs, overwrite prompts, message-box buttons) speak Russian like the
// rest of the program. Returns the installed translator (owned by the application), or nullptr
// when the catalogue is not installed, which changes nothing.
QTranslator* InstallQtRussian(QCoreApplication& app);
