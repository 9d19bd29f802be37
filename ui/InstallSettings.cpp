#include "ui/InstallSettings.h"

#include "ui/IniFile.h"

TInstallSettings TInstallSettings::Load(const QString& folder) {
    TInstallSettings s;
    TIniFile ini(folder + QStringLiteral("install.ini"));
    s.DefaultMasterKey = ini.ReadString(QStringLiteral("Install"), QStringLiteral("DefaultMasterKey"),
                                        s.DefaultMasterKey).trimmed();
    s.ServicePhrase = ini.ReadString(QStringLiteral("Install"), QStringLiteral("ServicePhrase"), QString());
    return s;
}
