/*
 * Base of a settings page: a frameless, resizable scroll area that the page fills with controls,
 * and the page's persistence. It also keeps the "not read" marks. setNotRead tints a control, puts
 * the missing values in NotReadProperty and its tool tip, and keeps its former tool tip and style
 * in marked_ until the last mark goes. Whatever sets a control (user, file, defaults, a read) is
 * reported to the shared TReadClearings, when one is set. LoadFromIni saves marks and clearings
 * first, so KeepAsBeforeLoad can restore them for controls the file did not supply.
 */
#include "ui/FormIncl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "engine/NotReadMark.h"
#include "ui/FormPersistence.h"
#include "ui/IniFile.h"

#include <utility>

TformIncl::TformIncl(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(true);
    // content_ is created without a parent; setWidget hands it to the scroll area, which then owns
    // it. The resizable scroll area stretches it to the viewport.
    content_ = new QWidget;
    scrollBox_->setWidget(content_);
    layout->addWidget(scrollBox_);
}

namespace {

// What a value control shows, as one value; an invalid value for a control of no value kind.
QVariant shownValue(const QWidget* w)
{
    // The four kinds do not overlap, so the order of tests does not matter here; any other widget,
    // such as a label, gives an invalid QVariant.
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked();
    if (auto* list = qobject_cast<const QComboBox*>(w))
        return list->currentIndex();
    if (auto* spin = qobject_cast<const QSpinBox*>(w))
        return spin->value();
    return {};
}

void showValue(QWidget* w, const QVariant& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value.toString());
    else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // A group keeps one button checked: checking the one that was checked restores it.
        if (value.toBool())
            radio->setChecked(true);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setChecked(value.toBool());
    else if (auto* list = qobject_cast<QComboBox*>(w))
        list->setCurrentIndex(value.toInt());
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
}

}  // namespace

QVariant TformIncl::ShownValue(const QWidget* control)
{
    return shownValue(control);
}

void TformIncl::PutBack(QWidget* control, const QVariant& value)
{
    // Blocking the control's signals for this scope keeps change signals such as textChanged or
    // toggled from reaching any handler connected to it.
    const QSignalBlocker held(control);
    showValue(control, value);
}

bool TformIncl::PutsBackAfterRead(QWidget* control) const
{
    // True only for a marked control that MarkNotRead did not record as ruled.
    return marked_.contains(control) && !ruled_.contains(control);
}

void TformIncl::ClearPage()
{
    ClearFormValues(*this);
}

void TformIncl::ReadBack(QWidget* control)
{
    ClearNotRead(control);
    // Reporting the control as set tells the clearing not to give it back when the read ends.
    if (clearings_)
        clearings_->Set(control);
}

void TformIncl::setNotRead(QWidget* control, const QStringList& values)
{
    const auto it = marked_.constFind(control);
    if (values.isEmpty()) {
        // ruled_ is cleared even for an unmarked control, so a stale entry cannot outlive the
        // marks.
        ruled_.remove(control);
        if (it == marked_.cend())
            return;
        control->setProperty(NotReadProperty, QVariant());
        // The tool tip and style saved at the first mark are restored, then the entry is erased
        // through the same iterator.
        control->setToolTip(it->ToolTip);
        control->setStyleSheet(it->StyleSheet);
        marked_.erase(it);
        return;
    }
    // Only the first mark saves the original tool tip and style and sets the tint. Later calls
    // only replace the value list, so removing the mark always returns the state from before any
    // mark.
    if (it == marked_.cend()) {
        marked_.insert(control, {control->toolTip(), control->styleSheet()});
        control->setStyleSheet(QStringLiteral("background-color: #ffd8c8;"));
    }
    control->setProperty(NotReadProperty, values);
    // Values {"A", "B"} give a tool tip ending in "A; B".
    control->setToolTip(QStringLiteral("Значение не прочитано с устройства и не будет записано: %1")
                            .arg(values.join(QStringLiteral("; "))));
}

void TformIncl::MarkNotRead(QWidget* control, const QString& what, bool ruled)
{
    if (!control)
        return;
    // A ruled value is the read's: it is set, not only cleared.
    if (ruled && clearings_)
        clearings_->Set(control);
    // A fresh control marked as ruled goes into ruled_, so PutsBackAfterRead is false. A later
    // ordinary mark removes it, so PutsBackAfterRead becomes true. A control already marked and
    // then ruled is not added.
    if (ruled && !marked_.contains(control))
        ruled_.insert(control);
    else if (!ruled)
        ruled_.remove(control);
    QStringList values = NotReadValuesOf(control);
    // A value already listed on the control is not added twice.
    if (!values.contains(what))
        values << what;
    setNotRead(control, values);
}

void TformIncl::ClearNotRead(QWidget* control)
{
    if (control)
        setNotRead(control, {});
}

