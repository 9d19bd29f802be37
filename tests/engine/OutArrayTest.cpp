/*
 * Tests TOutArray, a queue of typed output elements that producers fill through the Add* calls and
 * a consumer empties with PeekKind and TakeNext, where each element carries a numeric kind (1
 * memo, 2 control, 9 message, 13 grid cell and so on). The tests cover the empty queue, the kind
 * and fields each adder queues in FIFO order, and the locale-based date-time stamp. They also
 * check that the ring of InitialSlots slots wraps and grows without losing order, and that the
 * element taken last stays readable until the next take. A two-producer, one-consumer run checks
 * this under concurrency, and TLogMemoWriter is checked to turn each byte line into a stamped memo
 * element.
 */
#include "engine/LogMemoWriter.h"
#include "engine/OutArray.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the text of a message element, or a marker text for anything else, so assertions compare
// strings and print a readable mismatch instead of dereferencing a null pointer.
QString messageText(const TOutElement* element)
{
    // dynamic_cast yields null for any element that is not a TMsgOut, which selects the marker
    // branch below.
    const auto* message = dynamic_cast<const TMsgOut*>(element);
    return message ? message->Text : QStringLiteral("<no message element>");
}

// Adds and takes `count` messages, so both indices move on by `count` slots.
void advanceIndices(TOutArray& queue, int count)
{
    // TakeNext writes the taken element into this out parameter; the helper only needs the indices
    // to move, not the elements.
    TOutElement* element = nullptr;
    for (int i = 0; i < count; ++i) {
        queue.AddMsg(QStringLiteral("skip"));
        // AddMsg always queues kind 9; an ASSERT inside a void helper returns from the helper
        // only, so the calling test keeps running after a failure here.
        ASSERT_EQ(queue.TakeNext(element), 9);
    }
}

// The stamped text must be the stamp taken just before or just after the add (a second may
// tick over in between), one blank, then the text.
void expectStamped(const QString& actual, const QString& stampBefore, const QString& stampAfter, const QString& text)
{
    // Either stamp is accepted because a second can tick between the two StampText calls around
    // the add; for example, 12:00:59 before and 12:01:00 after.
    EXPECT_TRUE(actual == stampBefore + u' ' + text || actual == stampAfter + u' ' + text)
        << "got: " << actual.toStdString() << "\nwanted: " << stampBefore.toStdString() << " " << text.toStdString();
}

TEST(OutArray, EmptyQueueHandsOutNothing)
{
    TOutArray queue;
    // A dummy element of kind 99 seeds the pointer, so the test can see TakeNext overwrite it with
    // nullptr.
    TOutElement placeholder(99);
    TOutElement* element = &placeholder;
    // PeekKind reports the next kind without removing it, and 0 means nothing is pending.
    EXPECT_EQ(queue.PeekKind(), 0);
    EXPECT_EQ(queue.TakeNext(element), 0);
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(queue.PendingCount(), 0);

    // Add with a null element leaves the queue empty, as the next PeekKind proves.
    queue.Add(nullptr); // nothing to queue
    EXPECT_EQ(queue.PeekKind(), 0);

    // Taking from an emptied queue changes nothing: the element taken last stays usable.
    queue.AddMsg(QStringLiteral("last"));
    ASSERT_EQ(queue.TakeNext(element), 9);
    // Keeps the pointer from the last successful take to check that a failed take on an empty
    // queue does not release it.
    const TOutElement* last = element;
    element = &placeholder;
    EXPECT_EQ(queue.TakeNext(element), 0);
    EXPECT_EQ(element, nullptr);
    // Reading the text after the empty take shows the element survived it.
    EXPECT_EQ(messageText(last), "last");
}

// Pairs an adder call with the kind it must queue and a checker that inspects the taken element's
// fields against the control passed in.
struct AdderCase {
    const char* name;
    std::function<void(TOutArray&, QObject*)> add;
    uint8_t kind;
    std::function<void(const TOutElement*, const QObject*)> check;
};

