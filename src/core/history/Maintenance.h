// The maintenance hints of the history list: the intervals of the preset, the days since each
// maintenance, the due dates and what is overdue. One rule for the window and odoline-cli.
#pragma once

#include "history/HistoryDatabase.h"
#include "settings/Preset.h"
#include "upkeep/KmDue.h"

#include <array>
#include <optional>
#include <string_view>

namespace odoline {

// Intervals in whole months from the preset keys INTERVALL_IL, INTERVALL_IS1 and
// INTERVALL_IS2 (1..600), and in whole kilometres from INTERVALL_IL_KM, INTERVALL_IS1_KM and
// INTERVALL_IS2_KM (1..10.000.000); either, both or none per level. A missing or other value
// plans nothing by it.
struct TMaintenanceIntervals {
    std::optional<int> IL, IS1, IS2;
    std::optional<int> ILKm{}, IS1Km{}, IS2Km{};
    bool AnyKm() const { return ILKm || IS1Km || IS2Km; }
    bool Any() const { return IL || IS1 || IS2 || AnyKm(); }
};
TMaintenanceIntervals MaintenanceIntervalsOf(const TPresetText& preset);

// The day months calendar months after day; the month's last day where it is shorter
// (31.08. + 6 months = 28.02. or 29.02.).
int AddMonths(int day, int months);
// When the next maintenance is due: last + interval; none without either.
std::optional<int> DueDay(std::optional<int> last, std::optional<int> months);

// What the list says about a wagon's maintenance on a day: days since each date, and where
// an interval is set the due date (the earlier of the month and the kilometre date); overdue
// when a due date lies before today, soon when it comes within SoonDays.
struct TWagonDue {
    std::optional<int> SinceIL, SinceIS1, SinceIS2;
    std::optional<int> DueIL, DueIS1, DueIS2;
    bool OverdueIL = false, OverdueIS1 = false, OverdueIS2 = false;
    TLevelDue LevelIL{}, LevelIS1{}, LevelIS2{};  // the whole figures of each level
    bool Overdue = false;                         // any of them
    bool Soon = false;                            // none overdue, one due within SoonDays
    std::optional<int> Next{};                    // the nearest due date of all levels
};
TWagonDue WagonDueOf(const TWagonSummary& wagon, const TMaintenanceIntervals& intervals, int today);

// The maintenances the list counts, in its order: the date in the summary, the interval,
// and where WagonDueOf puts what it says about them.
struct TMaintenanceKind {
    std::string_view Name;  // "IL"
    std::optional<int> TWagonSummary::*Last;
    std::optional<TKmSince> TWagonSummary::*KmSince;
    std::optional<int> TMaintenanceIntervals::*Months;
    std::optional<int> TMaintenanceIntervals::*Km;
    std::optional<int> TWagonDue::*Since;
    std::optional<int> TWagonDue::*Due;
    bool TWagonDue::*Overdue;
    TLevelDue TWagonDue::*Level;
};
inline constexpr std::array<TMaintenanceKind, 3> MaintenanceKinds{{
    {"IL", &TWagonSummary::IL, &TWagonSummary::KmSinceIL, &TMaintenanceIntervals::IL,
     &TMaintenanceIntervals::ILKm, &TWagonDue::SinceIL, &TWagonDue::DueIL, &TWagonDue::OverdueIL,
     &TWagonDue::LevelIL},
    {"IS1", &TWagonSummary::IS1, &TWagonSummary::KmSinceIS1, &TMaintenanceIntervals::IS1,
     &TMaintenanceIntervals::IS1Km, &TWagonDue::SinceIS1, &TWagonDue::DueIS1, &TWagonDue::OverdueIS1,
     &TWagonDue::LevelIS1},
    {"IS2", &TWagonSummary::IS2, &TWagonSummary::KmSinceIS2, &TMaintenanceIntervals::IS2,
     &TMaintenanceIntervals::IS2Km, &TWagonDue::SinceIS2, &TWagonDue::DueIS2, &TWagonDue::OverdueIS2,
     &TWagonDue::LevelIS2},
}};

}  // namespace odoline
