// Every page's values survive a save into a settings file, a change, and a load.
#include "guisupport/MainWindowRig.h"

#include "ui/FormIncl.h"
#include "ui/FormMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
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

TEST(SettingsFile, CorruptOrBinaryFileLoadsAsOneWithoutSections) {
    TMainWindowRig rig(DeviceEmulator::Kind::Panel, false);
    TformMain& w = rig.Window();
    // The first start read no current.ini: every page holds its load fallbacks (edits their
    // hints, check boxes unchecked, lists item 0). Masked edits keep their text when their key
    // is missing, so they are left out.
    const auto fallbacks = snapshot(w, false);
    for (QObject* p : w.Pages())
        for (QWidget* control : static_cast<TformIncl*>(p)->Controls()) change(control);

    const QString file = rig.Folder() + "binary.ini";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01[formCommon]\x00etObjN=7777\xff\xfe", 26));
    }
    w.LoadSettingsFile(file);
    // Every page took its fallbacks, as for a file without the page's section.
    EXPECT_EQ(snapshot(w, false), fallbacks);
}