// All cases are queued before any is taken, so the test also proves FIFO order across different
// kinds and element types.
TEST(OutArray, EveryAdderQueuesItsKindAndFieldsInOrder)
{
    const std::vector<AdderCase> cases = {
        {"AddMemo flag set", [](TOutArray& q, QObject* o) { q.AddMemo(o, QStringLiteral("line"), true, false); }, 1,
         [](const TOutElement* e, const QObject* o) {
             const auto* m = dynamic_cast<const TMemoOut*>(e);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->Memo.data(), o);
             EXPECT_EQ(m->Text, "line");
             EXPECT_TRUE(m->Flag);
         }},
        {"AddMemo flag clear", [](TOutArray& q, QObject* o) { q.AddMemo(o, QStringLiteral("hidden"), false, false); }, 1,
         [](const TOutElement* e, const QObject*) {
             const auto* m = dynamic_cast<const TMemoOut*>(e);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->Text, "hidden");
             EXPECT_FALSE(m->Flag);
         }},
        {"AddControl", [](TOutArray& q, QObject* o) { q.AddControl(o, QStringLiteral("0042")); }, 2,
         [](const TOutElement* e, const QObject* o) {
             const auto* c = dynamic_cast<const TControlOut*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->Control.data(), o);
             EXPECT_EQ(c->Text, "0042");
         }},
        {"AddControlBool true", [](TOutArray& q, QObject* o) { q.AddControlBool(o, true); }, 2,
         [](const TOutElement* e, const QObject* o) {
             const auto* c = dynamic_cast<const TControlOut*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->Control.data(), o);
             EXPECT_EQ(c->Text, "true");
         }},
        {"AddControlBool false", [](TOutArray& q, QObject* o) { q.AddControlBool(o, false); }, 2,
         [](const TOutElement* e, const QObject*) {
             const auto* c = dynamic_cast<const TControlOut*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->Text, "false");
         }},
        {"AddComp", [](TOutArray& q, QObject* o) { q.AddComp(o, QStringLiteral("false")); }, 3,
         [](const TOutElement* e, const QObject* o) {
             const auto* c = dynamic_cast<const TCompOut*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->Component.data(), o);
             EXPECT_EQ(c->Text, "false");
         }},
        {"AddTriSlider thumb", [](TOutArray& q, QObject* o) { q.AddTriSlider(o, 2, QStringLiteral("517")); }, 6,
         [](const TOutElement* e, const QObject* o) {
             const auto* s = dynamic_cast<const TTriSliderOut*>(e);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->Slider.data(), o);
             // AddTriSlider stores its integer argument as Value and its text as Text, unchanged.
             EXPECT_EQ(s->Value, 2);
             EXPECT_EQ(s->Text, "517");
         }},
        {"AddTriSlider position", [](TOutArray& q, QObject* o) { q.AddTriSlider(o, 733, QStringLiteral("position")); }, 6,
         [](const TOutElement* e, const QObject*) {
             const auto* s = dynamic_cast<const TTriSliderOut*>(e);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->Value, 733);
             EXPECT_EQ(s->Text, "position");
         }},
        {"AddMsg", [](TOutArray& q, QObject*) { q.AddMsg(QStringLiteral("Нет ответа")); }, 9,
         [](const TOutElement* e, const QObject*) { EXPECT_EQ(messageText(e), QStringLiteral("Нет ответа")); }},
        {"AddStatus", [](TOutArray& q, QObject*) { q.AddStatus(QStringLiteral("Подключено"), 1); }, 10,
         [](const TOutElement* e, const QObject*) {
             const auto* s = dynamic_cast<const TStatusOut*>(e);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->Text, QStringLiteral("Подключено"));
             EXPECT_EQ(s->Panel, 1);
         }},
        {"AddGrid text before row and column", [](TOutArray& q, QObject* o) { q.AddGrid(o, QStringLiteral("x"), 3, 5); }, 13,
         [](const TOutElement* e, const QObject* o) {
             const auto* g = dynamic_cast<const TOutStringGrid*>(e);
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->Grid.data(), o);
             // AddGrid takes the text before the row and column, and the element stores 3 as Row
             // and 5 as Col.
             EXPECT_EQ(g->Row, 3);
             EXPECT_EQ(g->Col, 5);
             EXPECT_EQ(g->Text, "x");
         }},
        {"Add colour element", [](TOutArray& q, QObject* o) { q.Add(std::make_unique<TControlOut>(o, QStringLiteral("clRed"), 11)); }, 11,
         [](const TOutElement* e, const QObject* o) {
             // The same element type as AddControl but built with kind 11, so the kind travels
             // with the element, not with its C++ type.
             const auto* c = dynamic_cast<const TControlOut*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->Control.data(), o);
             EXPECT_EQ(c->Text, "clRed");
         }},
        {"Add full list row", [](TOutArray& q, QObject* o) {
             // Add takes ownership of a ready-built element; this TFullListOut is expected to come
             // out with kind 7.
             q.Add(std::make_unique<TFullListOut>(o, QStringLiteral("1"), QStringList{QStringLiteral("a"), QStringLiteral("b")}));
         }, 7,
         [](const TOutElement* e, const QObject*) {
             const auto* l = dynamic_cast<const TFullListOut*>(e);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->Caption, "1");
             EXPECT_EQ(l->SubItems, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
         }},
    };

    TOutArray queue;
    QObject control;
    for (const auto& c : cases)
        c.add(queue, &control);
    // Every case adds exactly one element, so the pending count equals the number of cases.
    EXPECT_EQ(queue.PendingCount(), static_cast<int>(cases.size()));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Peeking first checks that PeekKind agrees with what TakeNext returns next.
        EXPECT_EQ(queue.PeekKind(), c.kind);
        TOutElement* element = nullptr;
        ASSERT_EQ(queue.TakeNext(element), c.kind);
        ASSERT_NE(element, nullptr);
        // The returned kind and the element's own Kind field must agree.
        EXPECT_EQ(element->Kind, c.kind);
        c.check(element, &control);
    }
    // After one take per case, nothing remains.
    EXPECT_EQ(queue.PeekKind(), 0);
}

