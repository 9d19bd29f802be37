/*
 * Reads the Install section of install.ini into settings that start from the built-in defaults.
 */
#include "ui/InstallSettings.h"

#include "ui/IniFile.h"

TInstallSettings TInstallSettings::Load(const QString& folder) {
    TInstallSettings s;
    // The folder is joined to the file name as given, so it must end with a path separator.
    const TIniFile ini(folder + QStringLiteral("install.ini"), TIniFile::MaxSmallFileSize);
    if (!ini.ReadWhole()) {
        s.Refusal = ini.ReadError();
        return s;
    }
    s.DefaultMasterKey = ini.ReadString(QStringLiteral("Install"), QStringLiteral("DefaultMasterKey"),
                                        s.DefaultMasterKey).trimmed();
    s.ServicePhrase = ini.ReadString(QStringLiteral("Install"), QStringLiteral("ServicePhrase"), QString());
    return s;
}
