#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class TIniFile;
class TformIncl;
class QWidget;

// The generic routines behind the page operations. Each walks the page's value controls in
// the page's component order and treats each by its kind: edit (QLineEdit without input
// mask), masked edit (QLineEdit with one), spin edit (QSpinBox), check box, radio button,
// drop-down list (QComboBox). A control's default is its dynamic property "hint".
//
// Values change through the controls' ordinary setters, so the notifications the pages rely
// on fire: textChanged when a text changes, toggled when a check box or radio button changes.
//
// An edit or masked edit with the dynamic property "protectedKey" set holds a master key: it
// is stored protected (TKeyProtection), and a stored value that does not unprotect counts as
// absent. In an ini file with plain keys (a settings file the user carries) it is stored as the
// text shown; there a protected value from an older file is still read where it unprotects.
//
// A masked edit with the dynamic property "fourDigits" (the name of the key or code it holds)
// loads only four decimal digits; any other stored value leaves it as it was and is named in
// the page's log line (TformIncl::LogLine).

// A value from a file that its control cannot hold is not taken: the control keeps what it
// showed and the page's log line names the key, the value and why. That is an edit's value
// longer than the edit or with characters its key filter never lets in, a masked edit's value
// its mask would change, a check box's, radio button's or drop-down list's value that is no
// integer, and a drop-down list's item number the list does not have (-1, the stored form of no
// selection, is taken). A radio button's value that is no integer keeps its whole group as it
// was. A key that is absent still gives the control its fallback.
//
// An edit with the dynamic property "maxNumber" takes only an empty text or a whole decimal
// number from 0 to that number; one with "thresholdText" only a loop threshold the ADC scale
// holds (ThresholdCode). One with "olderKey" is loaded from that key where the file lacks its
// own, under the same rules.
//
// A control with the dynamic property "loadedByPage" is left to the page's own LoadFromIni.

// Writes every value control into the page's section: what it shows, or what `stored` gives for
// it in place of that (an invalid value: what it shows). Spin edits are stored as shown.
using TStoredValue = std::function<QVariant(const QWidget*)>;
void SaveFormToIni(TIniFile& ini, const TformIncl& form, const TStoredValue& stored = {});
// Loads every value control from the page's section, with each kind's fallback. Throws
// EConvertError at a radio button whose hint is no Boolean text; the controls before it keep
// what was loaded.
void LoadFormFromIni(const TIniFile& ini, TformIncl& form);
// Loads a drop-down list from the page's section as LoadFormFromIni does: item 0 without the
// key, the stored item when the list has it, else the list stays as it was and the log pane
// says so. -1 (nothing selected) is taken unless the list's property "itemRequired" is set.
void LoadDropDown(const TIniFile& ini, TformIncl& form, QComboBox* list);
// Shows a value of `ini` in an edit, or, when the edit cannot hold it (see above), leaves the
// edit as it was and names the value in the log pane.
void LoadStoredText(const TIniFile& ini, TformIncl& form, QLineEdit* edit, const QString& text);
// Before a device read: edits emptied, check boxes unchecked, marks removed.
void ClearFormValues(TformIncl& form);
// Before a device write: marks removed.
void ResetFormMarks(TformIncl& form);
// Every value control takes its hint; a control whose hint does not fit keeps its value.
void SetFormDefaults(TformIncl& form);

// Checks or unchecks a radio button as the pages expect: checking unchecks the others of its
// group, and unchecking is allowed even for the checked one (leaving none checked).
void SetRadioChecked(QRadioButton* button, bool checked);
// A hint read as a Boolean: "true"/"false" in any letter case, or a decimal number
// (0 is false). False when the text is neither.
bool ParseBoolText(const QString& text, bool& value);