TEST(OutArray, StampedMemoLeadsWithDateAndTimeUnstampedIsTextAlone)
{
    TOutArray queue;
    // StampText with no arguments stamps the current moment; stamps are taken just before and
    // after the add to bracket it.
    const QString before = TOutArray::StampText();
    queue.AddMemo(nullptr, QStringLiteral("RX: OK"), true, true);
    const QString after = TOutArray::StampText();
    // The fourth argument false queues the same text without a stamp.
    queue.AddMemo(nullptr, QStringLiteral("RX: OK"), true, false);

    TOutElement* element = nullptr;
    ASSERT_EQ(queue.TakeNext(element), 1);
    // Kind 1 was asserted, so the element is a TMemoOut and the static_cast matches its type.
    expectStamped(static_cast<TMemoOut*>(element)->Text, before, after, QStringLiteral("RX: OK"));
    ASSERT_EQ(queue.TakeNext(element), 1);
    EXPECT_EQ(static_cast<TMemoOut*>(element)->Text, "RX: OK");
}

// StampText is given a fixed date, a time and a locale here, so the expected texts do not depend
// on the clock or the machine's locale.
TEST(OutArray, StampIsTheLocalesShortDateAndLongTimeWithoutZone)
{
    // The user's locale decides the form; the C locale, which has none of its own, takes the
    // Russian one. No stamp names the time zone, and a moment of exactly midnight has no time.
    struct Case {
        const char* locale;
        QTime time;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"C", QTime(9, 7, 3), "05.03.2024 09:07:03"},
        {"ru_RU", QTime(9, 7, 3), "05.03.2024 09:07:03"},
        {"ru_RU", QTime(23, 59, 59), "05.03.2024 23:59:59"},
        {"en_US", QTime(9, 7, 3), "3/5/24 9:07:03 AM"},
        {"en_GB", QTime(13, 5, 9), "05/03/2024 13:05:09"},
        {"C", QTime(0, 0), "05.03.2024"},
        {"en_US", QTime(0, 0), "3/5/24"},
        {"ru_RU", QTime(0, 0, 0, 1), "05.03.2024 00:00:00"},
    };
    const QDate date(2024, 3, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.time.toString("HH:mm:ss.zzz").toStdString());
        // For example, en_US at 09:07:03 gives the short date "3/5/24", one blank, then the long
        // time "9:07:03 AM" with its zone field removed.
        EXPECT_EQ(TOutArray::StampText(QDateTime(date, c.time), QLocale(QString::fromLatin1(c.locale))),
                  QString::fromUtf8(c.expected));
    }
    // Zone fields wherever the format puts them go with the blanks that part them.
    EXPECT_EQ(TOutArray::WithoutTimeZone(QStringLiteral("t HH:mm:ss")), QStringLiteral("HH:mm:ss"));
    // The zone field is dropped both at the start ("t ") and at the end (" tttt"), and the quoted
    // literal in the middle is kept.
    EXPECT_EQ(TOutArray::WithoutTimeZone(QStringLiteral("HH:mm 'at' ss tttt")), QStringLiteral("HH:mm 'at' ss"));
}

