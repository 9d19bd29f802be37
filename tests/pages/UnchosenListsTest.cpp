// A settings file can leave a drop-down list without a selection (-1; an item number the list
// does not have is not loaded). Such a value has nothing the device takes: a write-all leaves it
// out, names it in the log pane, and writes the rest of every page.

#include "PanelPagesDriver.h"

#include "ui/IniFile.h"

#include <QComboBox>
#include <QStringList>

#include <string>
#include <vector>

namespace {

using namespace panelpages;

struct TUnchosenCase {
    const char* section;
    const char* key;
    const char* stored;
    std::string command;   // the command start that must not reach the panel
    QStringList named;     // words of the log line that names the value
};

// The values of a foreign settings file, each leaving its list without a selection.
const std::vector<TUnchosenCase>& UnchosenCases() {
    static const std::vector<TUnchosenCase> cases{
        {"formCommon", "cbSpeed", "-1", "b=", {"Общие", "скорость обмена"}},
        {"formCommon", "cbH4", "-1", "AA=", {"Общие", "автотест"}},
        {"formCommon", "cbBK3", "-1", "bk=", {"Общие", "блокировки клавиатуры"}},
        {"formZones", "cbNorm3", "-1", "z3=", {"Параметры шлейфов", "шлейфа 3"}},
    };
    return cases;
}

TEST(UnchosenLists, WriteAllLeavesThemOutAndNamesEach) {
    TPanelPages d(true, "VER Torvix 000.039");
    // A file with every page, as the program writes it, then changed as a foreign one holds it.
    const QString file = d.Rig().Folder() + QStringLiteral("foreign.ini");
    ASSERT_TRUE(d.Window().SaveSettingsFile(file));
    {
        TIniFile ini(file);
        for (const TUnchosenCase& c : UnchosenCases())
            ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.stored));
        ini.WriteString(QStringLiteral("formCommon"), QStringLiteral("cbBK"), QStringLiteral("1"));  // lock on
        ASSERT_TRUE(ini.UpdateFile());
    }
    d.Window().LoadSettingsFile(file);
    for (const TUnchosenCase& c : UnchosenCases())
        ASSERT_EQ(Ctl<QComboBox>(d.Window().PageByName(QLatin1String(c.section)), QLatin1String(c.key))->currentIndex(), -1)
            << c.key;

    const int linesBefore = static_cast<int>(d.Rig().LogLines().size());
    d.Run(&TformMain::tbtnWriteAllClick);
    const QStringList lines = d.Rig().LogLines().mid(linesBefore);

    for (const TUnchosenCase& c : UnchosenCases()) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(d.CommandsStarting(c.command).empty()) << c.command;
        QStringList named = lines;
        for (const QString& word : c.named) named = named.filter(word, Qt::CaseInsensitive);
        EXPECT_EQ(named.size(), 1) << lines.join(u'\n').toStdString();
    }
    // The rest of each page went out.
    std::vector<std::string> written{"r=", "e=", "FMW=", "c=", "yt=", "t00="};
    for (int n = 1; n <= 6; ++n) {
        written.push_back("p" + std::to_string(n) + "=");
        if (n != 3) written.push_back("z" + std::to_string(n) + "=");
    }
    for (const std::string& command : written) EXPECT_EQ(d.CommandsStarting(command).size(), 1u) << command;
}

// The module's general page: the speed without a selection is left out, the rest written.
TEST(UnchosenLists, ModuleSpeedIsLeftOutAndNamed) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Connect(1);
    const QString file = rig.Folder() + QStringLiteral("foreign.ini");
    ASSERT_TRUE(rig.Window().SaveSettingsFile(file));
    {
        TIniFile ini(file);
        ini.WriteString(QStringLiteral("formCommon"), QStringLiteral("cbSpeed"), QStringLiteral("-1"));
        ini.WriteString(QStringLiteral("formCommon"), QStringLiteral("meMasterKey"), QStringLiteral("2468"));
        ini.WriteString(QStringLiteral("formCommon"), QStringLiteral("etObjN"), QStringLiteral("000A"));  // the module's own
        ASSERT_TRUE(ini.UpdateFile());
    }
    rig.Window().LoadSettingsFile(file);
    const int linesBefore = static_cast<int>(rig.LogLines().size());
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteClick));
    EXPECT_EQ(rig.Emulator().Commands(), (std::vector<std::string>{"r=0", "FMW=2468"}));
    const QStringList lines = rig.LogLines().mid(linesBefore);
    EXPECT_EQ(lines.filter(QStringLiteral("Общие")).filter(QStringLiteral("скорость обмена"), Qt::CaseInsensitive).size(), 1)
        << lines.join(u'\n').toStdString();
}

}  // namespace
