/*
 * Works out when a maintenance level falls due, by months or by kilometres. KmBetween and KmSince
 * sum the daily kilometres of the known logbook days in a span and count the days missing from it.
 * RecentPace averages the latest days, LevelDueOf combines these figures into a forecast and
 * flags, and the text helpers format them. Every day list must be sorted by Day, because the
 * binary search in After relies on it.
 */
#include "upkeep/KmDue.h"

#include "history/Maintenance.h"

#include <algorithm>
#include <cmath>

namespace odoline {

namespace {

constexpr std::size_t PaceDays = 90;
// A wagon that hardly runs is not forecast a century ahead.
constexpr double MaxForecastDays = 36500;

// Finds, by binary search, the first known day strictly later than day.
std::vector<TKnownDay>::const_iterator After(const std::vector<TKnownDay>& days, int day)
{
    return std::upper_bound(days.begin(), days.end(), day,
                            [](int d, const TKnownDay& known) { return d < known.Day; });
}

}  // namespace

TKmSince KmBetween(const std::vector<TKnownDay>& days, int from, int to)
{
    TKmSince since;
    if (to <= from)
        return since;
    for (auto it = After(days, from); it != days.end() && it->Day <= to; ++it) {
        since.Km += it->DayKm;
        ++since.KnownDays;
    }
    // Example: with known days 11 and 13 and a span from 10 to 13, both days count, KnownDays is 2
    // and UnknownDays is (13 - 10) - 2 = 1, for day 12.
    since.UnknownDays = (to - from) - since.KnownDays;
    return since;
}

TKmSince KmSince(const std::vector<TKnownDay>& days, int last)
{
    return days.empty() ? TKmSince{} : KmBetween(days, last, days.back().Day);
}

std::optional<double> RecentPace(const std::vector<TKnownDay>& days)
{
    if (days.empty())
        return std::nullopt;
    const std::size_t n = std::min(days.size(), PaceDays);
    double sum = 0;
    // Takes the last n entries rather than the last n calendar days, so gaps in the history do not
    // lower the pace.
    for (auto it = days.end() - static_cast<std::ptrdiff_t>(n); it != days.end(); ++it)
        sum += it->DayKm;
    return sum / static_cast<double>(n);
}

std::optional<int> LastKnownDay(const std::vector<TKnownDay>& days)
{
    return days.empty() ? std::nullopt : std::optional<int>(days.back().Day);
}

std::string WholeKmText(double km, const TNumberSeparators& separators)
{
    const long long whole = std::llround(km);
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    // Example with "." as separator: "1234567" gets it at index 4, then at index 1, giving
    // "1.234.567".
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, separators.thousands);
    return (whole < 0 ? "-" : "") + digits;
}

std::string KmSinceText(const TKmSince& since, const TNumberSeparators& separators)
{
    const std::string km = WholeKmText(std::floor(since.Km), separators);
    if (since.UnknownDays == 0)
        return km;
    return "mind. " + km + " km, " + std::to_string(since.UnknownDays) +
           (since.UnknownDays == 1 ? " Tag unbekannt" : " Tage unbekannt");
}

TLevelDue LevelDueOf(std::optional<int> last, std::optional<int> months, std::optional<int> km,
                     std::optional<TKmSince> since, std::optional<int> lastKnown, std::optional<double> pace,
                     int today)
{
    TLevelDue due;
    if (!last)
        return due;
    due.MonthDue = DueDay(last, months);
    if (km && since) {
        due.Since = since;
        due.RemainingKm = *km - due.Since->Km;
        // The forecast counts from the later of the maintenance day and the last logbook day,
        // because kilometres are known only up to the latter.
        const int from = std::max(*last, lastKnown.value_or(*last));
        if (*due.RemainingKm <= 0)
            due.KmDue = from;
        else if (pace && *pace > 0 && *due.RemainingKm / *pace < MaxForecastDays)
            due.KmDue = from + static_cast<int>(std::ceil(*due.RemainingKm / *pace));
    }
    if (due.MonthDue && due.KmDue)
        due.Due = std::min(*due.MonthDue, *due.KmDue);
    else
        due.Due = due.MonthDue ? due.MonthDue : due.KmDue;
    if (due.Due) {
        due.RemainingDays = *due.Due - today;
        due.Overdue = *due.Due < today;
        // A due date of today is not overdue but soon, with RemainingDays 0.
        due.Soon = !due.Overdue && *due.RemainingDays <= SoonDays;
    }
    return due;
}

}  // namespace odoline