void TformIncl::ClearNotReadValue(QWidget* control)
{
    const QStringList taken = NotReadValuesOf(control);
    if (taken.isEmpty())
        return;
    // Every control of the values set loses their marks; the marks of other values that such a
    // control shows stay.
    for (QWidget* w : marked_.keys()) {
        QStringList values = NotReadValuesOf(w);
        for (const QString& what : taken)
            values.removeAll(what);
        setNotRead(w, values);
    }
}

void TformIncl::ClearNotReadMarks()
{
    // The copy of the keys lets setNotRead erase entries while the loop runs.
    for (QWidget* w : marked_.keys())
        setNotRead(w, {});
}

QList<QWidget*> TformIncl::valueOf(QWidget* control) const
{
    QList<QWidget*> set{control};
    // A radio button sets the value of its group: the group's buttons count as set together.
    if (qobject_cast<QRadioButton*>(control))
        for (QWidget* w : controls_)
            if (w != control && qobject_cast<QRadioButton*>(w) && w->parentWidget() == control->parentWidget())
                set << w;
    return set;
}

void TformIncl::UserSet(QWidget* control)
{
    for (QWidget* w : valueOf(control)) {
        if (clearings_)
            clearings_->Set(w);
        ClearNotRead(w);
    }
}

void TformIncl::watchUserChanges(QWidget* control)
{
    // The user's own change sets that field alone: the marks of the other fields of its record
    // stay, so the record is still left out of a write until each of them is set.
    auto taken = [this, control] { UserSet(control); };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textEdited, this, taken);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, this, taken);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        connect(list, &QComboBox::activated, this, taken);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        connect(spin, &QSpinBox::editingFinished, this, taken);
}

void TformIncl::ResetChangeMarks()
{
    ResetFormMarks(*this);
}

void TformIncl::LoadFromIni(TIniFile& ini)
{
    // Marks and clearings are saved before ClearNotReadMarks and the load change them, so
    // KeepAsBeforeLoad can give them back to controls the file did not supply.
    marksBeforeLoad_.clear();
    for (QWidget* w : marked_.keys())
        marksBeforeLoad_.insert(w, NotReadValuesOf(w));
    clearedBeforeLoad_.clear();
    if (clearings_)
        for (QWidget* w : controls_)
            if (QList<TReadClearings::THeld> held = clearings_->Take(w); !held.isEmpty())
                clearedBeforeLoad_.insert(w, held);
    // A file's values start unmarked; only controls whose value the load refuses get their old
    // marks back.
    ClearNotReadMarks();
    LoadFormFromIni(ini, *this);
}

void TformIncl::KeepAsBeforeLoad(QWidget* control)
{
    if (!control)
        return;
    if (const auto marks = marksBeforeLoad_.constFind(control); marks != marksBeforeLoad_.cend())
        setNotRead(control, *marks);
    // The clearing is restored only when clearings are set; the marks above are restored either
    // way.
    if (const auto cleared = clearedBeforeLoad_.constFind(control); cleared != clearedBeforeLoad_.cend() && clearings_)
        clearings_->Restore(control, *cleared);
}

void TformIncl::SaveToIni(TIniFile& ini)
{
    SaveFormToIni(ini, *this, [this](const QWidget* w) {
        // BeforeClearing takes a non-const widget, hence the cast. Without clearings an invalid
        // value goes to the saver.
        return clearings_ ? clearings_->BeforeClearing(const_cast<QWidget*>(w)) : QVariant();
    });
}

void TformIncl::SetDefaults()
{
    // Marks go and every registered control is reported set before the defaults apply, so a read
    // under way gives none of them back.
    ClearNotReadMarks();
    if (clearings_)
        for (QWidget* w : controls_)
            clearings_->Set(w);
    SetFormDefaults(*this);
}

void TformIncl::BuildNameIndex()
{
    // The guard makes later calls no-ops; without it the change signals would be connected again
    // and UserSet would run twice per change.
    if (indexBuilt_)
        return;
    indexBuilt_ = true;
    for (QWidget* w : controls_)
        watchUserChanges(w);
    // findChildren searches recursively, through the scroll area and its content. When two objects
    // share a folded name, the first one found keeps it, and unnamed objects are skipped.
    const QList<QObject*> objects = findChildren<QObject*>();
    for (QObject* o : objects) {
        const QString key = o->objectName().toCaseFolded();
        if (!key.isEmpty() && !index_.contains(key))
            index_.insert(key, o);
    }
}

QObject* TformIncl::FindControl(const QString& name) const
{
    // Both sides are case-folded, so "etKOM1" and "etkom1" find the same control.
    return index_.value(name.toCaseFolded(), nullptr);
}

void TformIncl::LogLine(const QString& text) const
{
    if (logLine_)
        logLine_(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

void TformIncl::ReportRefused(const TIniFile& ini, const QString& text) const
{
    // Only the file name is kept, without its folder: "settings/a.ini" gives "a.ini: text". An ini
    // with an empty file name gives the text alone.
    const QString file = QFileInfo(ini.FileName()).fileName();
    LogLine(file.isEmpty() ? text : file + QStringLiteral(": ") + text);
}