TEST(OutArray, FullRingWrapsInOrderAndKeepsLastTakenUntilNextTake)
{
    // With 1023 pending the ring of 1024 is full. Each step takes one element and adds one,
    // so every add writes right behind the element the consumer still holds; three thousand
    // steps cross the wrap (slot 1024 to slot 1) twice.
    constexpr int Full = TOutArray::InitialSlots - 1;
    // 3000 takes over a ring of 1024 slots pass the wrap point twice.
    constexpr int Steps = 3000;
    TOutArray queue;
    int nextAdd = 0;
    // Fills the ring to 1023 pending, one short of its slot count, which the test treats as full.
    for (; nextAdd < Full; ++nextAdd)
        queue.AddMsg(QString::number(nextAdd));

    for (int expected = 0; expected < Steps; ++expected) {
        TOutElement* element = nullptr;
        // Takes happen in the order of the adds, so the k-th take must hold the number k.
        ASSERT_EQ(queue.TakeNext(element), 9);
        ASSERT_EQ(messageText(element), QString::number(expected));
        queue.AddMsg(QString::number(nextAdd++));
        // One take plus one add keeps the pending count at 1023 on every step.
        ASSERT_EQ(queue.PendingCount(), Full);
        // Checks again after the add, because the add writes into the slot right behind the
        // element still held.
        ASSERT_EQ(messageText(element), QString::number(expected)) << "overwritten by the add behind it";
    }
    // Because the count never exceeded 1023, the ring must not have grown.
    EXPECT_EQ(queue.SlotCount(), TOutArray::InitialSlots) << "grew although at most 1023 were pending";
}

// The parameter is how many slots both indices are advanced before the test, which moves where the
// pending run starts in the ring.
class OutArrayGrowth : public ::testing::TestWithParam<int> {};

TEST_P(OutArrayGrowth, FullRingGrowsWithoutOverwritingPendingOrLastTaken)
{
    constexpr int Total = 5000;
    TOutArray queue;
    // With 0, 1, 500, 1022 or 1023 the pending run starts at different slots, so the run is split
    // at a different point when the ring grows.
    advanceIndices(queue, GetParam()); // where the pending run starts in the ring

    int added = 0;
    for (; added < TOutArray::InitialSlots - 1; ++added)
        queue.AddMsg(QString::number(added));
    TOutElement* lastTaken = nullptr;
    // Takes element "0" so there is a held element that the growth must not overwrite or free.
    ASSERT_EQ(queue.TakeNext(lastTaken), 9);
    ASSERT_EQ(messageText(lastTaken), "0");
    // After one take and one more add, 1023 elements are pending and the slot count is still the
    // initial one.
    queue.AddMsg(QString::number(added++)); // 1023 pending: the ring is full now
    EXPECT_EQ(queue.SlotCount(), TOutArray::InitialSlots);

    // Adding up to 5000 forces the ring to grow, possibly more than once.
    for (; added < Total; ++added)
        queue.AddMsg(QString::number(added));
    EXPECT_GT(queue.SlotCount(), TOutArray::InitialSlots);
    // 5000 added minus the one taken leaves 4999 pending.
    EXPECT_EQ(queue.PendingCount(), Total - 1);
    // The element taken before the growth must still read "0".
    EXPECT_EQ(messageText(lastTaken), "0");

    // Order must survive the growth: takes yield 1 through 4999 in sequence.
    for (int expected = 1; expected < Total; ++expected) {
        TOutElement* element = nullptr;
        ASSERT_EQ(queue.TakeNext(element), 9);
        ASSERT_EQ(messageText(element), QString::number(expected));
    }
    EXPECT_EQ(queue.PeekKind(), 0);
}

// 1022 and 1023 put the run start at the ring's last two slots, so it wraps almost at once.
INSTANTIATE_TEST_SUITE_P(StartSlots, OutArrayGrowth, ::testing::Values(0, 1, 500, 1022, 1023));

