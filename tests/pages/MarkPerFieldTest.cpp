// A mark of a value not read belongs to its field: the user's edit of one field takes that field's
// mark away and no other, and a record the device takes in one command (a partition, a loop's
// thresholds) goes out only once none of its fields is marked; until then it is left out and
// named. Dragging a loop's thumb is the user setting that threshold. Through the real main window
// against the device emulator.
#include "PanelPagesDriver.h"
#include "RoundTripDevices.h"

#include "engine/Conversions.h"
#include "engine/NotReadMark.h"
#include "guisupport/MainWindowRig.h"
#include "pages/TriSlider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace panelpages;

namespace {

bool Marked(QWidget* control) { return !NotReadValuesOf(control).isEmpty(); }

int MarkedAmong(TformIncl* page, const QStringList& names) {
    int marked = 0;
    for (const QString& name : names) marked += Marked(Ctl<QWidget>(page, name)) ? 1 : 0;
    return marked;
}

void Type(QWidget* edit, const QString& digits) {
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    for (const QChar digit : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit.unicode() - u'0'), Qt::NoModifier, QString(digit));
        QApplication::sendEvent(edit, &press);
    }
}

void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, 30), w->mapToGlobal(QPointF(x, 30)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Drags thumb `thumb` of the slider by `by` columns, as a user would.
void DragThumb(TTrislider* slider, int thumb, int by) {
    slider->PaintHorizontal();
    const int x = static_cast<int>(std::lround(slider->ExactX(slider->GetThumb(thumb))));
    Mouse(slider, QEvent::MouseMove, x, Qt::NoButton);
    Mouse(slider, QEvent::MouseButtonPress, x, Qt::LeftButton);
    ASSERT_TRUE(slider->Dragging()) << "no thumb " << thumb << " at " << x;
    Mouse(slider, QEvent::MouseMove, x + by, Qt::LeftButton);
    Mouse(slider, QEvent::MouseButtonRelease, x + by, Qt::NoButton);
}

const std::array<const char*, 5> kSecurityEdits{"etKZn1", "etZAMn1", "etZAM2n1", "etZAM1n1", "etRAZn1"};

QStringList LoopOneEdits() {
    QStringList names;
    for (const char* name : kSecurityEdits) names << QString::fromLatin1(name);
    for (const char* name : {"etKz2n1", "etNormn1", "etWarnn1", "etAlarmn1"}) names << QString::fromLatin1(name);
    return names;
}

// The partitions are refused; the user types partition 1's exit delay. That field alone is the
// user's: partition 1 still shows values not read, so no partition goes out, and the write names
// them.
TEST(MarkPerField, OneTypedFieldLeavesTheRestOfItsRecordMarked) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    ShowAnotherDevice(rig.Window());
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();
    rig.Emulator().SetReply("p", "+0001:ERR\r\n");
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));

    TformIncl* partitions = rig.Window().PageByName(QStringLiteral("formPartitions"));
    QStringList record;
    for (int p = 1; p <= 6; ++p)
        for (const char* field : {"etState", "cbState", "cbQuick1", "cbQuick2", "cbEmpty", "cbSiren", "cb24h", "meIN", "cbFire"})
            record << N(field, p);
    ASSERT_EQ(MarkedAmong(partitions, record), 54);
    Type(Ctl<QLineEdit>(partitions, QStringLiteral("meIN1")), QStringLiteral("45"));
    EXPECT_FALSE(Marked(Ctl<QWidget>(partitions, QStringLiteral("meIN1"))));
    EXPECT_EQ(MarkedAmong(partitions, record), 53);

    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});
    EXPECT_TRUE(LogHolds(rig, "Не записано (страница «Настройки разделов»): параметры разделов — значение не прочитано"));
    // The partitions, and the zones, EXIT partitions and codes the rules derive from them.
    EXPECT_TRUE(LogHolds(rig, "Запись завершена. Не записано значений: 4")) << rig.LogLines().join(u'\n').toStdString();
}

