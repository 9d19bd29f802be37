#include "engine/Conversions.h"
#include "engine/ExeDir.h"
#include "engine/WaitPumping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Sets the default locale for one test and puts the previous one back.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale saved_;
};

const QLocale CommaLocale(QLocale::Russian, QLocale::Russia);
const QLocale DotLocale(QLocale::English, QLocale::UnitedStates);

// Creates an application object for the test unless one exists already.
class AppGuard {
public:
    AppGuard()
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[12] = "test_engine";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

struct AdcCase {
    int32_t code;
    const char* comma; // text in a locale with a decimal comma
    const char* dot;   // text in a locale with a decimal point
};

TEST(AdcToText, ResistanceTextInTheLocalesSeparator)
{
    const std::vector<AdcCase> cases = {
        {0, "обрыв", "обрыв"},
        {1023, "0,47", "0,47"},
        {4000, "0,47", "0,47"},
        {1, "1983,01", "1983.01"},   // no group separator above a thousand
        {30, "65,36", "65.36"},
        {100, "19,07", "19.07"},
        {300, "5,85", "5.85"},
        {500, "3,2", "3.2"},         // trailing zero dropped
        {1000, "1,22", "1.22"},
        {1022, "1,17", "1.17"},
    };
    for (const auto& [locale, comma] : {std::pair{CommaLocale, true}, std::pair{DotLocale, false}}) {
        LocaleGuard guard(locale);
        for (const AdcCase& c : cases)
            EXPECT_EQ(AdcToText(c.code), QString::fromUtf8(comma ? c.comma : c.dot)) << "code " << c.code;
    }
}

TEST(AdcToText, TextIsTheNearestHundredthOfTheResistance)
{
    LocaleGuard guard(DotLocale);
    for (int32_t code = 1; code < 1023; ++code) {
        const double resistance = 1983.7792 / code - 0.7668;
        bool ok = false;
        const double shown = AdcToText(code).toDouble(&ok);
        ASSERT_TRUE(ok) << "code " << code;
        ASSERT_LE(std::abs(shown - resistance), 0.005 + 1e-9) << "code " << code;
    }
}

struct TextCase {
    const char* text;
    int32_t code;
};

TEST(TextToAdc, CodeFromResistanceText)
{
    // Texts that read the same whatever the locale.
    const std::vector<TextCase> common = {
        {"", 2587}, {"0", 2587}, {"1", 1123}, {"10", 184}, {"100", 20},
        {"0,47", 1023},
        {"обрыв", 0}, {"шлейф: обрыв!", 0},
        {"abc", 0}, {"-0.7668", 0}, {"-0,7668", 0},
        {"1e9", 0},
        // Either decimal separator, whichever locale wrote the text or runs the program.
        {"5,85", 300}, {"5.85", 300}, {"65,36", 30}, {"65.36", 30}, {" 1,17 ", 1024}, {"1.17", 1024},
        {"3,5", 465}, {"3.5", 465}, {"1,000", 1123},
        // No number: a group separator, two separators, letters.
        {"1 000", 0}, {"1.000,5", 0}, {"3,5кОм", 0},
    };
    for (const QLocale& locale : {CommaLocale, DotLocale}) {
        LocaleGuard guard(locale);
        for (const TextCase& c : common)
            EXPECT_EQ(TextToAdc(QString::fromUtf8(c.text)), c.code)
                << '"' << c.text << "\" in " << locale.name().toStdString();
    }
}

TEST(TextToAdc, RoundTripThroughTheText)
{
    // Two decimals are exact enough for the codes up to 458; towards a short circuit the
    // hundredths get coarse and the code comes back a few steps off.
    struct Case { int32_t code; int32_t back; };
    const std::vector<Case> offCodes = {{459, 458}, {479, 480}, {950, 951}, {1001, 1004}, {1022, 1024}};
    for (const QLocale& locale : {CommaLocale, DotLocale}) {
        LocaleGuard guard(locale);
        for (int32_t code = 0; code <= 458; ++code)
            ASSERT_EQ(TextToAdc(AdcToText(code)), code) << locale.name().toStdString();
        for (const Case& c : offCodes)
            EXPECT_EQ(TextToAdc(AdcToText(c.code)), c.back) << c.code << " in " << locale.name().toStdString();
        EXPECT_EQ(TextToAdc(AdcToText(1023)), 1023);
    }
}

// What a threshold text is written to the panel as: always a code of the 10-bit ADC. A
// resistance below the scale has none ("0", "1", the empty text would give 2587 and 1123); the
// text the page shows for the code below the scale's end stands for the end.
TEST(ThresholdCode, AlwaysACodeOfTheScale)
{
    struct Case {
        const char* text;
        int32_t code;  // -1: no code
    };
    const std::vector<Case> cases = {
        {"0,47", 1023}, {"обрыв", 0}, {"5,85", 300}, {"10", 184}, {"100", 20}, {"1e9", 0},
        {"1,17", 1023}, {"1.17", 1023},
        {"0", -1}, {"", -1}, {"1", -1}, {"0,5", -1}, {"1e-9", -1}, {"1,16", -1},
        {"abc", -1}, {"-1", -1}, {"inf", -1},
    };
    for (const QLocale& locale : {CommaLocale, DotLocale}) {
        LocaleGuard guard(locale);
        for (const Case& c : cases) {
            QString why;
            const std::optional<int32_t> code = ThresholdCode(QString::fromUtf8(c.text), why);
            EXPECT_EQ(code.value_or(-1), c.code) << '"' << c.text << "\" in " << locale.name().toStdString();
            EXPECT_EQ(why.isEmpty(), c.code >= 0) << c.text;
        }
        // Every code's text is written as a code of the scale, at most a few steps off.
        for (int32_t code = 0; code <= 1023; ++code) {
            QString why;
            const std::optional<int32_t> back = ThresholdCode(AdcToText(code), why);
            ASSERT_TRUE(back.has_value()) << code;
            ASSERT_TRUE(*back >= 0 && *back <= 1023 && std::abs(*back - code) <= 3) << code << " gives " << *back;
        }
    }
}

TEST(DurationText, StartsAtTheFirstNonZeroUnit)
{
    struct Case { uint32_t seconds; const char* text; };
    const std::vector<Case> cases = {
        {0, "0 сек "},
        {59, "59 сек "},
        {60, "1 мин 0 сек "},
        {3599, "59 мин 59 сек "},
        {3600, "1 ч 0 мин 0 сек "},
        {3661, "1 ч 1 мин 1 сек "},
        {86399, "23 ч 59 мин 59 сек "},
        {86400, "1 сут 0 ч 0 мин 0 сек "},
        {90061, "1 сут 1 ч 1 мин 1 сек "},
        {4294967295u, "49710 сут 6 ч 28 мин 15 сек "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

bool isProgramFolder(const QString& dir)
{
    return dir.endsWith(u'/') && QFileInfo(dir).isAbsolute() && QFileInfo(dir).isDir()
        && QFileInfo(dir + QStringLiteral("test_engine")).isExecutable();
}

TEST(ExeDir, FolderOfTheRunningProgram)
{
    // Without an application object (when no earlier test left one) and with one.
    QString withoutApp;
    if (!QCoreApplication::instance()) {
        withoutApp = ExeDir();
        EXPECT_TRUE(isProgramFolder(withoutApp)) << withoutApp.toStdString();
    }
    AppGuard app;
    EXPECT_TRUE(isProgramFolder(ExeDir())) << ExeDir().toStdString();
    if (!withoutApp.isEmpty()) {
        EXPECT_EQ(ExeDir(), withoutApp);
    }
}

struct WaitCase {
    uint32_t ms;
    int32_t stepMs;
    int minSteps;
    int maxSteps;
};

TEST(WaitPumping, StepsTheBarAndKeepsEventsFlowing)
{
    AppGuard app;
    const std::vector<WaitCase> cases = {
        {60, 100, 0, 0},  // a step longer than the wait never advances the bar
        {60, 60, 0, 1},
        {300, 20, 2, 15},  // long enough that a busy machine still gives two steps
        {0, 0, 0, 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms, step " << c.stepMs);
        bool timerFired = false;
        QTimer::singleShot(0, [&timerFired] { timerFired = true; });
        int steps = 0;
        QElapsedTimer clock;
        clock.start();
        WaitPumping(c.ms, [&steps] { ++steps; }, c.stepMs);
        EXPECT_GT(clock.elapsed(), static_cast<qint64>(c.ms));
        EXPECT_LT(clock.elapsed(), static_cast<qint64>(c.ms) + 1000);
        EXPECT_TRUE(timerFired) << "events were not processed while waiting";
        EXPECT_GE(steps, c.minSteps);
        EXPECT_LE(steps, c.maxSteps);
    }
}

TEST(WaitPumping, SleepsOnAThreadWithoutEventLoop)
{
    int steps = 0;
    qint64 elapsed = 0;
    std::thread worker([&] {
        QElapsedTimer clock;
        clock.start();
        // Long enough that a busy machine still gives a step.
        WaitPumping(200, [&steps] { ++steps; }, 20);
        elapsed = clock.elapsed();
    });
    worker.join();
    EXPECT_GT(elapsed, 200);
    EXPECT_LT(elapsed, 1200);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 10);
}

} // namespace
