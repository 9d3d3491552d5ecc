/*
 * Checks the date helpers. These are day numbers counted from 30.12.1899 and their inverse, date
 * validation, ISO weekdays, the two-digit year window, and parsing of date and time texts. Also
 * covered are how the date picker shows a device text, and the short, export, time-stamp and
 * zeroing texts. Days are plain ints, so EmptyDate and the picker bounds are compared as day
 * numbers. 1960-01-01 is both the empty date and the picker's first day. Each test that depends on
 * the present passes today in as a day number.
 */
#include "record/Dates.h"

#include <gtest/gtest.h>

using namespace odoline;

namespace {

// Shorthand that takes year, month and day in that order.
int Day(int y, int m, int d) { return DayNumber({y, m, d}); }

}  // namespace

TEST(DayNumbers, CountFromThe30thOfDecember1899)
{
    struct Case {
        TCivilDate date;
        int day;
    };
    // Day 0 is 30.12.1899, so 1.1.1900 is day 2. The rows reach from year 1, a negative day
    // number, up to 31.12.9999, plus the day before day 0. Each row is checked in both directions.
    const Case cases[] = {
        {{1899, 12, 30}, 0},       {{1899, 12, 31}, 1},    {{1900, 1, 1}, 2},     {{1960, 1, 1}, 21916},
        {{2059, 12, 31}, 58440},   {{2000, 2, 29}, 36585}, {{2015, 3, 1}, 42064}, {{1, 1, 1}, -693593},
        {{9999, 12, 31}, 2958465}, {{1899, 12, 29}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayNumber(c.date), c.day) << c.date.day << "." << c.date.month << "." << c.date.year;
        EXPECT_EQ(DateFromDayNumber(c.day), c.date) << c.day;
    }
    EXPECT_EQ(EmptyDate, Day(1960, 1, 1));
    EXPECT_EQ(PickerMinDate, Day(1960, 1, 1));
    EXPECT_EQ(PickerMaxDate, Day(2059, 12, 31));
}

TEST(DayNumbers, RoundTripOverTheWholePickerRange)
{
    // Runs one day past each end of the picker range, from 31.12.1959 to 1.1.2060. DayNumber and
    // DateFromDayNumber must undo each other there as well, not just inside the range.
    for (int d = PickerMinDate - 1; d <= PickerMaxDate + 1; ++d) {
        const TCivilDate c = DateFromDayNumber(d);
        ASSERT_TRUE(IsValidDate(c.year, c.month, c.day)) << d;
        ASSERT_EQ(DayNumber(c), d);
    }
}

TEST(DayNumbers, Validation)
{
    struct Case {
        int y, m, d;
        bool valid;
    };
    // The rows cover month lengths, the 100- and 400-year leap rules (2000 is a leap year, 2100 is
    // not) and the year range 1..9999. TryDayNumber must give a value exactly when IsValidDate
    // says yes.
    const Case cases[] = {
        {2015, 2, 31, false}, {2015, 2, 28, true},  {2016, 2, 29, true},  {2015, 2, 29, false},
        {2000, 2, 29, true},  {2100, 2, 29, false}, {2015, 4, 31, false}, {2015, 12, 31, true},
        {2015, 13, 1, false}, {2015, 0, 1, false},  {2015, 1, 0, false},  {0, 1, 1, false},
        {10000, 1, 1, false}, {1, 1, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidDate(c.y, c.m, c.d), c.valid) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(TryDayNumber(c.y, c.m, c.d).has_value(), c.valid);
    }
}

TEST(DayNumbers, IsoWeekday)
{
    // ISO numbering: 1 is Monday and 7 is Sunday.
    EXPECT_EQ(IsoWeekday(Day(2025, 12, 8)), 1);   // Monday
    EXPECT_EQ(IsoWeekday(Day(2025, 12, 14)), 7);  // Sunday
    EXPECT_EQ(IsoWeekday(0), 6);                  // 30.12.1899, a Saturday
    EXPECT_EQ(IsoWeekday(Day(1960, 1, 1)), 5);    // Friday
    // Negative day numbers continue the same cycle, so the day before a Saturday is a Friday.
    EXPECT_EQ(IsoWeekday(-1), 5);
}

