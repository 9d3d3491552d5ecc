#include "record/Dates.h"

#include "text/DeviceText.h"

#include <algorithm>
#include <cstdio>

namespace odoline {

namespace {

// Days from 1.1.1970 of a proleptic Gregorian date, counted in 400-year eras.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long DaysFrom1899To1970 = 25569;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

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

std::string TwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::optional<int> TryDayNumber(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        return std::nullopt;
    return DayNumber({year, month, day});
}

int DayNumber(const CivilDate& date)
{
    return static_cast<int>(
        DaysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)) +
        DaysFrom1899To1970);
}

CivilDate DateFromDayNumber(int dayNumber)
{
    long long z = static_cast<long long>(dayNumber) - DaysFrom1899To1970 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int IsoWeekday(int dayNumber)
{
    // Day 0 (30.12.1899) was a Saturday.
    const int r = ((dayNumber + 5) % 7 + 7) % 7;
    return r + 1;
}

CivilDateTime CivilDateTimeFromTm(const std::tm& tm)
{
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int ExpandTwoDigitYear(int twoDigitYear, int currentYear)
{
    const int pivot = currentYear - 50;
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
        if (digits <= 2)
            year = ExpandTwoDigitYear(year, currentYear);
    } else {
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
    if (sc.Take(':') && !sc.Number(s, digits))
        return std::nullopt;
    sc.SkipBlanks();
    if (!sc.AtEnd() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

std::optional<int> MaintenanceDateFromText(std::string_view text, int todayDay)
{
    text = text.substr(0, 8);  // what follows is a time of day, if anything
    const std::string_view yy = text.substr(std::min<std::size_t>(6, text.size()), 2);
    std::string full(text);
    full.insert(std::min<std::size_t>(6, full.size()), yy < "60" ? "20" : "19");
    const std::optional<int> day = TryStrToDate(full, todayDay);
    if (!day || *day < PickerMinDate || *day > PickerMaxDate)
        return std::nullopt;
    return day;
}

PickerDisplay DatePickerDisplay(bool readOk, std::string_view text, int todayDay)
{
    PickerDisplay failed{false, 0, 0, PickerFormatFailed};
    if (!readOk)
        return failed;
    const std::string clean = CleanDeviceText(text);
    const std::string_view s = clean;
    const std::optional<int> day = MaintenanceDateFromText(s, todayDay);
    if (!day)
        return failed;
    PickerDisplay shown{true, *day, 0, PickerFormatDate};
    if (s.substr(0, 8) == "01.01.60")
        shown.format = PickerFormatEmpty;
    if (s.size() > 9)
        shown.secondsOfDay = TryStrToTime(s.substr(9, 8)).value_or(0);
    return shown;
}

std::string FormatShortDate(int dayNumber)
{
    const CivilDate d = DateFromDayNumber(dayNumber);
    return TwoDigits(d.day) + "." + TwoDigits(d.month) + "." + TwoDigits(((d.year % 100) + 100) % 100);
}

std::string DateToExportText(int dayNumber)
{
    return dayNumber == EmptyDate ? std::string("-") : FormatShortDate(dayNumber);
}

std::string FormatTimeStamp(const CivilDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.date.year, t.date.month, t.date.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string ZeroingText(const CivilDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d%02d:%02d:%02d", IsoWeekday(DayNumber(t.date)), t.hour, t.minute,
                  t.second);
    return FormatShortDate(DayNumber(t.date)) + buf;
}

}  // namespace odoline
