// The maintenance hints of the history list: the intervals of the preset, the days since each
// maintenance, the due dates and what is overdue. One rule for the window and odoline-cli.
#pragma once

#include "history/HistoryDatabase.h"
#include "settings/Preset.h"

#include <array>
#include <optional>
#include <string_view>

namespace odoline {

// Intervals in whole months from the preset keys INTERVALL_IL, INTERVALL_IS1 and
// INTERVALL_IS2 (1..600); a missing or other value gives no hint for that date.
struct TMaintenanceIntervals {
    std::optional<int> IL, IS1, IS2;
    bool Any() const { return IL || IS1 || IS2; }
};
TMaintenanceIntervals MaintenanceIntervalsOf(const TPresetText& preset);

// The day months calendar months after day; the month's last day where it is shorter
// (31.08. + 6 months = 28.02. or 29.02.).
int AddMonths(int day, int months);
// When the next maintenance is due: last + interval; none without either.
std::optional<int> DueDay(std::optional<int> last, std::optional<int> months);

// What the list says about a wagon's maintenance on a day: days since each date, and where
// an interval is set the due date; overdue when a due date lies before today.
struct TWagonDue {
    std::optional<int> SinceIL, SinceIS1, SinceIS2;
    std::optional<int> DueIL, DueIS1, DueIS2;
    bool OverdueIL = false, OverdueIS1 = false, OverdueIS2 = false;
    bool Overdue = false;  // any of them
};
TWagonDue WagonDueOf(const TWagonSummary& wagon, const TMaintenanceIntervals& intervals, int today);

// The maintenances the list counts, in its order: the date in the summary, the interval,
// and where WagonDueOf puts what it says about them.
struct TMaintenanceKind {
    std::string_view Name;  // "IL"
    std::optional<int> TWagonSummary::*Last;
    std::optional<int> TMaintenanceIntervals::*Months;
    std::optional<int> TWagonDue::*Since;
    std::optional<int> TWagonDue::*Due;
    bool TWagonDue::*Overdue;
};
inline constexpr std::array<TMaintenanceKind, 3> MaintenanceKinds{{
    {"IL", &TWagonSummary::IL, &TMaintenanceIntervals::IL, &TWagonDue::SinceIL, &TWagonDue::DueIL,
     &TWagonDue::OverdueIL},
    {"IS1", &TWagonSummary::IS1, &TMaintenanceIntervals::IS1, &TWagonDue::SinceIS1, &TWagonDue::DueIS1,
     &TWagonDue::OverdueIS1},
    {"IS2", &TWagonSummary::IS2, &TMaintenanceIntervals::IS2, &TWagonDue::SinceIS2, &TWagonDue::DueIS2,
     &TWagonDue::OverdueIS2},
}};

}  // namespace odoline
