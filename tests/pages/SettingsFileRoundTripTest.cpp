// Every page's values survive a save into a settings file, a change, and a load.
#include "guisupport/MainWindowRig.h"

#include "ui/FormIncl.h"
#include "ui/FormMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The value a control shows, as one comparable text.
QString valueOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return "text:" + e->text();
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? "checked" : "unchecked";
    if (auto* r = qobject_cast<QRadioButton*>(w)) return r->isChecked() ? "checked" : "unchecked";
    if (auto* c = qobject_cast<QComboBox*>(w)) return "index:" + QString::number(c->currentIndex());
    if (auto* s = qobject_cast<QSpinBox*>(w)) return "value:" + QString::number(s->value());
    return "other";
}

// Moves a control away from its default as a user would (a disabled control is left alone).
void change(QWidget* w) {
    if (!w->isEnabled()) return;
    if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(!c->isChecked());
    else if (auto* r = qobject_cast<QRadioButton*>(w)) r->setChecked(true);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(c->count() - 1);
    else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(s->maximum());
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(e->inputMask().isEmpty() ? "12" : "0012");
}

std::map<std::string, std::string> snapshot(TformMain& window, bool maskedEdits = true) {
    std::map<std::string, std::string> values;
    for (QObject* p : window.Pages()) {
        auto* page = static_cast<TformIncl*>(p);
        for (QWidget* w : page->Controls()) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            // Fields the program fills from other values (live levels, loop types) are shown,
            // not typed, and follow their sources rather than the file.
            if (edit && (edit->isReadOnly() || !edit->isEnabled())) continue;
            if (!maskedEdits && edit && !edit->inputMask().isEmpty()) continue;
            values[(page->objectName() + "." + w->objectName()).toStdString()] = valueOf(w).toStdString();
        }
    }
    return values;
}

} // namespace

TEST(SettingsFile, EveryPageRoundTrips) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    for (QObject* p : w.Pages())
        for (QWidget* control : static_cast<TformIncl*>(p)->Controls()) change(control);
    const auto saved = snapshot(w);

    const QString file = rig.Folder() + "settings.ini";
    ASSERT_TRUE(w.SaveSettingsFile(file));
    w.N2Click();  // defaults on every page
    ASSERT_NE(snapshot(w), saved) << "the defaults changed nothing; the round trip would prove nothing";
    w.LoadSettingsFile(file);
    EXPECT_EQ(snapshot(w), saved);
}

// A file that is not even text is no settings file: it is refused whole with a message, and no
// page changes. One that lacks some pages' sections gives those pages their load fallbacks.
TEST(SettingsFile, BinaryFileIsRefusedAndOneLackingSectionsGivesTheirPagesTheFallbacks) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    // The first start read no current.ini: every page holds its load fallbacks (edits their
    // hints, check boxes unchecked, lists item 0). Masked edits keep their text when their key
    // is missing, so they are left out.
    const auto fallbacks = snapshot(w, false);
    for (QObject* p : w.Pages())
        for (QWidget* control : static_cast<TformIncl*>(p)->Controls()) change(control);
    const auto changed = snapshot(w, false);
    ASSERT_NE(changed, fallbacks);

    const QString file = rig.Folder() + "binary.ini";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01[formCommon]\x00etObjN=7777\xff\xfe", 26));
    }
    QString message;
    QPointer<QTimer> answer = AnswerNextModal("QMessageBox", [&message](QWidget* box) {
        message = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    EXPECT_FALSE(w.LoadSettingsFile(file));
    delete answer.data();
    EXPECT_EQ(snapshot(w, false), changed);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось прочитать файл настроек ")) && message.contains(QStringLiteral("binary.ini")) &&
                message.endsWith(QStringLiteral("Настройки на страницах не изменены.")))
        << message.toStdString();

    // Only the general page's section: the other pages take their fallbacks.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[formCommon]\netObjN=7777\n");
    }
    EXPECT_TRUE(w.LoadSettingsFile(file));
    const auto loaded = snapshot(w, false);
    EXPECT_EQ(loaded.at("formCommon.etObjN"), "text:7777");
    for (const auto& [name, value] : loaded)
        if (name.rfind("formCommon.", 0) != 0) {
            EXPECT_EQ(value, fallbacks.at(name)) << name;
        }
}
