#include "ui/FormPersistence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QVariant>

#include "engine/Conversions.h"
#include "engine/PageCaptions.h"
#include "link/ConvertError.h"
#include "ui/FormIncl.h"
#include "ui/IniFile.h"
#include "ui/InputController.h"
#include "ui/KeyProtection.h"

namespace {

enum class Kind { Edit, MaskedEdit, SpinEdit, CheckBox, RadioButton, DropDown, Other };

Kind kindOf(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->inputMask().isEmpty() ? Kind::Edit : Kind::MaskedEdit;
    if (qobject_cast<const QSpinBox*>(w))
        return Kind::SpinEdit;
    if (qobject_cast<const QCheckBox*>(w))
        return Kind::CheckBox;
    if (qobject_cast<const QRadioButton*>(w))
        return Kind::RadioButton;
    if (qobject_cast<const QComboBox*>(w))
        return Kind::DropDown;
    return Kind::Other;
}

QString hintOf(const QWidget* w)
{
    return w->property("hint").toString();
}

bool isProtected(const QWidget* w)
{
    return w->property("protectedKey").toBool();
}

// Sets a spin edit from a text; a text that is no number leaves it unchanged.
void setSpinText(QSpinBox* spin, const QString& text)
{
    QString digits = text.trimmed();
    if (!spin->prefix().isEmpty() && digits.startsWith(spin->prefix()))
        digits.remove(0, spin->prefix().size());
    if (!spin->suffix().isEmpty() && digits.endsWith(spin->suffix()))
        digits.chop(spin->suffix().size());
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    if (ok)
        spin->setValue(value);
}

void makePlain(QWidget* w)
{
    QFont font = w->font();
    if (font.bold()) {
        font.setBold(false);
        w->setFont(font);
    }
}

void clearMark(QAbstractButton* button)
{
    makePlain(button);
    if (button->text() == QLatin1String("!"))
        button->setText(QString());
}

// The stored text of a control's key; false when the key is absent. A master key counts as
// absent when its value does not unprotect; in a settings file (plain keys) only a value in the
// protected form does, and any other value is the text as shown.
bool storedText(const TIniFile& ini, const QString& section, const QWidget* w, QString& text)
{
    const QString key = w->objectName();
    if (!ini.ValueExists(section, key))
        return false;
    text = ini.ReadString(section, key, QString());
    if (!isProtected(w))
        return true;
    QString plain;
    if (TKeyProtection::Unprotect(text, plain)) {
        text = plain;
        return true;
    }
    return ini.PlainKeys() && !TKeyProtection::IsProtectedForm(text);
}

// The name of the key or code a masked edit holds (its property "fourDigits"); empty for any
// other field.
QString fourDigitsName(const QWidget* w)
{
    return w->property("fourDigits").toString();
}

bool isFourDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    return digits.match(text).hasMatch();
}

// Says in the log pane that the stored value of a control was not taken, and why; the control
// keeps what it showed, and what it showed stays as it was: a value a read could not get stays
// marked.
void reportRefused(const TIniFile& ini, TformIncl& form, QWidget* w, const QString& value, const QString& why)
{
    form.KeepAsBeforeLoad(w);
    form.ReportRefused(ini, QStringLiteral("%1 = %2 не загружено (страница «%3»): %4; значение на странице оставлено без изменений")
                                .arg(w->objectName(), QuotedValue(value), PageCaption(form.objectName()), why));
}

// Why an edit does not take `text` as a value from a file, beyond what the field itself can
// show: a number field takes an empty text or a whole number up to its "maxNumber"; a loop
// threshold only a resistance the loop's ADC scale holds. Empty when it takes it.
QString whyNotItsValue(const QLineEdit& edit, const QString& text)
{
    bool ok = false;
    const int most = edit.property("maxNumber").toInt(&ok);
    if (ok && !text.isEmpty()) {
        const int value = text.toInt(&ok, 10);
        if (!ok || value < 0 || value > most)
            return QStringLiteral("нужно целое число от 0 до %1 или пустое поле").arg(most);
    }
    QString why;
    if (edit.property("thresholdText").toBool() && !ThresholdCode(text, why))
        return why;
    return {};
}

