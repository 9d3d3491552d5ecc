// Calendar dates as day numbers, and the date and time texts of the counter and the files.
//
// A day number counts whole days from 30.12.1899 (day 0), as the integer part of the
// platform's date value does: 1.1.1960 is 21916, and consecutive days differ by 1.
// The calendar itself is std::chrono's; nothing here reads a clock, "today" is always a
// parameter.
#pragma once

#include "record/LocalTime.h"

#include <chrono>
#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace odoline {

struct TCivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
    auto operator<=>(const TCivilDate&) const = default;
};

struct TCivilDateTime {
    TCivilDate date;
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    auto operator<=>(const TCivilDateTime&) const = default;
};

// Day 0 of the day numbers.
inline constexpr std::chrono::year_month_day DayZero{std::chrono::year{1899}, std::chrono::December,
                                                     std::chrono::day{30}};

// The day number of a calendar date and back; ok() dates only.
constexpr int DayNumber(std::chrono::year_month_day date)
{
    return static_cast<int>((std::chrono::sys_days{date} - std::chrono::sys_days{DayZero}).count());
}
constexpr std::chrono::year_month_day YearMonthDay(int dayNumber)
{
    return std::chrono::year_month_day{std::chrono::sys_days{DayZero} + std::chrono::days{dayNumber}};
}

// The range of the maintenance date pickers, the one definition that the screen model, the
// edit rules, odoline-cli and the window's date picker take: the dates a two-digit device
// year can express ("60".."99" are 19yy, "00".."59" are 20yy).
inline constexpr std::chrono::year_month_day PickerFirstDay{std::chrono::year{1960}, std::chrono::January,
                                                            std::chrono::day{1}};
inline constexpr std::chrono::year_month_day PickerLastDay{std::chrono::year{2059}, std::chrono::December,
                                                           std::chrono::day{31}};
inline constexpr int PickerMinDate = DayNumber(PickerFirstDay);  // 21916
inline constexpr int PickerMaxDate = DayNumber(PickerLastDay);   // 58440
// The empty date 1.1.1960, the picker's first day: stands for "no date" in the maintenance
// dates (stored "01.01.60").
inline constexpr int EmptyDate = PickerMinDate;

// The day number of a local date and time (its time of day dropped), and back.
int DayNumberOf(LocalDateTime moment);
LocalDateTime LocalDateTimeOf(int dayNumber, int secondsOfDay = 0);
TCivilDateTime CivilDateTimeOf(LocalDateTime moment);

// Gregorian calendar, years 1..9999 (the platform's date range).
bool IsValidDate(int year, int month, int day);
std::optional<int> TryDayNumber(int year, int month, int day);
// Precondition: a valid date.
int DayNumber(const TCivilDate& date);
TCivilDate DateFromDayNumber(int dayNumber);
// 1 = Monday .. 7 = Sunday.
int IsoWeekday(int dayNumber);

// Local broken-down time (from std::localtime or similar) as a civil date and time.
TCivilDateTime CivilDateTimeFromTm(const std::tm& tm);

// The platform's two-digit-year rule: a year of one or two digits falls into the
// hundred years that begin 50 years before currentYear (2025: 1975..2074).
int ExpandTwoDigitYear(int twoDigitYear, int currentYear);

// The system date conversion for "DD.MM.YY" texts: day, ".", month, optionally "." and
// year; numbers of 1 to 4 digits, blanks allowed before and after. A year of one or two
// digits goes through ExpandTwoDigitYear with today's year; without a year, today's year
// is taken. Nothing when the text is no valid date.
std::optional<int> TryStrToDate(std::string_view text, int todayDay);

// A time of day "h:m" or "h:m:s" (blanks allowed before and after) in seconds after
// midnight; nothing when the text is empty or not a time.
std::optional<int> TryStrToTime(std::string_view text);

// The maintenance-date rule on the first 8 characters ("DD.MM.YY"): characters 7-8 (the
// year) below "60" compared as text give 20yy, otherwise 19yy; that century is put in
// front of them and the text converted.
// Nothing when the result is no date or lies outside the picker range.
std::optional<int> MaintenanceDateFromText(std::string_view text, int todayDay);

// The display formats of a maintenance date picker: the date (day, month, four-digit
// year), or one of two literal texts shown in place of it.
inline constexpr char PickerFormatDate[] = " dd.MM.yyyy";
inline constexpr char PickerFormatEmpty[] = "  --.--.--";     // empty date read
inline constexpr char PickerFormatFailed[] = "  --.--.----";  // failed or no date

struct TPickerDisplay {
    bool ok = false;          // false: shown as failed (the picker keeps its old date)
    int date = 0;             // day number; only when ok
    int secondsOfDay = 0;     // time of day from characters 10-17; 0 when none
    std::string_view format;  // one of the PickerFormat texts
};

// The date picker case of showing a device value. readOk: the device read succeeded;
// text: the value as read (cleaned of filler characters here).
TPickerDisplay DatePickerDisplay(bool readOk, std::string_view text, int todayDay);

// "DD.MM.YY", the program's short date format.
std::string FormatShortDate(int dayNumber);
// "-" for the empty date, else the short date.
std::string DateToExportText(int dayNumber);
// "YYYYMMDD-hhmmss": the time stamp in the export file names.
std::string FormatTimeStamp(const TCivilDateTime& moment);
// The 17 characters handed to the zeroing command: "DD.MM.YY", the weekday digit
// (1 = Monday .. 7 = Sunday) and "hh:mm:ss", all of one moment.
std::string ZeroingText(const TCivilDateTime& moment);

}  // namespace odoline
