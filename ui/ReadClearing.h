#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TformIncl;

// What one read's clearing changed, from the read's click to its end.
//
// A read clears the pages it is about to fill, and through the pages' rules clearing one page
// changes others. At the click this object remembers what every value control of every page
// shows, clears the read's pages and notes what the clearing changed, on every page. Whatever
// sets a control from then on (a value or mark of a read, the user, a settings file, the
// defaults) makes it the control's own value again. When the read has ended, each control that
// carries the mark of a value not read, and each that still shows only what this clearing left,
// shows again what it showed at the click; putting back runs none of the pages' rules.
class TReadClearing {
public:
    // What an earlier read, still under way, will give a control back when it ends; nothing when
    // it gives it nothing back.
    using TOwed = std::function<std::optional<QVariant>(TformIncl* page, QWidget* control)>;

    // Remembers every page of `pages` (a control an earlier read owes a value to is remembered
    // with that value, not with what that read's clearing left), then clears `toClear`.
    TReadClearing(int id, const QList<TformIncl*>& pages, const QList<TformIncl*>& toClear, const TOwed& owedByEarlier);

    int Id() const { return id_; }
    // Something set the control: it no longer shows only what the clearing left.
    void Set(QWidget* control) { cleared_.remove(control); }
    // The control shows what this clearing left, and nothing has set it since.
    bool OnlyCleared(QWidget* control) const;
    // What the control will show when this read ends, when the read gives it back a value.
    std::optional<QVariant> Owed(TformIncl* page, QWidget* control) const;
    // What the control showed at the click, while it shows only what the clearing left.
    std::optional<QVariant> Before(QWidget* control) const;

    // A clearing state taken from the control and given back to it (a load from a file that does
    // not take the control's value keeps it as it was).
    struct TState {
        QVariant Before;
        QVariant Cleared;
    };
    std::optional<TState> Take(QWidget* control);
    void Restore(QWidget* control, const TState& state) { cleared_.insert(control, state); }

    // The read has ended: gives back what it owes, except to the controls for which `heldByLater`
    // holds (a later read cleared them too and gives them back at its own end). Returns whether
    // any control changed.
    bool GiveBack(const std::function<bool(QWidget*)>& heldByLater);

private:
    int id_;
    // The pages, as a list of their own: a copy of the window's list would share its data, which
    // the worker thread reads.
    std::vector<TformIncl*> pages_;
    QHash<QWidget*, QVariant> shown_;   // every value control, as it stood at the click
    QHash<QWidget*, TState> cleared_;   // the controls the clearing changed that nothing set since
};
