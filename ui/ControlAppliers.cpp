/*
 * Turns queued output elements into changes on Qt controls. DrainOutArray takes each element from
 * a TOutArray and switches on its kind byte. It hands the element's fields to one applier in
 * Appliers, or to a TDrainContext callback for status text, message boxes, sliders and read
 * endings. The appliers find the control's concrete class with qobject_cast and read its text
 * through TextAsBool, TextAsInt or TextAsColor. A text that cannot be read raises EApplyError, and
 * the drain catches it so that only that element is lost.
 */
#include "ui/ControlAppliers.h"

#include "engine/NotReadMark.h"
#include "engine/OutArray.h"
#include "ui/FormIncl.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// Compared exactly with a label's new text, to pick the label's text colour: green for the first,
// red for the second.
const QString ConnectedText = QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО");
const QString DisconnectedText = QStringLiteral("СОЕДИНЕНИЕ РАЗОРВАНО");

// Reports whether the text is one of the two exact enable commands, returning the wanted state
// through value; any other text, including other letter cases, returns false and leaves value
// untouched.
bool isEnableCommand(const QString& text, bool& value) {
    if (text == QLatin1String("enabletrue")) { value = true; return true; }
    if (text == QLatin1String("enablefalse")) { value = false; return true; }
    return false;
}

bool isClick(const QString& text) { return text.compare(QLatin1String("CLICK"), Qt::CaseInsensitive) == 0; }

void setTextColor(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// A settings page of the main window.
bool isPage(QObject* o) { return o->inherits("TformIncl"); }

} // namespace

namespace Appliers {

// The words true and false match in any case but untrimmed, so " true" falls through to the number
// test; "1" or " -3 " give true, "0" gives false, and any other text, such as "yes" or an empty
// string, gives false.
bool TextAsBool(const QString& text) {
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n != 0;
}

// A leading '$' marks hexadecimal: "$1F" gives 31 and "12" gives 12. Empty text, a bare "$", or a
// value outside int range makes toInt fail and raises EApplyError.
int TextAsInt(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok) throw EApplyError("not an integer: " + text.toStdString());
    return value;
}

