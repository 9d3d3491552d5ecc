/*
 * Reads the maintenance intervals from the preset and works out a wagon's due dates from them.
 * WagonDueOf walks MaintenanceKinds and uses each kind's member pointers to pick the dates and
 * intervals of IL, IS1 and IS2. It leaves each level's figures to LevelDueOf, then combines them
 * into Overdue, Soon and the nearest due date.
 */
#include "history/Maintenance.h"

#include "record/Dates.h"
#include "text/TextNumbers.h"

namespace odoline {

TMaintenanceIntervals MaintenanceIntervalsOf(const TPresetText& preset)
{
    // A value outside the range, or not read as a whole number by TryStrToInt, leaves that
    // interval unset.
    auto months = [&](const char* key) -> std::optional<int> {
        const auto n = TryStrToInt(preset.Value(key));
        if (n && *n >= 1 && *n <= 600)
            return n;
        return std::nullopt;
    };
    auto km = [&](const char* key) -> std::optional<int> {
        const auto n = TryStrToInt(preset.Value(key));
        if (n && *n >= 1 && *n <= 10'000'000)
            return n;
        return std::nullopt;
    };
    return {months("INTERVALL_IL"), months("INTERVALL_IS1"), months("INTERVALL_IS2"),
            km("INTERVALL_IL_KM"),  km("INTERVALL_IS1_KM"),  km("INTERVALL_IS2_KM")};
}

int AddMonths(int day, int months)
{
    const TCivilDate d = DateFromDayNumber(day);
    // Counts in total months from year 0: 31.08.2026 + 6 gives 2026·12 + 7 + 6 = 24325, which is
    // February 2027. The day then steps down from 31 to 28, the first day that is valid.
    const int total = d.year * 12 + (d.month - 1) + months;
    const int year = total / 12, month = total % 12 + 1;
    int dom = d.day;
    while (!IsValidDate(year, month, dom))
        --dom;
    return DayNumber(TCivilDate{year, month, dom});
}

std::optional<int> DueDay(std::optional<int> last, std::optional<int> months)
{
    if (!last || !months)
        return std::nullopt;
    return AddMonths(*last, *months);
}

TWagonDue WagonDueOf(const TWagonSummary& wagon, const TMaintenanceIntervals& intervals, int today)
{
    TWagonDue due;
    for (const TMaintenanceKind& m : MaintenanceKinds) {
        const std::optional<int> last = wagon.*m.Last;
        if (last)
            due.*m.Since = today - *last;
        const TLevelDue level = LevelDueOf(last, intervals.*m.Months, intervals.*m.Km, wagon.*m.KmSince,
                                           wagon.LastDay, wagon.Pace, today);
        due.*m.Level = level;
        due.*m.Due = level.Due;
        due.*m.Overdue = level.Overdue;
        due.Overdue = due.Overdue || level.Overdue;
        due.Soon = due.Soon || level.Soon;
        if (level.Due && (!due.Next || *level.Due < *due.Next))
            due.Next = level.Due;
    }
    // Overdue outranks Soon, so at most one of the two is set.
    due.Soon = due.Soon && !due.Overdue;
    return due;
}

}  // namespace odoline
