/*
 * Maps day numbers to std::chrono dates, local times and civil dates in both directions. It parses
 * date and time texts with a small forward scanner and formats dates for exports, file names and
 * the zeroing command. The maintenance helpers build on each other: MaintenanceDateFromText widens
 * the year and calls TryStrToDate, and DatePickerDisplay adds cleaning, the empty-date case and
 * the time from TryStrToTime.
 */
#include "record/Dates.h"

#include "text/DeviceText.h"

#include <algorithm>
#include <cstdio>

namespace odoline {

namespace {

// A forward-only cursor over the text. Take and SkipBlanks move only over matching characters, and
// only a plain blank counts as a blank.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    void SkipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }
    bool Take(char c)
    {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // 1..4 decimal digits; digitCount tells how many there were.
    bool Number(int& value, int& digitCount)
    {
        value = 0;
        digitCount = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            // Stopping at a fifth digit keeps value below 10000, so it cannot overflow; "12345"
            // fails.
            if (++digitCount > 4)
                return false;
            value = value * 10 + (s_[pos_++] - '0');
        }
        return digitCount > 0;
    }
    bool AtEnd() const { return pos_ == s_.size(); }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

std::chrono::year_month_day YearMonthDayOf(const TCivilDate& d)
{
    return std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
           std::chrono::day{static_cast<unsigned>(d.day)};
}

std::string TwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

int DayNumberOf(LocalDateTime moment)
{
    using namespace std::chrono;
    // floor drops the time of day toward the earlier midnight, so the count is whole days since
    // DayZero.
    return static_cast<int>((floor<days>(moment) - local_days{DayZero}).count());
}

LocalDateTime LocalDateTimeOf(int dayNumber, int secondsOfDay)
{
    using namespace std::chrono;
    return LocalDateTime(local_days{DayZero} + days(dayNumber)) + seconds(secondsOfDay);
}

TCivilDateTime CivilDateTimeOf(LocalDateTime moment)
{
    const int day = DayNumberOf(moment);
    // secs counts from that day's midnight; for example, 45296 splits into 12:34:56.
    const auto secs = static_cast<int>((moment - LocalDateTimeOf(day)).count());
    return {DateFromDayNumber(day), secs / 3600, secs / 60 % 60, secs % 60};
}

// ok() rejects days the month lacks: 29.2.2023 fails, while 29.2.2024 passes.
bool IsValidDate(int year, int month, int day)
{
    // Range checks first: std::chrono::month and day keep only a byte of the number.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           YearMonthDayOf({year, month, day}).ok();
}

std::optional<int> TryDayNumber(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        return std::nullopt;
    return DayNumber({year, month, day});
}

int DayNumber(const TCivilDate& date) { return DayNumber(YearMonthDayOf(date)); }

TCivilDate DateFromDayNumber(int dayNumber)
{
    const std::chrono::year_month_day ymd = YearMonthDay(dayNumber);
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

int IsoWeekday(int dayNumber)
{
    // Day 0, a Saturday, gives 6.
    const std::chrono::weekday wd{std::chrono::sys_days{DayZero} + std::chrono::days{dayNumber}};
    return static_cast<int>(wd.iso_encoding());
}

TCivilDateTime CivilDateTimeFromTm(const std::tm& tm)
{
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int ExpandTwoDigitYear(int twoDigitYear, int currentYear)
{
    const int pivot = currentYear - 50;
    // Example for 2025: the pivot is 1975, so 80 becomes 1980. 30 first becomes 1930, which lies
    // below the pivot, and so ends as 2030; 74 ends as 2074.
    int year = twoDigitYear + pivot / 100 * 100;
    if (year < pivot)
        year += 100;
    return year;
}

std::optional<int> TryStrToDate(std::string_view text, int todayDay)
{
    Scanner sc(text);
    int day, month, year, digits;
    sc.SkipBlanks();
    if (!sc.Number(day, digits) || !sc.Take('.') || !sc.Number(month, digits))
        return std::nullopt;
    const int currentYear = DateFromDayNumber(todayDay).year;
    if (sc.Take('.')) {
        if (!sc.Number(year, digits))
            return std::nullopt;
        // digits now holds the year's own digit count, so years of three or four digits stay as
        // written.
        if (digits <= 2)
            year = ExpandTwoDigitYear(year, currentYear);
    } else {
        // Without a year part, as in "5.3", today's year is used.
        year = currentYear;
    }
    sc.SkipBlanks();
    if (!sc.AtEnd())
        return std::nullopt;
    return TryDayNumber(year, month, day);
}

std::optional<int> TryStrToTime(std::string_view text)
{
    Scanner sc(text);
    int h, m, s = 0, digits;
    sc.SkipBlanks();
    if (!sc.Number(h, digits) || !sc.Take(':') || !sc.Number(m, digits))
        return std::nullopt;
    // A second ":" must be followed by seconds, so "12:30:" fails; without it the seconds stay 0.
    if (sc.Take(':') && !sc.Number(s, digits))
        return std::nullopt;
    sc.SkipBlanks();
    if (!sc.AtEnd() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

// The century rule below gives exactly the picker range.
static_assert(PickerFirstDay == std::chrono::year{1960} / 1 / 1 &&
              PickerLastDay == std::chrono::year{2059} / 12 / 31);

std::optional<int> MaintenanceDateFromText(std::string_view text, int todayDay)
{
    text = text.substr(0, 8);  // what follows is a time of day, if anything
    // yy is empty when the text has 6 characters or fewer, and "" sorts below "60".
    const std::string_view yy = text.substr(std::min<std::size_t>(6, text.size()), 2);
    std::string full(text);
    // The century goes in at position 7, whatever stands there. "05.03.24" becomes "05.03.2024"
    // and "05.03.75" becomes "05.03.1975". The unpadded "5.3.24" becomes "5.3.2420", which the
    // range check then rejects.
    full.insert(std::min<std::size_t>(6, full.size()), yy < "60" ? "20" : "19");
    const std::optional<int> day = TryStrToDate(full, todayDay);
    if (!day || *day < PickerMinDate || *day > PickerMaxDate)
        return std::nullopt;
    return day;
}

TPickerDisplay DatePickerDisplay(bool readOk, std::string_view text, int todayDay)
{
    TPickerDisplay failed{false, 0, 0, PickerFormatFailed};
    if (!readOk)
        return failed;
    const std::string clean = CleanDeviceText(text);
    const std::string_view s = clean;
    const std::optional<int> day = MaintenanceDateFromText(s, todayDay);
    if (!day)
        return failed;
    // format points at the static PickerFormat texts, not into clean, so it stays valid after the
    // return.
    TPickerDisplay shown{true, *day, 0, PickerFormatDate};
    // The empty date still counts as ok, with day number EmptyDate; only its shown text differs.
    if (s.substr(0, 8) == "01.01.60")
        shown.format = PickerFormatEmpty;
    // Character 9 is skipped. A time that does not parse gives 0 and leaves the date shown.
    if (s.size() > 9)
        shown.secondsOfDay = TryStrToTime(s.substr(9, 8)).value_or(0);
    return shown;
}

std::string FormatShortDate(int dayNumber)
{
    const TCivilDate d = DateFromDayNumber(dayNumber);
    // Adding 100 before the second % keeps the year digits within 0..99; 1905 gives "05".
    return TwoDigits(d.day) + "." + TwoDigits(d.month) + "." + TwoDigits(((d.year % 100) + 100) % 100);
}

std::string DateToExportText(int dayNumber)
{
    return dayNumber == EmptyDate ? std::string("-") : FormatShortDate(dayNumber);
}

std::string FormatTimeStamp(const TCivilDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.date.year, t.date.month, t.date.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string ZeroingText(const TCivilDateTime& t)
{
    char buf[64];
    // Example: Friday 7.3.2025 14:30:00 gives "07.03.25" + "5" + "14:30:00" = "07.03.25514:30:00".
    std::snprintf(buf, sizeof buf, "%d%02d:%02d:%02d", IsoWeekday(DayNumber(t.date)), t.hour, t.minute,
                  t.second);
    return FormatShortDate(DayNumber(t.date)) + buf;
}

}  // namespace odoline