QColor TextAsColor(const QString& text) {
    static const std::map<QString, QColor> names = {
        {QStringLiteral("clBlack"), QColor(0, 0, 0)},       {QStringLiteral("clMaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clGreen"), QColor(0, 128, 0)},     {QStringLiteral("clOlive"), QColor(128, 128, 0)},
        {QStringLiteral("clNavy"), QColor(0, 0, 128)},      {QStringLiteral("clPurple"), QColor(128, 0, 128)},
        {QStringLiteral("clTeal"), QColor(0, 128, 128)},    {QStringLiteral("clGray"), QColor(128, 128, 128)},
        {QStringLiteral("clSilver"), QColor(192, 192, 192)}, {QStringLiteral("clRed"), QColor(255, 0, 0)},
        {QStringLiteral("clLime"), QColor(0, 255, 0)},      {QStringLiteral("clYellow"), QColor(255, 255, 0)},
        {QStringLiteral("clBlue"), QColor(0, 0, 255)},      {QStringLiteral("clFuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("clAqua"), QColor(0, 255, 255)},    {QStringLiteral("clWhite"), QColor(255, 255, 255)},
        {QStringLiteral("clMoneyGreen"), QColor(192, 220, 192)}, {QStringLiteral("clSkyBlue"), QColor(166, 202, 240)},
        {QStringLiteral("clCream"), QColor(255, 251, 240)}, {QStringLiteral("clMedGray"), QColor(160, 160, 164)},
    };
    // The names are matched without regard to case, so "CLRED" also gives red; the map is searched
    // one entry at a time rather than by key, because a map key lookup would be case-sensitive.
    for (const auto& [name, colour] : names)
        if (name.compare(text, Qt::CaseInsensitive) == 0) return colour;
    // An integer colour value is laid out as 0x00BBGGRR.
    int v = 0;
    try {
        // Example: "$FF0000" gives 0xFF0000, which is blue 255, green 0 and red 0, so it yields
        // QColor(0, 0, 255); the parse error is re-raised with the colour message.
        v = TextAsInt(text);
    } catch (const EApplyError&) {
        throw EApplyError("not a colour: " + text.toStdString());
    }
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void ApplyMemoLine(QObject* memo, const QString& text, bool flag) {
    // A false flag drops the line without touching the memo.
    if (!flag) return;
    // A logged request or answer ends in its CR (LF): the line ends there anyway, and the
    // line break itself would only add an empty line.
    QString line = text;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n'))) line.chop(1);
    // Example: "ATZ\r\n" is appended as "ATZ". A memo that is neither a plain-text nor a rich-text
    // edit is ignored without an error.
    if (auto* m = qobject_cast<QPlainTextEdit*>(memo))
        m->appendPlainText(line);
    else if (auto* t = qobject_cast<QTextEdit*>(memo))
        t->append(line);
}

namespace {

// The settings page that holds a control; nullptr for a control of no page.
TformIncl* pageOf(QObject* control) {
    TformIncl* page = nullptr;
    // The search includes the control itself and walks its parent chain until the first settings
    // page is found or the chain ends.
    for (QObject* o = control; o && !page; o = o->parent()) page = qobject_cast<TformIncl*>(o);
    return page;
}

}  // namespace

void ApplyControlText(QObject* control, const QString& text) {
    if (!control) throw EApplyError("missing control");
    bool on = false;

    // Mark texts are tested before any control kind, so they work for every widget on a page, and
    // a control of another kind never receives them as its text.
    if (text.startsWith(MarkNotReadPrefix) || text.startsWith(MarkRuledPrefix) || text == ClearNotReadText) {
        // The mark of a value a read could not get, set or taken away on the page's control.
        auto* widget = qobject_cast<QWidget*>(control);
        TformIncl* page = pageOf(control);
        // A non-widget, or a widget that sits on no page, ignores the mark quietly.
        if (!widget || !page) return;
        if (text == ClearNotReadText)
            page->ReadBack(widget);
        else if (text.startsWith(MarkRuledPrefix))
            page->MarkNotRead(widget, text.mid(MarkRuledPrefix.size()), true);
        else
            page->MarkNotRead(widget, text.mid(MarkNotReadPrefix.size()));
        return;
    }

    // The casts are tried in order and the first match handles the text, so the later, more
    // general tests (the caption property and plain QWidget) only see controls that no specific
    // branch took.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (text == RepaintText) { label->repaint(); return; }
        if (isEnableCommand(text, on)) { label->setEnabled(on); return; }
        // Any other text keeps the colour the label already has; only these two texts change it.
        if (text == ConnectedText) setTextColor(label, QPalette::WindowText, QColor(0, 128, 0));
        else if (text == DisconnectedText) setTextColor(label, QPalette::WindowText, QColor(255, 0, 0));
        label->setText(text);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (isEnableCommand(text, on)) { combo->setEnabled(on); return; }
        // The text is an item index; a non-integer raises EApplyError and leaves the selection as
        // it is.
        combo->setCurrentIndex(TextAsInt(text));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) { edit->setText(text); return; }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) { spin->setValue(TextAsInt(text)); return; }
    if (auto* check = qobject_cast<QCheckBox*>(control)) { check->setChecked(TextAsBool(text)); return; }
    if (auto* radio = qobject_cast<QRadioButton*>(control)) { radio->setChecked(TextAsBool(text)); return; }
    if (auto* push = qobject_cast<QPushButton*>(control)) {
        if (isEnableCommand(text, on)) { push->setEnabled(on); return; }
        // Pressing runs the button's action also while it is disabled.
        if (isClick(text)) { emit push->clicked(false); return; }
        // For any text other than an enable command or a click, the button's enabled state is read
        // through TextAsBool.
        push->setEnabled(TextAsBool(text));
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(control)) {
        if (text == RepaintText) { table->viewport()->repaint(); return; }
        // The table has no text value: every text other than a repaint or an enable command is
        // ignored.
        if (isEnableCommand(text, on)) table->setEnabled(on);
        return;
    }
    if (auto* toolButton = qobject_cast<QToolButton*>(control)) {
        if (isClick(text)) { emit toolButton->clicked(false); return; }
        toolButton->setEnabled(TextAsBool(text));
        return;
    }
    if (auto* action = qobject_cast<QAction*>(control)) {
        // Tool-bar buttons are actions; a triggered signal runs the action also while disabled.
        if (isClick(text)) { emit action->triggered(false); return; }
        action->setEnabled(TextAsBool(text));
        return;
    }
    if (auto* bar = qobject_cast<QProgressBar*>(control)) {
        if (text == RepaintText) { bar->repaint(); return; }
        bar->setValue(TextAsInt(text));
        return;
    }
    // Pages are detected by class name. They only react to "Show", which also raises the page
    // above its siblings; every other text is ignored.
    if (isPage(control)) {
        if (text == QLatin1String("Show")) {
            auto* page = static_cast<QWidget*>(control);
            page->show();
            page->raise();
        }
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) { plain->appendPlainText(text); return; }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) { rich->append(text); return; }
    // Only controls that already carry a valid caption property reach this branch; setProperty
    // updates that property with the text.
    if (control->property("caption").isValid()) {
        // Panels that show a caption (the slider control among them).
        control->setProperty("caption", text);
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(control)) {
        if (text == QLatin1String("Show")) { widget->show(); return; }
        widget->setEnabled(TextAsBool(text));
        return;
    }
    throw EApplyError("control of no known kind");
}

