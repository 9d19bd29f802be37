#include "ui/FormIncl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QScrollArea>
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
    content_ = new QWidget;
    scrollBox_->setWidget(content_);
    layout->addWidget(scrollBox_);
}

namespace {

// What a value control shows, as one value; an invalid value for a control of no value kind.
QVariant shownValue(const QWidget* w)
{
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

void TformIncl::ClearPage()
{
    ClearFormValues(*this);
}

void TformIncl::RememberForRead()
{
    shownBeforeRead_.clear();
    for (QWidget* w : controls_)
        shownBeforeRead_.insert(w, shownValue(w));
}

void TformIncl::RestoreUnread()
{
    const QHash<QWidget*, QVariant> shown = std::exchange(shownBeforeRead_, {});
    for (QWidget* w : controls_) {
        const auto it = shown.constFind(w);
        if (it == shown.cend() || !it->isValid() || !marked_.contains(w))
            continue;
        if (shownValue(w) != *it)
            showValue(w, *it);
    }
}

void TformIncl::MarkNotRead(QWidget* control, const QString& what)
{
    if (!control)
        return;
    if (!marked_.contains(control)) {
        marked_.insert(control, {control->toolTip(), control->styleSheet()});
        control->setStyleSheet(QStringLiteral("background-color: #ffd8c8;"));
    }
    control->setProperty(NotReadProperty, what);
    control->setToolTip(QStringLiteral("Значение не прочитано с устройства и не будет записано: %1").arg(what));
}

void TformIncl::ClearNotRead(QWidget* control)
{
    const auto it = marked_.constFind(control);
    if (it == marked_.cend())
        return;
    control->setProperty(NotReadProperty, QVariant());
    control->setToolTip(it->ToolTip);
    control->setStyleSheet(it->StyleSheet);
    marked_.erase(it);
}

void TformIncl::ClearNotReadValue(QWidget* control)
{
    const QString what = NotReadValueOf(control);
    if (what.isEmpty())
        return;
    for (QWidget* w : marked_.keys())
        if (NotReadValueOf(w) == what)
            ClearNotRead(w);
}

void TformIncl::ClearNotReadMarks()
{
    for (QWidget* w : marked_.keys())
        ClearNotRead(w);
}

void TformIncl::watchUserChanges(QWidget* control)
{
    auto taken = [this, control] { ClearNotReadValue(control); };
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
    ClearNotReadMarks();
    LoadFormFromIni(ini, *this);
}

void TformIncl::SaveToIni(TIniFile& ini)
{
    SaveFormToIni(ini, *this);
}

void TformIncl::SetDefaults()
{
    ClearNotReadMarks();
    SetFormDefaults(*this);
}

void TformIncl::BuildNameIndex()
{
    if (indexBuilt_)
        return;
    indexBuilt_ = true;
    for (QWidget* w : controls_)
        watchUserChanges(w);
    const QList<QObject*> objects = findChildren<QObject*>();
    for (QObject* o : objects) {
        const QString key = o->objectName().toCaseFolded();
        if (!key.isEmpty() && !index_.contains(key))
            index_.insert(key, o);
    }
}

QObject* TformIncl::FindControl(const QString& name) const
{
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
    const QString file = QFileInfo(ini.FileName()).fileName();
    LogLine(file.isEmpty() ? text : file + QStringLiteral(": ") + text);
}