TEST(DateTexts, TwoDigitYearWindowReachesFiftyYearsBack)
{
    struct Case {
        int yy, current, year;
    };
    // The window runs from fifty years before the current year to 49 years after it. In 2025, 74
    // means 2074 and 75 means 1975. In 2026 the cut moves up by one, so 75 becomes 2075.
    const Case cases[] = {
        {0, 2025, 2000},  {15, 2025, 2015}, {74, 2025, 2074}, {75, 2025, 1975}, {99, 2025, 1999},
        {75, 2026, 2075}, {76, 2026, 1976}, {99, 2050, 2099}, {0, 2050, 2000},  {49, 2099, 2049},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.yy, c.current), c.year) << c.yy << " in " << c.current;
}

TEST(DateTexts, SystemConversion)
{
    const int today2015 = Day(2015, 3, 5);
    const int today2025 = Day(2025, 12, 8);
    struct Case {
        const char* text;
        int today;
        std::optional<int> day;
    };
    // Accepted texts are day.month with an optional two- or four-digit year. Blanks around the
    // text and missing leading zeros are allowed, and a missing year means today's year. The
    // window follows today, so 74 is 2074 in 2025 but 1974 in 2015. Any other separator, trailing
    // character, trailing dot, impossible day or six-digit year gives nullopt.
    const Case cases[] = {
        {"01.03.15", today2015, Day(2015, 3, 1)},
        {"03.03.15", today2015, Day(2015, 3, 3)},
        {" 1.3.15 ", today2015, Day(2015, 3, 1)},
        {"1.1.10", today2015, Day(2010, 1, 1)},
        {"01.03.2015", today2015, Day(2015, 3, 1)},
        {"01.03", today2015, Day(2015, 3, 1)},     // no year: this year
        {"01.03.74", today2025, Day(2074, 3, 1)},  // window 1975..2074
        {"01.03.75", today2025, Day(1975, 3, 1)},
        {"01.03.74", today2015, Day(1974, 3, 1)},  // window 1965..2064
        {"29.02.16", today2015, Day(2016, 2, 29)},
        {"31.02.15", today2015, std::nullopt},
        {"29.02.15", today2015, std::nullopt},
        {"00.00.00", today2015, std::nullopt},
        {"01.13.15", today2015, std::nullopt},
        {"01-03-15", today2015, std::nullopt},
        {"01.03.15x", today2015, std::nullopt},
        {"01.03.15.", today2015, std::nullopt},
        {"01.03.", today2015, std::nullopt},
        {"--.--.----", today2015, std::nullopt},
        {"", today2015, std::nullopt},
        {"01.03.123456", today2015, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToDate(c.text, c.today), c.day) << '"' << c.text << '"';
}

TEST(DateTexts, TimeOfDay)
{
    struct Case {
        const char* text;
        std::optional<int> seconds;
    };
    // The format is hours 0..23, then minutes and optional seconds in 0..59, separated by colons,
    // with blanks trimmed. The result is seconds of the day, so 7:05 gives 7*3600 + 5*60 = 25500.
    const Case cases[] = {
        {"14:30", 52200},         {"14:30:15", 52215},     {"0:00", 0},
        {" 7:05 ", 25500},        {"23:59:59", 86399},     {"", std::nullopt},
        {"24:00", std::nullopt},  {"12:60", std::nullopt}, {"12", std::nullopt},
        {"12:30:", std::nullopt}, {"ab:cd", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToTime(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(DateTexts, DatePickerShowsDeviceValue)
{
    const int today = Day(2025, 12, 8);
    struct Case {
        bool readOk;
        const char* text;
        bool ok;
        int date;
        int seconds;
        std::string_view format;
    };
    // The device text is dd.mm.yy, read in the fixed picker window 1960..2059 and not relative to
    // today: 59 is 2059 and 60 is 1960. 01.01.60 is the empty date and gets the empty format. A
    // time after the date is added as seconds, and other text after the date is ignored. A failed
    // read, an impossible date, erased memory, a one-digit year or a four-digit year gives the
    // failed format.
    const Case cases[] = {
        {true, "15.03.59", true, Day(2059, 3, 15), 0, PickerFormatDate},
        {true, "15.03.60", true, Day(1960, 3, 15), 0, PickerFormatDate},
        {true, "24.08.09", true, Day(2009, 8, 24), 0, PickerFormatDate},
        {true, "31.12.99", true, Day(1999, 12, 31), 0, PickerFormatDate},
        {true, "01.01.60", true, EmptyDate, 0, PickerFormatEmpty},
        {true, "15.03.59 12:30", true, Day(2059, 3, 15), 45000, PickerFormatDate},
        {true, "15.03.59 nonsense", true, Day(2059, 3, 15), 0, PickerFormatDate},
        {true, "§15.03.59\x01", true, Day(2059, 3, 15), 0, PickerFormatDate},  // filler removed
        {true, "31.02.15", false, 0, 0, PickerFormatFailed},
        {true, "", false, 0, 0, PickerFormatFailed},
        {true, "ÿÿÿÿÿÿÿÿ", false, 0, 0, PickerFormatFailed},  // erased memory
        {true, "15.03.6", false, 0, 0, PickerFormatFailed},   // year 206
        {true, "1.3.2015", false, 0, 0, PickerFormatFailed},
        {false, "15.03.59", false, 0, 0, PickerFormatFailed},
    };
    for (const auto& c : cases) {
        const TPickerDisplay shown = DatePickerDisplay(c.readOk, c.text, today);
        EXPECT_EQ(shown.ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(shown.format, c.format) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(shown.date, c.date) << '"' << c.text << '"';
            EXPECT_EQ(shown.secondsOfDay, c.seconds) << '"' << c.text << '"';
        }
    }
}

TEST(DateTexts, ShortDateAndExportText)
{
    struct Case {
        int day;
        const char* shortDate;
        const char* exportText;
    };
    // Short dates have two-digit years, so dates a century apart print the same way: EmptyDate - 1
    // and PickerMaxDate both give 31.12.59. Only EmptyDate itself exports as '-'.
    const Case cases[] = {
        {EmptyDate, "01.01.60", "-"},
        {EmptyDate + 1, "02.01.60", "02.01.60"},
        {EmptyDate - 1, "31.12.59", "31.12.59"},
        {Day(2015, 3, 1), "01.03.15", "01.03.15"},
        {Day(2000, 1, 1), "01.01.00", "01.01.00"},
        {PickerMaxDate, "31.12.59", "31.12.59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatShortDate(c.day), c.shortDate);
        EXPECT_EQ(DateToExportText(c.day), c.exportText);
    }
}

TEST(DateTexts, TimeStampAndZeroingText)
{
    const TCivilDateTime monday{{2025, 12, 8}, 14, 30, 15};
    EXPECT_EQ(FormatTimeStamp(monday), "20251208-143015");
    // The zeroing text is the short date, the ISO weekday digit and hh:mm:ss written without gaps,
    // 8 + 1 + 8 = 17 characters. Monday 08.12.25 at 14:30:15 becomes 08.12.25, then 1, then
    // 14:30:15.
    EXPECT_EQ(ZeroingText(monday), "08.12.25114:30:15");
    EXPECT_EQ(ZeroingText(monday).size(), 17U);

    const TCivilDateTime sundayMidnight{{2025, 12, 14}, 0, 0, 0};
    EXPECT_EQ(FormatTimeStamp(sundayMidnight), "20251214-000000");
    // Sunday gives weekday digit 7, and 2.1.2026 is a Friday, so digit 5.
    EXPECT_EQ(ZeroingText(sundayMidnight), "14.12.25700:00:00");

    const TCivilDateTime newYear{{2026, 1, 2}, 3, 4, 5};
    EXPECT_EQ(FormatTimeStamp(newYear), "20260102-030405");
    EXPECT_EQ(ZeroingText(newYear), "02.01.26503:04:05");
}

TEST(DateTexts, FromBrokenDownTime)
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 125 and 11 mean December 2025.
    tm.tm_year = 125;
    tm.tm_mon = 11;
    tm.tm_mday = 8;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    tm.tm_sec = 15;
    EXPECT_EQ(CivilDateTimeFromTm(tm), (TCivilDateTime{{2025, 12, 8}, 14, 30, 15}));
}