// Loop 1's thresholds are refused. A dragged thumb sets its threshold: its edits lose their marks
// and the others keep theirs, so the loop is still left out; once every thumb has been dragged the
// loop goes out with the thresholds the user set.
TEST(MarkPerField, DraggedThumbsSetTheirThresholds) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { CustomPanel(s, "VER Torvix 000.039", false); });
    rig.Connect(2);
    const PanelState before = rig.Emulator().Panel();
    rig.Emulator().SetReply("t0", "+0001:ERR\r\n");
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnReadAllClick, 90s));
    rig.Emulator().ClearReply("t0");

    TformIncl* loops = rig.Window().PageByName(QStringLiteral("formACPs"));
    auto* slider = Ctl<TTrislider>(loops, QStringLiteral("tsn1"));
    ASSERT_EQ(MarkedAmong(loops, LoopOneEdits()), 9);
    // The third thumb is the third device threshold, shown by the third edit of either layout.
    DragThumb(slider, 2, 6);
    EXPECT_FALSE(Marked(Ctl<QWidget>(loops, QStringLiteral("etZAM2n1"))));
    EXPECT_FALSE(Marked(Ctl<QWidget>(loops, QStringLiteral("etWarnn1"))));
    EXPECT_EQ(MarkedAmong(loops, LoopOneEdits()), 7);

    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    for (const std::string& command : rig.Emulator().Commands()) EXPECT_NE(command.rfind("t0", 0), 0u) << command;
    EXPECT_EQ(Changed(before, rig.Emulator().Panel()), std::vector<std::string>{});
    EXPECT_TRUE(LogHolds(rig, "Не записано (страница «Шлейфы»): пороговые значения шлейфа АЦП 1 — значение не прочитано"));

    for (int thumb : {0, 1, 3, 4}) DragThumb(slider, thumb, thumb == 4 ? -6 : 6);
    EXPECT_EQ(MarkedAmong(loops, LoopOneEdits()), 0);
    std::array<int, 5> shown{};
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = TextToAdc(Ctl<QLineEdit>(loops, QString::fromLatin1(kSecurityEdits[i]))->text());
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteAllClick, 90s));
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_LE(std::abs(rig.Emulator().Panel().thresholds[0][i] - shown[i]), 1) << i;
    EXPECT_NE(rig.Emulator().Panel().thresholds[0], before.thresholds[0]);
    EXPECT_TRUE(LogHolds(rig, "Запись завершена. Не записано значений: 0")) << rig.LogLines().join(u'\n').toStdString();
}

// Zones 3 and 6 carry marks (the rules would have changed their delays from partitions not
// read); the user restores the partitions page's defaults. A write of the zones page sends every
// other zone, each in its own command, and names the two left out.
TEST(MarkPerField, RecordsWithoutMarksGoOutAlone) {
    TPanelPages d(false, "VER Torvix 000.039");
    d.Emu().UpdatePanel([](PanelState& s) {
        CustomPanel(s, "VER Torvix 000.039", false);
        s.zones[2] = "00513014";
        s.zones[5] = "01513014";
    });
    d.PBox("cb24h", 5)->setChecked(true);
    d.Rig().Connect(2);
    d.ShowZones();
    d.Emu().SetReply("p", "+0001:ERR\r\n");
    d.Run(&TformMain::tbtnReadClick);
    d.Emu().ClearReply("p");
    ASSERT_TRUE(Marked(d.ZEdit("meTO", 3)));
    ASSERT_TRUE(Marked(d.ZEdit("meTO", 6)));
    ASSERT_FALSE(Marked(d.ZEdit("meTO", 1)));

    d.ShowPartitions();
    d.Window().N1Click();
    d.ShowZones();
    d.Run(&TformMain::tbtnWriteClick);
    for (const char* sent : {"z1=", "z2=", "z4=", "z5="}) EXPECT_EQ(d.CommandsStarting(sent).size(), 1u) << sent;
    for (const char* left : {"z3=", "z6="}) EXPECT_TRUE(d.CommandsStarting(left).empty()) << left;
    EXPECT_TRUE(LogHolds(d.Rig(), "Не записано (страница «Параметры шлейфов»): параметры зон (шлейфы 3, 6) — значение не прочитано"))
        << d.Rig().LogLines().join(u'\n').toStdString();
}

}  // namespace