// Only timers, trees, actions and menus react; a component of any other kind is ignored silently.
// A null component raises instead.
void ApplyEnabled(QObject* component, const QString& text) {
    if (!component) throw EApplyError("missing component");
    const bool on = TextAsBool(text);
    if (auto* timer = qobject_cast<QTimer*>(component)) {
        // start() with no argument reuses the timer's own interval and restarts it if it is
        // already running.
        if (on) timer->start(); else timer->stop();
    } else if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
        tree->setEnabled(on);
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        action->setEnabled(on);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->menuAction()->setEnabled(on);
    }
}

void ApplyListRow(QObject* list, const QString& row, const QString& text, int stateImage) {
    auto* view = qobject_cast<QTreeWidget*>(list);
    if (!view) throw EApplyError("not a list view");
    // Rows are counted from 1: row "3" updates top-level item 2. A row of 0 or beyond the end
    // appends a new item instead, and a non-integer row raises before the list is changed.
    const int index = TextAsInt(row) - 1;
    QTreeWidgetItem* item = nullptr;
    if (index >= 0 && index < view->topLevelItemCount()) {
        item = view->topLevelItem(index);
        item->setText(0, row);
    } else {
        item = new QTreeWidgetItem(view);
    }
    // The state image is kept as user data in column 0, and the text is always put in column 1.
    item->setData(0, Qt::UserRole, stateImage);
    item->setText(1, text);
}

void ApplyItemImage(QObject* item, int stateImage) {
    if (!item) throw EApplyError("missing item");
    // Stored as a dynamic property, so any QObject accepts it.
    item->setProperty("stateImage", stateImage);
}

void ApplyNewListRow(QObject* list, const QString& caption, const QStringList& subItems) {
    auto* view = qobject_cast<QTreeWidget*>(list);
    if (!view) throw EApplyError("not a list view");
    QStringList columns{caption};
    columns += subItems;
    // The caption fills column 0 and the sub-items fill the following columns in order; the new
    // item goes after the last top-level item.
    new QTreeWidgetItem(view, columns);
}

void ApplyClearList(QObject* list) {
    // Trees, list widgets and combo boxes are cleared. A null pointer or any other kind is
    // ignored.
    if (auto* view = qobject_cast<QTreeWidget*>(list)) view->clear();
    else if (auto* plain = qobject_cast<QListWidget*>(list)) plain->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(list)) combo->clear();
}

void ApplyControlColor(QObject* control, const QString& text) {
    if (!control) throw EApplyError("missing control");
    // Input fields take the colour as their background: line edits and spin boxes in Base, which
    // is the editing area, and check and radio boxes in Window. Auto-fill makes the widget paint
    // that background. Labels take it as text colour, and other controls are left alone.
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QCheckBox*>(control) ||
        qobject_cast<QRadioButton*>(control) || qobject_cast<QSpinBox*>(control)) {
        auto* w = static_cast<QWidget*>(control);
        setTextColor(w, qobject_cast<QLineEdit*>(control) || qobject_cast<QSpinBox*>(control)
                            ? QPalette::Base : QPalette::Window, TextAsColor(text));
        w->setAutoFillBackground(true);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        setTextColor(label, QPalette::WindowText, TextAsColor(text));
    }
}