// Loads an edit: the stored value, else the value under its older key name (its property
// "olderKey"), else the hint.
void loadEdit(const TIniFile& ini, const QString& section, TformIncl& form, QLineEdit* edit)
{
    QString text;
    const QString olderKey = edit->property("olderKey").toString();
    if (storedText(ini, section, edit, text))
        LoadStoredText(ini, form, edit, text);
    else if (!olderKey.isEmpty() && ini.ValueExists(section, olderKey))
        LoadStoredText(ini, form, edit, ini.ReadString(section, olderKey, QString()));
    else
        edit->setText(hintOf(edit));
}

// Loads a masked edit. A key or code takes only a stored value of four decimal digits (for a
// master key also a protected value that unprotects to them): anything else would show as
// digits the user never chose ("abcd" as 0000, "1A2B" as 0012) and go to the device with the
// next write. Such a value leaves the field as it was, and the log pane says so.
void loadMaskedEdit(const TIniFile& ini, const QString& section, TformIncl& form, QLineEdit* edit)
{
    QString text;
    const bool stored = storedText(ini, section, edit, text);
    const QString name = fourDigitsName(edit);
    if (name.isEmpty()) {
        if (stored)
            LoadStoredText(ini, form, edit, text);  // not "1234" cut to three digits, nor letters dropped
        else
            form.KeepAsBeforeLoad(edit);  // without its key a masked edit keeps what it showed
        return;
    }
    if (!ini.ValueExists(section, edit->objectName())) {
        form.KeepAsBeforeLoad(edit);
        return;
    }
    if (stored && isFourDigits(text)) {
        edit->setText(text);
        return;
    }
    form.KeepAsBeforeLoad(edit);
    form.LogLine(QStringLiteral("Не загружено (страница «%1»): %2 — значение в файле не принято (нужны четыре цифры), поле оставлено без изменений")
                     .arg(PageCaption(form.objectName()), name));
}

bool loadedByPage(const QWidget* w)
{
    return w->property("loadedByPage").toBool();
}

// A master key goes protected into the program's own files. One that cannot be protected is
// not written in clear: the ini file notes it as not saved (TKeyProtection::WriteKey), for the
// message at the end of the run; its hint, the factory key, is what a key not stored gives.
void writeText(TIniFile& ini, const QString& section, const QWidget* w, const QString& text)
{
    if (!isProtected(w) || ini.PlainKeys()) {
        ini.WriteString(section, w->objectName(), text);
        return;
    }
    QString name = fourDigitsName(w);
    if (name.isEmpty()) name = w->objectName();
    TKeyProtection::WriteKey(ini, section, w->objectName(), text,
                             QStringLiteral("%1 на странице «%2»").arg(name, PageCaption(section)), hintOf(w));
}

bool hintAsBool(const QWidget* w, bool& value)
{
    return ParseBoolText(hintOf(w), value);
}

// The radio groups (the buttons' parent) of the page of which the file holds a button's key
// with a value that is no integer.
QSet<const QWidget*> radioGroupsRefused(const TIniFile& ini, const TformIncl& form)
{
    QSet<const QWidget*> groups;
    int number = 0;
    for (const QWidget* w : form.Controls())
        if (kindOf(w) == Kind::RadioButton && !loadedByPage(w) &&
            ini.ValueExists(form.objectName(), w->objectName()) &&
            !ini.TryReadInteger(form.objectName(), w->objectName(), number))
            groups.insert(w->parentWidget());
    return groups;
}

}  // namespace

bool ParseBoolText(const QString& text, bool& value)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    if (ok)
        value = number != 0;
    return ok;
}

