#pragma once

#include "ui/ReadClearing.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TformIncl;

// The clearings of the reads that have been clicked and have not ended yet, each its own
// (TReadClearing). A read's end gives back only what its own clearing changed: a later read's
// click never takes or replaces an earlier read's remembered values. The pages report here
// whatever sets one of their controls, and save, for a control that shows only what a clearing
// left, the value it showed before.
class TReadClearings {
public:
    // `refreshDisplays` brings the fields that only mirror other values up to date with what the
    // pages show; it runs once after a read's values were put back.
    explicit TReadClearings(std::function<void()> refreshDisplays);
    ~TReadClearings();
    TReadClearings(const TReadClearings&) = delete;
    TReadClearings& operator=(const TReadClearings&) = delete;

    // A read is clicked: remembers every page, clears `toClear`, and returns the read's clearing
    // (never 0).
    int Begin(const QList<TformIncl*>& pages, const QList<TformIncl*>& toClear);
    // The read of clearing `id` has ended (finished, refused, cut short or never run): its
    // clearing gives back what it owes. Nothing for a clearing that is not open.
    void End(int id);
    // Ends every open clearing, oldest first (no read is under way any more).
    void EndAll();

    // Something set the control (a read's value or mark, the user, a file, the defaults).
    void Set(QWidget* control);
    // The control shows only what an open read's clearing left.
    bool OnlyCleared(QWidget* control) const;
    // For a control that shows only what an open read's clearing left: what it showed before.
    QVariant BeforeClearing(QWidget* control) const;

    // The clearing states of a control in every open read, taken from it while a load from a file
    // sets the page, and given back to those still open when the load does not take its value.
    struct THeld {
        int Id = 0;
        TReadClearing::TState State;
    };
    QList<THeld> Take(QWidget* control);
    void Restore(QWidget* control, const QList<THeld>& held);

private:
    std::function<void()> refreshDisplays_;
    std::vector<std::unique_ptr<TReadClearing>> open_;  // in the order of the clicks
    int nextId_ = 1;
    void giveBack(TReadClearing& clearing);
};
