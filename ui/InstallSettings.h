#pragma once

#include <QString>

// Settings of the installation, kept in "install.ini" beside the program (section Install),
// outside current.ini: the devices' factory master key and the service phrase that reveals
// the service menu. The program ships install.ini with the factory key 9471 and no phrase.
struct TInstallSettings {
    QString DefaultMasterKey = QStringLiteral("9471");
    QString ServicePhrase;
    // Why install.ini was there and not read (in Russian); the settings are then the built-in
    // ones above. Empty when it was read, or when there is none.
    QString Refusal;

    static TInstallSettings Load(const QString& folder);
};
