#pragma once

#include <QString>

// Settings of the installation, kept in "install.ini" beside the program (section Install),
// outside current.ini: the devices' factory master key and the service phrase that reveals
// the service menu. The program ships install.ini with the factory key 9471 and no phrase.
struct TInstallSettings {
    QString DefaultMasterKey = QStringLiteral("9471");
    QString ServicePhrase;

    static TInstallSettings Load(const QString& folder);
};
