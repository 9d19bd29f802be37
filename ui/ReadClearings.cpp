#include "ui/ReadClearings.h"

#include <algorithm>
#include <utility>

TReadClearings::TReadClearings(std::function<void()> refreshDisplays) : refreshDisplays_(std::move(refreshDisplays)) {}

TReadClearings::~TReadClearings() = default;

int TReadClearings::Begin(const QList<TformIncl*>& pages, const QList<TformIncl*>& toClear)
{
    const int id = nextId_++;
    if (nextId_ <= 0)
        nextId_ = 1;
    // A control that an earlier read still owes a value is remembered with that value: what it
    // shows now is that read's clearing, not the user's or the device's.
    const auto owed = [this](TformIncl* page, QWidget* control) -> std::optional<QVariant> {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (std::optional<QVariant> value = (*it)->Owed(page, control))
                return value;
        return std::nullopt;
    };
    open_.push_back(std::make_unique<TReadClearing>(id, pages, toClear, owed));
    return id;
}

void TReadClearings::End(int id)
{
    const auto it = std::find_if(open_.begin(), open_.end(), [id](const auto& c) { return c->Id() == id; });
    if (it == open_.end())
        return;
    std::unique_ptr<TReadClearing> ended = std::move(*it);
    open_.erase(it);
    giveBack(*ended);
}

void TReadClearings::EndAll()
{
    while (!open_.empty())
        End(open_.front()->Id());
}

void TReadClearings::giveBack(TReadClearing& clearing)
{
    // A control that a read still open cleared too waits for that read's end (the ended read is
    // no longer among the open ones).
    const bool changed = clearing.GiveBack([this](QWidget* control) { return OnlyCleared(control); });
    if (changed && refreshDisplays_)
        refreshDisplays_();
}

void TReadClearings::Set(QWidget* control)
{
    for (const auto& c : open_)
        c->Set(control);
}

bool TReadClearings::OnlyCleared(QWidget* control) const
{
    return std::any_of(open_.cbegin(), open_.cend(), [control](const auto& c) { return c->OnlyCleared(control); });
}

QVariant TReadClearings::BeforeClearing(QWidget* control) const
{
    for (const auto& c : open_)
        if (const std::optional<QVariant> before = c->Before(control))
            return *before;
    return {};
}

QList<TReadClearings::THeld> TReadClearings::Take(QWidget* control)
{
    QList<THeld> held;
    for (const auto& c : open_)
        if (const std::optional<TReadClearing::TState> state = c->Take(control))
            held.append({c->Id(), *state});
    return held;
}

void TReadClearings::Restore(QWidget* control, const QList<THeld>& held)
{
    for (const THeld& h : held)
        for (const auto& c : open_)
            if (c->Id() == h.Id)
                c->Restore(control, h.State);
}
