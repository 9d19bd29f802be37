#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <stdexcept>

class QAbstractItemView;
class QLabel;

// Raised when a second drop-down hint component is created.
class EComboBoxPatchException : public std::runtime_error {
public:
    EComboBoxPatchException()
        : std::runtime_error("Only one TComboBoxPatch can exist per application.")
    {
    }
};

// Shows the full text of the item under the mouse in any open combo-box list of the
// application, so that item texts wider than the list can be read. An application-wide event
// filter follows the mouse over the combo popups' lists and shows a tooltip-like hint 10 pixels
// right of and 13 pixels below the item's top-left corner; moving off the list hides it.
//
// At most one instance exists in the application; creating a second throws
// EComboBoxPatchException and leaves the first registered and working.
class TComboBoxPatch : public QObject {
    Q_OBJECT
public:
    explicit TComboBoxPatch(QObject* owner = nullptr);
    ~TComboBoxPatch() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    // When false, an item gets a hint only when its text is wider than the item.
    bool AlwaysShowHint = false;

    // The registered instance; nullptr when none exists.
    static TComboBoxPatch* Instance();

    // For inspection: the hint window and the row whose hint is shown (-1 when none).
    QLabel* HintWindow() const { return hint_; }
    int LastItem() const { return lastItem_; }

    // Follows the mouse at a screen position over a combo popup's list.
    void TrackListItem(QAbstractItemView* list, const QPoint& cursor);
    void ShowItemHint(const QPoint& point, const QString& text);
    void HideItemHint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QAbstractItemView* comboListOf(QObject* watched);

    QLabel* hint_;
    QPointer<QAbstractItemView> lastList_;
    int lastItem_ = -1;
    bool active_ = false;
};
