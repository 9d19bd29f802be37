// A paste into a field with an input mask or a key filter is taken as pasted or not at all:
// text the mask or the filter would change ("абвг" or "-1" into a four-digit key, "12345" into
// the four-character object number) leaves the field as it was, as a typed key the filter drops
// does. The pages' fields are pasted into as the user does: the paste keys, the field's context
// menu, and dropping text on it.

#include "guisupport/MainWindowRig.h"

#include "ui/FormIncl.h"
#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QLineEdit* Field(TformMain& window, const char* section, const char* name) {
    auto* edit = qobject_cast<QLineEdit*>(window.PageByName(QLatin1String(section))->FindControl(QLatin1String(name)));
    if (!edit) throw std::runtime_error(std::string("no field ") + name);
    return edit;
}

enum class Way { CtrlV, ShiftInsert, Menu };

const char* NameOf(Way way) {
    return way == Way::CtrlV ? "Ctrl+V" : way == Way::ShiftInsert ? "Shift+Insert" : "context menu";
}

void SendKey(QLineEdit* edit, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(edit, &press);
}

// Pastes the clipboard's `text` over the field's whole text.
void Paste(QLineEdit* edit, Way way, const QString& text) {
    QApplication::clipboard()->setText(text);
    edit->selectAll();
    switch (way) {
    case Way::CtrlV:
        SendKey(edit, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        break;
    case Way::ShiftInsert:
        SendKey(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::Menu: {
        const QPoint at(4, edit->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &event);
        const QList<QMenu*> menus = edit->findChildren<QMenu*>();
        const auto shown = std::find_if(menus.begin(), menus.end(), [](QMenu* m) { return m->isVisible(); });
        if (shown == menus.end()) throw std::runtime_error("no context menu");
        const QList<QAction*> actions = (*shown)->actions();
        const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
            return a->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste");
        });
        if (paste == actions.end()) throw std::runtime_error("no paste in the context menu");
        (*paste)->trigger();
        (*shown)->close();
        break;
    }
    }
}

// Drags `text` onto the field and drops it on the field's first position.
void Drop(QLineEdit* edit, const QString& text) {
    edit->setAlignment(Qt::AlignLeft);
    QMimeData mime;
    mime.setText(text);
    const QPoint at(1, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    if (!enter.isAccepted()) throw std::runtime_error("the field takes no drag");
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

struct TPasteCase {
    const char* section;
    const char* field;
    const char* before;
    const char* pasted;
    const char* after;  // what the field shows after pasting over its whole text
};

const std::vector<TPasteCase>& PasteCases() {
    static const std::vector<TPasteCase> cases{
        // Refused: the field keeps its text.
        {"formCommon", "meMasterKey", "1357", "абвг", "1357"},
        {"formCommon", "meMasterKey", "1357", "1Я", "1357"},
        {"formCommon", "meMasterKey", "1357", "-1", "1357"},
        {"formCommon", "meMasterKey", "1357", "12345", "1357"},
        {"formCommon", "meMasterKey", "1357", "12 4", "1357"},
        {"formCommon", "meMasterKey", "1357", "1_2", "1357"},
        {"formCommon", "meMasterKey", "1357", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", "1357"},  // other digits
        {"formCodes", "meMCode", "5555", "абвг", "5555"},
        {"formCodes", "etCode1", "4321", "1Я", "4321"},
        {"formCodes", "etCode2", "6789", "-1", "6789"},
        {"formCommon", "etObjN", "0050", "12345", "0050"},
        {"formCommon", "etObjN", "0050", "00G1", "0050"},
        {"formZones", "meTO1", "030", "abc", "030"},
        {"formZones", "meTO1", "030", "-7", "030"},
        {"formZones", "meTO1", "030", "1234", "030"},
        {"formACPs", "etNomZone11", "8", "1000", "8"},
        {"formACPs", "etNomZone11", "8", "-5", "8"},
        // Taken as pasted (the page then formats it as typing does).
        {"formCommon", "meMasterKey", "1357", "2468", "2468"},
        {"formCommon", "meMasterKey", "1357", "12", "0012"},
        {"formCodes", "etCode1", "4321", "9876", "9876"},
        {"formCommon", "etObjN", "0050", "00a1", "00A1"},
        {"formZones", "meTO1", "030", "12", "012"},
        {"formACPs", "etNomZone11", "8", "120", "120"},
    };
    return cases;
}

TEST(Pastes, TakenAsPastedOrNotAtAll) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    for (const TPasteCase& c : PasteCases()) {
        QLineEdit* edit = Field(rig.Window(), c.section, c.field);
        const bool masked = !edit->inputMask().isEmpty();
        for (const Way way : {Way::CtrlV, Way::ShiftInsert, Way::Menu}) {
            SCOPED_TRACE(std::string(c.field) + " <- " + c.pasted + " by " + NameOf(way));
            edit->setText(QString::fromUtf8(c.before));
            Paste(edit, way, QString::fromUtf8(c.pasted));
            // Ctrl+V is a key the digit filters drop, whatever the clipboard holds.
            EXPECT_EQ(edit->text(), QString::fromUtf8(way == Way::CtrlV && !masked ? c.before : c.after));
        }
    }
}

TEST(Pastes, DroppedTextIsTakenAsDroppedOrNotAtAll) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    for (const TPasteCase& c : PasteCases()) {
        if (std::string(c.before) != c.after) continue;  // dropped text lands at a position, not over the text
        SCOPED_TRACE(std::string(c.field) + " <- " + c.pasted);
        QLineEdit* edit = Field(rig.Window(), c.section, c.field);
        edit->setText(QString::fromUtf8(c.before));
        Drop(edit, QString::fromUtf8(c.pasted));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.before));
    }
    // Digits dropped on a key's first position write over its digits, as typing them does.
    QLineEdit* key = Field(rig.Window(), "formCommon", "meMasterKey");
    key->setText(QStringLiteral("1357"));
    Drop(key, QStringLiteral("24"));
    EXPECT_EQ(key->text(), QStringLiteral("2457"));
}

// A refused paste leaves the key the panel then receives.
TEST(Pastes, RefusedPasteIntoTheMasterKeyIsNeverWritten) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel);
    rig.Emulator().UpdatePanel([](PanelState& s) { s.versionText = "VER Torvix 000.033"; });
    rig.Connect(2);
    Field(rig.Window(), "formCommon", "etObjN")->setText(QStringLiteral("0001"));
    QLineEdit* key = Field(rig.Window(), "formCommon", "meMasterKey");
    key->setText(QStringLiteral("1357"));
    for (const char* pasted : {"абвг", "1Я", "-1"}) Paste(key, Way::CtrlV, QString::fromUtf8(pasted));
    rig.Emulator().ClearLog();
    ASSERT_TRUE(rig.RunPageCommand(&TformMain::tbtnWriteClick));
    const std::vector<std::string> commands = rig.Emulator().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string("FMW=1357")), 1);
    EXPECT_EQ(rig.Emulator().Panel().masterKey, "1357");
}

}  // namespace
