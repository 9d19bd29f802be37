#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDateTime;
class QLocale;

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Every screen change the engine wants made travels as a typed element through the output
// queue, from the thread that produces it to the user-interface thread, which takes the
// elements in order and applies each to its control.

// Text that asks the consumer to repaint a label, string grid or progress bar. It can never
// be a value: no control shows a leading control character.
inline const QString RepaintText = QStringLiteral("\x01" "Repaint");

// Text that says a read has ended, followed by the number of the read's clearing (the target is
// no control): each control that shows a value the read could not get, or still shows what the
// read's clearing left, shows again what it showed before the clearing.
inline const QString RestoreClearedText = QStringLiteral("\x01" "RestoreCleared");

class TOutElement {
public:
    explicit TOutElement(uint8_t kind) : Kind(kind) {}
    virtual ~TOutElement() = default;
    uint8_t Kind;
};

// Kind 1: a memo line.
class TMemoOut : public TOutElement {
public:
    TMemoOut(QObject* memo, const QString& text, bool flag) : TOutElement(1), Memo(memo), Text(text), Flag(flag) {}
    QPointer<QObject> Memo;
    QString Text;
    bool Flag;
};

// Kind 2 (value or state of a control; some texts are commands) and kind 11 (a colour name).
class TControlOut : public TOutElement {
public:
    TControlOut(QObject* control, const QString& text, uint8_t kind = 2) : TOutElement(kind), Control(control), Text(text) {}
    QPointer<QObject> Control;
    QString Text;
};

// Kind 3: enabled state of a timer, tree view or menu item.
class TCompOut : public TOutElement {
public:
    TCompOut(QObject* component, const QString& text) : TOutElement(3), Component(component), Text(text) {}
    QPointer<QObject> Component;
    QString Text;
};

// Kind 4: update a list row, or add one when the list is shorter.
class TListOut : public TOutElement {
public:
    TListOut(QObject* list, const QString& row, const QString& text, int32_t stateImage)
        : TOutElement(4), List(list), Row(row), Text(text), StateImage(stateImage) {}
    QPointer<QObject> List;
    QString Row;
    QString Text;
    int32_t StateImage;
};

// Kind 5: state image of a list item.
class TChangeItemIndOut : public TOutElement {
public:
    TChangeItemIndOut(QObject* item, int32_t stateImage) : TOutElement(5), Item(item), StateImage(stateImage) {}
    QPointer<QObject> Item;
    int32_t StateImage;
};

// Kind 6: a slider thumb value, or with the text "position" the live level.
class TTriSliderOut : public TOutElement {
public:
    TTriSliderOut(QObject* slider, int32_t value, const QString& text) : TOutElement(6), Slider(slider), Value(value), Text(text) {}
    QPointer<QObject> Slider;
    int32_t Value;
    QString Text;
};

// Kind 7: add a list row with its sub-items.
class TFullListOut : public TOutElement {
public:
    TFullListOut(QObject* list, const QString& caption, const QStringList& subItems)
        : TOutElement(7), List(list), Caption(caption), SubItems(subItems) {}
    QPointer<QObject> List;
    QString Caption;
    QStringList SubItems;
};

// Kind 8: empty a list control.
class TClearListOut : public TOutElement {
public:
    explicit TClearListOut(QObject* list) : TOutElement(8), List(list) {}
    QPointer<QObject> List;
};

// Kind 9: a message box.
class TMsgOut : public TOutElement {
public:
    explicit TMsgOut(const QString& text) : TOutElement(9), Text(text) {}
    QString Text;
};

// Kind 10: a status-bar panel's text.
class TStatusOut : public TOutElement {
public:
    TStatusOut(const QString& text, int panel) : TOutElement(10), Text(text), Panel(panel) {}
    QString Text;
    int Panel;
};

// Kind 13: a string-grid cell.
class TOutStringGrid : public TOutElement {
public:
    TOutStringGrid(QObject* grid, int32_t row, int32_t col, const QString& text)
        : TOutElement(13), Grid(grid), Row(row), Col(col), Text(text) {}
    QPointer<QObject> Grid;
    int32_t Row;
    int32_t Col;
    QString Text;
};

// The ring. Adding, peeking and taking run under one lock; the element taken last stays
// valid until the next TakeNext. A full ring grows instead of blocking the producer, so a
// producer never waits for the screen and never overwrites a pending or the last-taken element.
class TOutArray {
public:
    static constexpr int InitialSlots = 1024;

    TOutArray();
    ~TOutArray();
    TOutArray(const TOutArray&) = delete;
    TOutArray& operator=(const TOutArray&) = delete;

    void AddMemo(QObject* memo, const QString& text, bool flag, bool stamp);
    void AddControl(QObject* control, const QString& text);
    void AddControlBool(QObject* control, bool value);
    void AddComp(QObject* component, const QString& text);
    void AddTriSlider(QObject* slider, int32_t value, const QString& text);
    void AddMsg(const QString& text);
    void AddStatus(const QString& text, int panel);
    void AddGrid(QObject* grid, const QString& text, int32_t row, int32_t col);
    // Adds an element of any kind (the list and colour kinds have no adder of their own).
    void Add(std::unique_ptr<TOutElement> element);

    // Called, on the adding thread and outside the lock, after an element was added to a queue
    // that held none pending: the consumer, which may have stopped looking, has work again.
    // Set before any producer runs.
    void SetOnFirstPending(std::function<void()> callback) { onFirstPending_ = std::move(callback); }

    // Kind of the next element, 0 when empty.
    uint8_t PeekKind() const;
    // Takes the next element: returns its kind (0 and nullptr when empty). The element the
    // previous call handed out is released now.
    uint8_t TakeNext(TOutElement*& element);

    int SlotCount() const;
    int PendingCount() const;

    // The local date and time as stamped memo lines show it.
    static QString StampText();
    // The same for a given moment in the user's locale.
    static QString StampText(const QDateTime& at);
    // The same in a given locale: its short date, a blank and its long time without the time
    // zone; the time is left out when the moment is exactly midnight. The C locale, which gives
    // no form of the user's own, writes the Russian form.
    static QString StampText(const QDateTime& at, const QLocale& locale);
    // A time format without its time-zone fields.
    static QString WithoutTimeZone(const QString& format);

private:
    int advance(int index) const { return (index + 1) % static_cast<int>(slots_.size()); }

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<TOutElement>> slots_;
    int readIndex_ = 0;
    int writeIndex_ = 0;
    std::unique_ptr<TOutElement> taken_;
    std::function<void()> onFirstPending_;
};
