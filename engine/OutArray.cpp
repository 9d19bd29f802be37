#include "engine/OutArray.h"

#include <QDateTime>
#include <QLocale>

#include <utility>

namespace {

// Doubles the ring, laying the pending elements out from slot 0 in the order they were added.
// Called with the lock held when the next add would reach the slot before the read index.
void growRing(std::vector<std::unique_ptr<TOutElement>>& ring, int& readIndex, int& writeIndex)
{
    const int size = static_cast<int>(ring.size());
    std::vector<std::unique_ptr<TOutElement>> larger(ring.size() * 2);
    int count = 0;
    for (int i = readIndex; i != writeIndex; i = (i + 1) % size)
        larger[count++] = std::move(ring[i]);
    ring.swap(larger);
    readIndex = 0;
    writeIndex = count;
}

} // namespace

TOutArray::TOutArray() : slots_(InitialSlots) {}

TOutArray::~TOutArray() = default;

void TOutArray::Add(std::unique_ptr<TOutElement> element)
{
    if (!element)
        return; // an empty slot would read as a pending element without a kind
    bool first = false;
    {
        std::lock_guard guard(lock_);
        first = readIndex_ == writeIndex_;
        // One slot always stays free, so a full ring never looks empty; the element taken last
        // is held apart from the ring, so a write can never reach it.
        if (advance(writeIndex_) == readIndex_)
            growRing(slots_, readIndex_, writeIndex_);
        slots_[writeIndex_] = std::move(element);
        writeIndex_ = advance(writeIndex_);
    }
    if (first && onFirstPending_)
        onFirstPending_();
}

void TOutArray::AddMemo(QObject* memo, const QString& text, bool flag, bool stamp)
{
    // The stamp is formatted before the lock is taken, so other producers never wait for it.
    Add(std::make_unique<TMemoOut>(memo, stamp ? StampText() + u' ' + text : text, flag));
}

void TOutArray::AddControl(QObject* control, const QString& text)
{
    Add(std::make_unique<TControlOut>(control, text));
}

void TOutArray::AddControlBool(QObject* control, bool value)
{
    Add(std::make_unique<TControlOut>(control, value ? QStringLiteral("true") : QStringLiteral("false")));
}

void TOutArray::AddComp(QObject* component, const QString& text)
{
    Add(std::make_unique<TCompOut>(component, text));
}

void TOutArray::AddTriSlider(QObject* slider, int32_t value, const QString& text)
{
    Add(std::make_unique<TTriSliderOut>(slider, value, text));
}

void TOutArray::AddMsg(const QString& text)
{
    Add(std::make_unique<TMsgOut>(text));
}

void TOutArray::AddStatus(const QString& text, int panel)
{
    Add(std::make_unique<TStatusOut>(text, panel));
}

void TOutArray::AddGrid(QObject* grid, const QString& text, int32_t row, int32_t col)
{
    Add(std::make_unique<TOutStringGrid>(grid, row, col, text));
}

uint8_t TOutArray::PeekKind() const
{
    std::lock_guard guard(lock_);
    return readIndex_ == writeIndex_ ? 0 : slots_[readIndex_]->Kind;
}

uint8_t TOutArray::TakeNext(TOutElement*& element)
{
    std::unique_ptr<TOutElement> released; // destroyed after the lock is let go
    std::lock_guard guard(lock_);
    if (readIndex_ == writeIndex_) {
        element = nullptr;
        return 0;
    }
    released = std::move(taken_);
    taken_ = std::move(slots_[readIndex_]);
    readIndex_ = advance(readIndex_);
    element = taken_.get();
    return element->Kind;
}

int TOutArray::SlotCount() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(slots_.size());
}

int TOutArray::PendingCount() const
{
    std::lock_guard guard(lock_);
    const int size = static_cast<int>(slots_.size());
    return (writeIndex_ - readIndex_ + size) % size;
}

QString TOutArray::StampText()
{
    return StampText(QDateTime::currentDateTime());
}

QString TOutArray::StampText(const QDateTime& at)
{
    return StampText(at, QLocale::system());
}

QString TOutArray::StampText(const QDateTime& at, const QLocale& locale)
{
    // Without a locale of the user's own (the C locale) the stamp takes the program's language.
    const QLocale form = locale.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : locale;
    QString text = form.toString(at.date(), QLocale::ShortFormat);
    if (at.time() != QTime(0, 0))
        text += u' ' + form.toString(at.time(), WithoutTimeZone(form.timeFormat(QLocale::LongFormat)));
    return text;
}

QString TOutArray::WithoutTimeZone(const QString& format)
{
    // A time format names the zone with runs of 't' outside quoted text; each goes with the
    // blanks that part it from the rest.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            if (out.isEmpty())
                while (i + 1 < format.size() && format.at(i + 1).isSpace())
                    ++i;
        } else {
            out += c;
        }
    }
    return out;
}