void ApplyGridCell(QObject* grid, const QString& text, int row, int col) {
    auto* table = qobject_cast<QTableWidget*>(grid);
    if (!table) throw EApplyError("not a grid");
    // Indices are zero-based and must lie inside the current grid; the grid is never enlarged.
    if (row < 0 || col < 0 || row >= table->rowCount() || col >= table->columnCount())
        throw EApplyError("cell outside the grid");
    // An existing cell item keeps its other data and only its text changes; an empty cell gets a
    // new item, which the table takes over.
    if (QTableWidgetItem* item = table->item(row, col))
        item->setText(text);
    else
        table->setItem(row, col, new QTableWidgetItem(text));
}

} // namespace Appliers

void DrainOutArray(TOutArray& queue, const TDrainContext& context) {
    using namespace Appliers;
    // A peeked kind of 0 ends the drain. Every element is first removed from the queue by
    // TakeNext, so a failing element cannot stall the loop.
    while (queue.PeekKind() != 0) {
        TOutElement* e = nullptr;
        const uint8_t kind = queue.TakeNext(e);
        if (!e) continue;
        try {
            switch (kind) {
            case 1: {
                auto* m = static_cast<TMemoOut*>(e);
                ApplyMemoLine(m->Memo, m->Text, m->Flag);
                break;
            }
            case 2: {
                auto* c = static_cast<TControlOut*>(e);
                // The text after the prefix is read as the read's clearing number, for example
                // prefix + "5" gives 5, or 0 when it is not a number. It is never applied to the
                // control itself.
                if (c->Text.startsWith(RestoreClearedText)) {
                    // A read has ended: its clearing gives back what the read did not set.
                    if (context.ReadEnded) context.ReadEnded(c->Text.mid(RestoreClearedText.size()).toInt());
                    break;
                }
                ApplyControlText(c->Control, c->Text);
                break;
            }
            case 3: {
                auto* c = static_cast<TCompOut*>(e);
                ApplyEnabled(c->Component, c->Text);
                break;
            }
            case 4: {
                auto* l = static_cast<TListOut*>(e);
                ApplyListRow(l->List, l->Row, l->Text, l->StateImage);
                break;
            }
            case 5: {
                auto* i = static_cast<TChangeItemIndOut*>(e);
                ApplyItemImage(i->Item, i->StateImage);
                break;
            }
            case 6: {
                auto* s = static_cast<TTriSliderOut*>(e);
                // A missing slider is treated as a failed element even when no slider callback is
                // set.
                if (!s->Slider) throw EApplyError("missing slider");
                if (context.ApplyTriSlider) context.ApplyTriSlider(s->Slider, s->Text, s->Value);
                break;
            }
            case 7: {
                auto* l = static_cast<TFullListOut*>(e);
                ApplyNewListRow(l->List, l->Caption, l->SubItems);
                break;
            }
            case 8:
                ApplyClearList(static_cast<TClearListOut*>(e)->List);
                break;
            case 9:
                // The callbacks in the context are optional: an unset one makes its kind do
                // nothing.
                if (context.ShowMessage) context.ShowMessage(static_cast<TMsgOut*>(e)->Text);
                break;
            case 10: {
                auto* s = static_cast<TStatusOut*>(e);
                if (context.SetStatusText) context.SetStatusText(s->Panel, s->Text);
                break;
            }
            case 11: {
                auto* c = static_cast<TControlOut*>(e);
                ApplyControlColor(c->Control, c->Text);
                break;
            }
            case 13: {
                auto* g = static_cast<TOutStringGrid*>(e);
                ApplyGridCell(g->Grid, g->Text, g->Row, g->Col);
                break;
            }
            default:
                break;  // unknown kinds are taken and released
            }
        } catch (const std::exception&) {
            // An element that cannot be applied is dropped alone; the drain goes on.
        }
    }
}