TEST(OutArray, TwoProducersAndOneConsumerLoseAndTearNothing)
{
    constexpr int PerProducer = 20000;
    constexpr int BacklogBeforeConsumer = 3000;
    // A deadline keeps the test from hanging if elements are lost; the consumer records a failure
    // text instead of blocking forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    TOutArray queue;
    // Both producers spin on this flag, so they start adding at about the same moment.
    std::atomic<bool> go{false};
    auto produce = [&](int producer) {
        while (!go.load())
            std::this_thread::yield();
        for (int seq = 0; seq < PerProducer; ++seq) {
            // The grid element carries the producer and sequence twice, in its numbers and in
            // its text, so a torn element shows up as a mismatch.
            queue.AddGrid(nullptr, QStringLiteral("%1:%2").arg(producer).arg(seq), producer, seq);
            // Yielding every 256 adds lets the other producer and the consumer interleave more
            // often.
            if (seq % 256 == 0)
                std::this_thread::yield();
        }
    };

    // One count per producer; a cell's Row is the producer number, used as the index here.
    std::array<int, 2> received{0, 0};
    int backlogSeen = 0;
    std::string failure;
    // The consumer runs in its own thread and reports problems through failure, which is read only
    // after join.
    std::thread consumer([&] {
        // Start late, so the backlog outgrows the initial ring while the producers keep adding.
        while ((backlogSeen = queue.PendingCount()) <= BacklogBeforeConsumer) {
            // If the producers stall before the backlog passes 3000, the consumer gives up with
            // this message.
            if (std::chrono::steady_clock::now() > deadline) {
                failure = "backlog never built up";
                return;
            }
            std::this_thread::yield();
        }
        // Runs until every element of both producers has arrived.
        while (received[0] < PerProducer || received[1] < PerProducer) {
            if (std::chrono::steady_clock::now() > deadline) {
                failure = "elements missing at the deadline";
                return;
            }
            TOutElement* element = nullptr;
            const uint8_t kind = queue.TakeNext(element);
            // Kind 0 only means the queue is empty right now, while producers may still be adding,
            // so the consumer yields and tries again.
            if (kind == 0) {
                std::this_thread::yield();
                continue;
            }
            queue.PeekKind(); // producers may add and grow the ring while the element is in use
            const auto* cell = dynamic_cast<const TOutStringGrid*>(element);
            // Row is checked to be 0 or 1 before it indexes received, so a torn element cannot
            // index past the array.
            if (kind != 13 || cell == nullptr || cell->Row < 0 || cell->Row > 1) {
                failure = "foreign or torn element";
                return;
            }
            const int producer = cell->Row;
            // Order is checked per producer only: each producer's Col must equal the number
            // already received from it, and the text must repeat both numbers.
            if (cell->Col != received[producer]
                || cell->Text != QStringLiteral("%1:%2").arg(producer).arg(received[producer])) {
                failure = "producer " + std::to_string(producer) + " expected " + std::to_string(received[producer])
                    + ", got " + cell->Text.toStdString();
                return;
            }
            ++received[producer];
        }
    });
    // The producers start after the consumer thread exists but wait on go, so all three threads
    // run together.
    std::thread first(produce, 0);
    std::thread second(produce, 1);
    go = true;
    first.join();
    second.join();
    consumer.join();

    EXPECT_EQ(failure, "");
    EXPECT_EQ(received[0], PerProducer);
    EXPECT_EQ(received[1], PerProducer);
    // The consumer saw more than 1023 pending, so the ring was full and had to grow while the
    // others ran.
    EXPECT_GT(backlogSeen, TOutArray::InitialSlots - 1);
    EXPECT_GT(queue.SlotCount(), TOutArray::InitialSlots);
    EXPECT_EQ(queue.PeekKind(), 0);
}

// Each Write call on TLogMemoWriter must queue one kind-1 memo element aimed at the writer's memo,
// with the Flag set and a stamp in front of the decoded line.
TEST(LogMemoWriter, QueuesEveryLineAsStampedMemoForItsMemo)
{
    struct Case {
        const char* name;
        std::string line;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"plain traffic", "TX: #0001VER", QStringLiteral("TX: #0001VER")},
        // The bytes are Windows-1251, as the devices send text and the saved log holds it.
        {"Windows-1251 text", "\xCD\xE5\xF2 \xEE\xF2\xE2\xE5\xF2\xE0", QStringLiteral("Нет ответа")},
        {"embedded NUL kept", std::string("A\0B", 3), QStringLiteral("A") + QChar(0) + QChar(u'B')},
        {"line noise kept byte for byte", "\x98\xff\xfe" "OK", QChar(0x98) + QStringLiteral("яюOK")},
        {"empty line", "", QString()},
    };

    TOutArray queue;
    QObject memo;
    // The writer is bound to one memo object and one queue, and every line it receives goes to
    // that pair.
    TLogMemoWriter writer(&memo, &queue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = TOutArray::StampText();
        // Write takes raw bytes in a std::string; embedded NULs and any byte value must reach the
        // text, as the cases show.
        writer.Write(c.line);
        const QString after = TOutArray::StampText();

        TOutElement* element = nullptr;
        ASSERT_EQ(queue.TakeNext(element), 1);
        const auto* line = dynamic_cast<const TMemoOut*>(element);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Memo.data(), &memo);
        // Logged lines are always queued with the Flag set.
        EXPECT_TRUE(line->Flag);
        expectStamped(line->Text, before, after, c.expected);
    }
    EXPECT_EQ(queue.PeekKind(), 0);
}

} // namespace
