#include "ui/ReadClearing.h"

#include "ui/FormIncl.h"

#include <QSignalBlocker>

#include <memory>
#include <vector>

TReadClearing::TReadClearing(int id, const QList<TformIncl*>& pages, const QList<TformIncl*>& toClear,
                             const TOwed& owedByEarlier)
    : id_(id), pages_(pages.cbegin(), pages.cend())
{
    QHash<QWidget*, QVariant> showing;  // what each control shows at the click
    for (TformIncl* page : pages_)
        for (QWidget* w : page->Controls()) {
            const QVariant now = TformIncl::ShownValue(w);
            showing.insert(w, now);
            std::optional<QVariant> owed = owedByEarlier ? owedByEarlier(page, w) : std::nullopt;
            shown_.insert(w, owed ? *owed : now);
        }
    for (TformIncl* page : toClear)
        page->ClearPage();
    // Clearing one page changes others through the pages' rules: every page is looked at once all
    // are cleared. What this clearing changed is its own, and it gives back what the control
    // showed before any read's clearing; what only an earlier read's clearing changed stays that
    // read's to give back.
    for (TformIncl* page : pages_)
        for (QWidget* w : page->Controls()) {
            const QVariant before = showing.value(w);
            const QVariant now = TformIncl::ShownValue(w);
            if (before.isValid() && now != before)
                cleared_.insert(w, {shown_.value(w), now});
        }
}

bool TReadClearing::OnlyCleared(QWidget* control) const
{
    const auto it = cleared_.constFind(control);
    return it != cleared_.cend() && TformIncl::ShownValue(control) == it->Cleared;
}

std::optional<QVariant> TReadClearing::Before(QWidget* control) const
{
    if (!OnlyCleared(control))
        return std::nullopt;
    return cleared_.value(control).Before;
}

std::optional<QVariant> TReadClearing::Owed(TformIncl* page, QWidget* control) const
{
    // A value the read could not get shows what it showed at the click.
    if (page && page->PutsBackAfterRead(control))
        if (const auto it = shown_.constFind(control); it != shown_.cend() && it->isValid())
            return *it;
    return Before(control);
}

std::optional<TReadClearing::TState> TReadClearing::Take(QWidget* control)
{
    const auto it = cleared_.constFind(control);
    if (it == cleared_.cend())
        return std::nullopt;
    const TState state = *it;
    cleared_.erase(it);
    return state;
}

bool TReadClearing::GiveBack(const std::function<bool(QWidget*)>& heldByLater)
{
    // Putting a value back is no change of the user's or the device's: the signals of every value
    // control are held, also those of a radio button's group, so no rule changes another field.
    std::vector<std::unique_ptr<QSignalBlocker>> held;
    for (TformIncl* page : pages_)
        for (QWidget* w : page->Controls())
            held.push_back(std::make_unique<QSignalBlocker>(w));
    bool changed = false;
    for (TformIncl* page : pages_) {
        for (QWidget* w : page->Controls()) {
            const std::optional<QVariant> value = Owed(page, w);
            if (!value || (heldByLater && heldByLater(w)) || TformIncl::ShownValue(w) == *value)
                continue;
            TformIncl::PutBack(w, *value);
            changed = true;
        }
    }
    held.clear();
    cleared_.clear();
    shown_.clear();
    for (TformIncl* page : pages_)
        page->update();
    return changed;
}