void LoadStoredText(const TIniFile& ini, TformIncl& form, QLineEdit* edit, const QString& text)
{
    // A value the field cannot show as it stands (longer than the field, with characters its
    // key filter or mask never lets in) is not cut or changed into another value, and one it
    // shows but does not take is not taken either: the field keeps its text.
    QString why = TInputController::WhyNotHeld(*edit, text);
    if (why.isEmpty())
        why = whyNotItsValue(*edit, text);
    if (why.isEmpty())
        edit->setText(text);
    else
        reportRefused(ini, form, edit, text, why);
}

void SetRadioChecked(QRadioButton* button, bool checked)
{
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    // Qt keeps the checked button of an exclusive group checked; lift that for this change.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

void SaveFormToIni(TIniFile& ini, const TformIncl& form, const TStoredValue& stored)
{
    const QString section = form.objectName();
    for (QWidget* w : form.Controls()) {
        const QVariant value = stored ? stored(w) : QVariant();
        switch (kindOf(w)) {
        case Kind::Edit:
        case Kind::MaskedEdit:
            writeText(ini, section, w, value.isValid() ? value.toString() : static_cast<QLineEdit*>(w)->text());
            break;
        case Kind::SpinEdit:
            ini.WriteString(section, w->objectName(), static_cast<QSpinBox*>(w)->text());
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            ini.WriteBool(section, w->objectName(),
                          value.isValid() ? value.toBool() : static_cast<QAbstractButton*>(w)->isChecked());
            break;
        case Kind::DropDown:
            ini.WriteInteger(section, w->objectName(),
                             value.isValid() ? value.toInt() : static_cast<QComboBox*>(w)->currentIndex());
            break;
        case Kind::Other:
            break;
        }
    }
}

void LoadFormFromIni(const TIniFile& ini, TformIncl& form)
{
    const QString section = form.objectName();
    const QSet<const QWidget*> groupsKept = radioGroupsRefused(ini, form);
    for (QWidget* w : form.Controls()) {
        if (loadedByPage(w))
            continue;
        const QString key = w->objectName();
        QString text;
        int number = 0;
        switch (kindOf(w)) {
        case Kind::Edit:
            loadEdit(ini, section, form, static_cast<QLineEdit*>(w));
            break;
        case Kind::MaskedEdit:
            loadMaskedEdit(ini, section, form, static_cast<QLineEdit*>(w));
            break;
        case Kind::SpinEdit:
            if (storedText(ini, section, w, text) && !text.isEmpty())
                setSpinText(static_cast<QSpinBox*>(w), text);
            else
                form.KeepAsBeforeLoad(w);  // it keeps what it showed
            break;
        case Kind::CheckBox:
            // A stored value is an integer, 0 for unchecked; any other text ("true", "0x", an
            // empty value) is no state the box was saved in, and the box keeps its own.
            if (!ini.ValueExists(section, key))
                static_cast<QCheckBox*>(w)->setChecked(false);
            else if (ini.TryReadInteger(section, key, number))
                static_cast<QCheckBox*>(w)->setChecked(number != 0);
            else
                reportRefused(ini, form, w, ini.ReadString(section, key, QString()),
                              QStringLiteral("нужно целое число (0 — флажок снят)"));
            break;
        case Kind::RadioButton: {
            bool def = false;
            if (!hintAsBool(w, def))
                throw EConvertError("'" + hintOf(w).toStdString() + "' не является логическим значением (" +
                                    key.toStdString() + ")");
            // A stored value is an integer, 0 for not chosen; a group of which one button holds
            // any other text ("0x", "abc", an empty value) keeps the choice it had, whatever the
            // file says of its other buttons: the choice is one value.
            if (groupsKept.contains(w->parentWidget())) {
                if (ini.ValueExists(section, key) && !ini.TryReadInteger(section, key, number))
                    reportRefused(ini, form, w, ini.ReadString(section, key, QString()),
                                  QStringLiteral("нужно целое число (0 — не выбран), и выбор во всей группе оставлен как был"));
                else
                    form.KeepAsBeforeLoad(w);
                break;
            }
            if (!ini.ValueExists(section, key))
                SetRadioChecked(static_cast<QRadioButton*>(w), def);
            else if (ini.TryReadInteger(section, key, number))
                SetRadioChecked(static_cast<QRadioButton*>(w), number != 0);
            break;
        }
        case Kind::DropDown:
            LoadDropDown(ini, form, static_cast<QComboBox*>(w));
            break;
        case Kind::Other:
            break;
        }
    }
}

void LoadDropDown(const TIniFile& ini, TformIncl& form, QComboBox* list)
{
    const QString section = form.objectName();
    int number = 0;
    if (!ini.ValueExists(section, list->objectName())) {
        list->setCurrentIndex(0);
        return;
    }
    // A stored value that is no integer names no item: not item 0 either.
    if (!ini.TryReadInteger(section, list->objectName(), number)) {
        reportRefused(ini, form, list, ini.ReadString(section, list->objectName(), QString()),
                      QStringLiteral("нужен номер элемента списка (целое число)"));
        return;
    }
    // -1 is how a list without a selection is stored; any other number names an item, which
    // the list must have. An item number beyond the list would leave it without a selection,
    // and the next write would send what that means to the device. A list that must always hold
    // an item (a loop's partition) takes no -1 either.
    const int lowest = list->property("itemRequired").toBool() ? 0 : -1;
    if (number >= lowest && number < list->count()) {
        list->setCurrentIndex(number);
        return;
    }
    reportRefused(ini, form, list, ini.ReadString(section, list->objectName(), QString()),
                  list->count() > 0 ? QStringLiteral("в списке нет элемента с таким номером (номера от 0 до %1)").arg(list->count() - 1)
                                    : QStringLiteral("список пуст"));
}

void ClearFormValues(TformIncl& form)
{
    for (QWidget* w : form.Controls()) {
        switch (kindOf(w)) {
        case Kind::Edit:
            static_cast<QLineEdit*>(w)->clear();
            makePlain(w);
            break;
        case Kind::SpinEdit:
            makePlain(w);
            break;
        case Kind::CheckBox:
            makePlain(w);
            static_cast<QCheckBox*>(w)->setChecked(false);
            clearMark(static_cast<QCheckBox*>(w));
            break;
        case Kind::RadioButton:
            clearMark(static_cast<QRadioButton*>(w));
            break;
        default:
            break;
        }
    }
}

void ResetFormMarks(TformIncl& form)
{
    for (QWidget* w : form.Controls()) {
        switch (kindOf(w)) {
        case Kind::Edit:
        case Kind::SpinEdit:
            makePlain(w);
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
            clearMark(static_cast<QAbstractButton*>(w));
            break;
        default:
            break;
        }
    }
}

void SetFormDefaults(TformIncl& form)
{
    for (QWidget* w : form.Controls()) {
        const QString hint = hintOf(w);
        bool flag = false;
        switch (kindOf(w)) {
        case Kind::Edit:
        case Kind::MaskedEdit:
            static_cast<QLineEdit*>(w)->setText(hint);
            break;
        case Kind::SpinEdit:
            setSpinText(static_cast<QSpinBox*>(w), hint);
            break;
        case Kind::CheckBox:
            if (ParseBoolText(hint, flag))
                static_cast<QCheckBox*>(w)->setChecked(flag);
            break;
        case Kind::RadioButton:
            if (ParseBoolText(hint, flag))
                SetRadioChecked(static_cast<QRadioButton*>(w), flag);
            break;
        case Kind::DropDown: {
            auto* combo = static_cast<QComboBox*>(w);
            combo->setCurrentIndex(combo->findText(hint, Qt::MatchFixedString));
            break;
        }
        case Kind::Other:
            break;
        }
    }
}
