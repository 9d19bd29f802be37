// A read that fails says so: every value or record a page read could not get from the device
// has its own line in the log pane naming the page, and a read or read-all ends with one line
// giving how many values were not read. The page still shows what the reader gives for a
// failed value. Through the real main window against the device emulator.
#include "PanelPagesDriver.h"

#include "guisupport/MainWindowRig.h"

#include <QComboBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

const QString kUnread = QStringLiteral("Не прочитано (страница «");
const QString kSummary = QStringLiteral("Чтение завершено. Не прочитано значений: ");

std::string Unread(const char* page, const char* what) {
    return (kUnread + QString::fromUtf8(page) + QStringLiteral("»): ") + QString::fromUtf8(what)).toStdString();
}

std::string Summary(int count) { return (kSummary + QString::number(count)).toStdString(); }

// The log pane's lines that report values not read and the closing counts, without their time
// stamps, in the order they were written.
std::vector<std::string> ReportLines(TMainWindowRig& rig) {
    std::vector<std::string> out;
    for (const QString& line : rig.LogLines()) {
        for (const QString& start : {kUnread, kSummary}) {
            const qsizetype at = line.indexOf(start);
            if (at >= 0) out.push_back(line.mid(at).toStdString());
        }
    }
    return out;
}

struct TFailedReadCase {
    std::string name;
    std::function<void(TPanelPages&)> arrange;  // shows the page, breaks the device's answers
    void (TformMain::*command)();
    std::vector<std::string> expected;          // the report lines, summary last
    std::function<void(TPanelPages&)> check;    // what the page shows for the failed values
};

void PrintTo(const TFailedReadCase& c, std::ostream* os) { *os << c.name; }

class FailedReadIsLogged : public ::testing::TestWithParam<TFailedReadCase> {};

TEST_P(FailedReadIsLogged, OneLinePerValueAndTheCount) {
    const TFailedReadCase& c = GetParam();
    TPanelPages d(true, "VER Torvix 000.039");
    c.arrange(d);
    d.Run(c.command);
    // Every line of the read is written before the busy state ends.
    EXPECT_EQ(ReportLines(d.Rig()), c.expected);
    if (c.check) c.check(d);
}

const std::vector<TFailedReadCase> kFailedReads{
    {"GeneralSpeedSilent",
     [](TPanelPages& d) { d.Emu().SetSilentFor("b", 3); },
     &TformMain::tbtnReadClick,
     {Unread("Общие", "скорость обмена"), Summary(1)},
     [](TPanelPages& d) {
         // A failed speed read shows the first item, as before.
         auto* speed = qobject_cast<QComboBox*>(d.Window().PageByName("formCommon")->FindControl("cbSpeed"));
         EXPECT_EQ(speed->currentIndex(), 0);
     }},
    // The page stops at the outputs: every value after them is not read either.
    {"GeneralOutputsSilent",
     [](TPanelPages& d) { d.Emu().SetSilentFor("e", 3); },
     &TformMain::tbtnReadClick,
     {Unread("Общие", "параметры выходов"), Unread("Общие", "мастер-ключ"),
      Unread("Общие", "режим работы тревожных кнопок"), Unread("Общие", "дополнительный автотест"),
      Unread("Общие", "включение сирены при нажатии кнопки \"Экстренная помощь\""),
      Unread("Общие", "блокировка клавиатуры"), Summary(6)},
     nullptr},
    // A siren duration that is no number ends the partitions' reader there.
    {"PartitionsSirenNotANumber",
     [](TPanelPages& d) {
         d.ShowPartitions();
         d.Emu().SetReply("y", DeviceEmulator::Framed(1, "ZZ"));
     },
     &TformMain::tbtnReadClick,
     {Unread("Настройки разделов", "длительность сирены"), Unread("Настройки разделов", "количество событий по разделу"),
      Unread("Настройки разделов", "разделы, назначенные на кнопку \"EXIT\""),
      Unread("Настройки разделов", "выключение сирены при нажатии кнопки \"Отмена\""), Summary(4)},
     nullptr},
    {"ReadAllHealthy", [](TPanelPages&) {}, &TformMain::tbtnReadAllClick, {Summary(0)}, nullptr},
    // One count for the whole read-all, after every page.
    {"ReadAllWithFailuresOnThreePages",
     [](TPanelPages& d) {
         d.Emu().SetSilentFor("z", 3);
         d.Emu().SetSilentFor("t1", 3);
         d.Emu().SetSilentFor("kB", 3);
     },
     &TformMain::tbtnReadAllClick,
     {Unread("Параметры шлейфов", "параметры зон"), Unread("Шлейфы", "пороговые значения шлейфа АЦП 2"),
      Unread("Коды", "код для программирования и коды постановки/снятия"), Summary(3)},
     nullptr},
    {"LoopResistorPairNotANumber",
     [](TPanelPages& d) {
         d.Show(QStringLiteral("Шлейфы"), d.Window().PageByName("formACPs"));
         d.Emu().UpdatePanel([](PanelState& s) { s.loopResistors = "0805G00A05030303FFFF"; });
     },
     &TformMain::tbtnReadClick,
     {Unread("Шлейфы", "номинал R3 шлейфа АЦП 1"), Summary(1)},
     [](TPanelPages& d) {
         auto* nominal = qobject_cast<QLineEdit*>(d.Window().PageByName("formACPs")->FindControl("etNomZone31"));
         EXPECT_EQ(nominal->text(), "0");  // shown as the reader gives it
     }},
};

INSTANTIATE_TEST_SUITE_P(Panel, FailedReadIsLogged, ::testing::ValuesIn(kFailedReads), CaseName<TFailedReadCase>);

TEST(FailedReadIsLoggedModule, AnUnreadNetworkNumberIsNamedByItsRow) {
    TMainWindowRig rig(DeviceEmulator::Kind::Module);
    rig.Emulator().UpdateModule([](ModuleState& s) {
        s.networkCount = 3;
        s.networkNumbers[0] = 0x0001;
        s.networkNumbers[1] = 0x0B2C;
        s.networkNumbers[2] = 0x00FE;
    });
    rig.Connect(1);
    rig.Emulator().SetSilentFor("K01", 3);
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, std::chrono::seconds(60)));

    EXPECT_EQ(ReportLines(rig), (std::vector<std::string>{Unread("Настройки Торвикс", "№ в сети в строке 2"), Summary(1)}));
    auto* grid = qobject_cast<QTableWidget*>(rig.Window().PageByName("formKbds")->FindControl("SG"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 1) ? grid->item(2, 1)->text() : QString(), "0000");
    EXPECT_EQ(grid->item(3, 1) ? grid->item(3, 1)->text() : QString(), "00FE");
}

}  // namespace
