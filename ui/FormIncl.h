#pragma once

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "ui/IniStorable.h"
#include "ui/PageMarks.h"
#include "ui/ReadClearings.h"

class QScrollArea;

// The base of the seven settings pages. A borderless widget filling its parent, holding one
// scroll area, `ScrollBox1`, on whose content the page places its controls.
//
// The page registers each value control with AddControl() as it creates it, in the order of
// the page's definition; the ini load and save and the defaults walk that order. After
// creation the page calls BuildNameIndex() once: from then on FindControl() finds any named
// control of the page without regard to letter case. The index is never changed afterwards,
// so other threads may look names up.
//
// The section of the page in an ini file is its objectName.
class TformIncl : public QWidget, public IIniStorable, public IPageMarks {
    Q_OBJECT
public:
    TformIncl(const QString& name, QWidget* parent = nullptr);

    void ClearPage() override;
    void ResetChangeMarks() override;
    void LoadFromIni(TIniFile& ini) override;
    void SaveToIni(TIniFile& ini) override;
    virtual void SetDefaults();

    // The widget on which the page places its controls.
    QWidget* Content() const { return content_; }
    QScrollArea* ScrollBox1() const { return scrollBox_; }

    // Registers a value control (edit, masked edit, spin edit, check box, radio button,
    // drop-down list) in the page's component order and returns it.
    template <typename T>
    T* AddControl(T* control)
    {
        controls_.append(control);
        return control;
    }
    const QList<QWidget*>& Controls() const { return controls_; }

    // Builds the name index over every named object of the page. Call once, after the page
    // has created all its controls; later calls change nothing.
    void BuildNameIndex();
    // A named object of the page, the letter case ignored; nullptr when absent.
    QObject* FindControl(const QString& name) const;

    // A read clears pages first; what its clearing changed is remembered, and given back when the
    // read has ended, by the read's own TReadClearing. The page reports there whatever sets one of
    // its controls (the user, a file, the defaults, a read's value or mark), and saves, for a
    // control that shows only what a clearing left, what it showed before. Without the main
    // window's clearings (a page on its own) there is nothing to report.
    void SetReadClearings(TReadClearings* clearings) { clearings_ = clearings; }
    // What a value control shows, as one value (text, checked state, item index or number);
    // invalid for a control of no value kind.
    static QVariant ShownValue(const QWidget* control);
    // Gives a control back a value it showed, running none of the page's rules.
    static void PutBack(QWidget* control, const QVariant& value);
    // The read dealt with the value of a control (read it, or found it not readable and will
    // mark it): the control's marks of earlier reads go, and it no longer shows only what a
    // clearing left.
    void ReadBack(QWidget* control);
    // The control carries the mark of a value a read could not get, and shows what it showed
    // before that read once the read has ended (a ruled value keeps the read's).
    bool PutsBackAfterRead(QWidget* control) const;

    // The marks of values a read could not get (see engine/NotReadMark.h). A marked control is
    // tinted and says why in its tool tip; every page writer leaves its value out. A control can
    // carry marks of several values. A mark belongs to its control: the user's change of a field
    // takes that field's marks away (UserSet), not those of the other fields of its value, and a
    // settings file or the defaults take the whole page's; a disconnect leaves the marks.
    // `ruled`: the control shows the value a read got, which the page rules would have changed
    // from values not read; it keeps that value after the read (not what it showed before).
    void MarkNotRead(QWidget* control, const QString& what, bool ruled = false);
    void ClearNotRead(QWidget* control);
    // Takes the marks of the values `control` shows from every control of the page (the user set
    // the whole value, e.g. the network list through its dialog); other values' marks stay.
    void ClearNotReadValue(QWidget* control);
    // The user set the field `control` (by typing, a click, a pick from a list, or a slider's
    // thumb): it loses its marks and is no longer only cleared by a read. A radio button sets its
    // group.
    void UserSet(QWidget* control);
    void ClearNotReadMarks();

    // Where the page's own messages go: the main window sets its log pane here. Without it a
    // message goes to the program's warnings.
    void SetLogLine(std::function<void(const QString&)> logLine) { logLine_ = std::move(logLine); }
    // One line of the page for the log pane (e.g. a value of a file that was not taken).
    void LogLine(const QString& text) const;
    // Says in the log pane that a value of `ini` was not taken: the file's name, then `text`.
    void ReportRefused(const TIniFile& ini, const QString& text) const;
    // A load from a file did not take the control's value: it keeps what it showed, and so it
    // keeps the marks it had before the load, and a value only a read's clearing left stays one.
    void KeepAsBeforeLoad(QWidget* control);

private:
    QScrollArea* scrollBox_;
    QWidget* content_;
    QList<QWidget*> controls_;
    QHash<QString, QObject*> index_;
    bool indexBuilt_ = false;
    std::function<void(const QString&)> logLine_;
    TReadClearings* clearings_ = nullptr;
    // The marked controls of the page, with the tool tip and style each had before its mark.
    struct TMarked {
        QString ToolTip;
        QString StyleSheet;
    };
    QHash<QWidget*, TMarked> marked_;
    // The marks and the clearing of each control as they stood when the last load from a file
    // began, for the controls the load does not take a value for.
    QHash<QWidget*, QStringList> marksBeforeLoad_;
    QHash<QWidget*, QList<TReadClearings::THeld>> clearedBeforeLoad_;
    // The marked controls whose marks are all of values the read got but the rules would have
    // changed (MarkNotRead with `ruled`): nothing puts them back.
    QSet<QWidget*> ruled_;
    // Sets the values not read that a control shows; an empty list takes its mark away.
    void setNotRead(QWidget* control, const QStringList& values);
    // The controls that hold the value `control` shows: the control, or a radio button's group.
    QList<QWidget*> valueOf(QWidget* control) const;
    // The user's own changes to a value control take away its value's mark.
    void watchUserChanges(QWidget* control);
};
