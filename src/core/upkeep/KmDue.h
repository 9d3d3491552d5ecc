// Maintenance by kilometres and months, whichever comes first: the kilometres a wagon ran
// since a maintenance (the logbook's daily kilometres, across zeroings), the days the history
// does not know, the wagon's recent pace and the forecast due date. Plain figures, the same
// for the local history and the fleet server's rows.
#pragma once

#include "record/NumberFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace odoline {

// One logbook day as the history knows it.
struct TKnownDay {
    int Day = 0;            // day number
    double Km = 0;          // "Kilometerstand" at the end of the day
    double DayKm = 0;       // "Tageskilometer"
    std::string Serial;     // the counter that recorded it; empty when not known
    std::int64_t Seen = 0;  // the read it came from as YYYYMMDDhhmmss; 0 when not known
};

// The kilometres of a span of days: the sum of the known days' kilometres, and how many days
// of the span the history does not know (then the sum is a lower bound).
struct TKmSince {
    double Km = 0;
    int KnownDays = 0;
    int UnknownDays = 0;
    bool operator==(const TKmSince&) const = default;
};

// The days after from up to and including to; days sorted by day.
TKmSince KmBetween(const std::vector<TKnownDay>& days, int from, int to);
// Since a maintenance on day last: from the day after it to the last known day. Nothing known
// after it: 0 km, no day unknown.
TKmSince KmSince(const std::vector<TKnownDay>& days, int last);
// The mean daily kilometres of the last 90 known days (fewer when fewer are known); nothing
// without a day. days sorted by day.
std::optional<double> RecentPace(const std::vector<TKnownDay>& days);
// The last known day; nothing without one.
std::optional<int> LastKnownDay(const std::vector<TKnownDay>& days);

// Whole kilometres with thousands separators: "41.200" (rounded down where asked).
std::string WholeKmText(double km, const TNumberSeparators& separators);
// "41.200" or "mind. 41.200 km, 312 Tage unbekannt" (whole kilometres, rounded down).
std::string KmSinceText(const TKmSince& since, const TNumberSeparators& separators);

// What is due of one maintenance level (IL, IS1, IS2) on a day.
struct TLevelDue {
    std::optional<int> MonthDue;        // last + the interval in months
    std::optional<TKmSince> Since;      // kilometres since the last maintenance
    std::optional<double> RemainingKm;  // km interval - Since.Km; negative: past it
    std::optional<int> KmDue;           // the day the km interval is reached: forecast from the pace, or the
                                        // last known day when the history shows it reached
    std::optional<int> Due;             // the earlier of MonthDue and KmDue
    std::optional<int> RemainingDays;   // Due - today
    bool Overdue = false;               // Due before today
    bool Soon = false;                  // not overdue, due within SoonDays
};
inline constexpr int SoonDays = 30;

// last: the day of the last maintenance; months, km: the intervals (none: not planned so);
// since: the kilometres since last (none: the history knows no logbook day of the wagon, so
// nothing is said by kilometres); lastKnown: the last logbook day; pace: RecentPace.
TLevelDue LevelDueOf(std::optional<int> last, std::optional<int> months, std::optional<int> km,
                     std::optional<TKmSince> since, std::optional<int> lastKnown, std::optional<double> pace,
                     int today);

}  // namespace odoline
