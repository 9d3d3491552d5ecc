// Maintenance by kilometres and months, whichever comes first: the kilometres since a
// maintenance with unknown days, the pace, the forecast and the due date of a level.
#include "upkeep/KmDue.h"
#include "history/Maintenance.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

#include <vector>

namespace odoline {
namespace {

// Converts a calendar date to the day number the code under test counts in, so cases can add and
// subtract days.
int Day(int y, int m, int d) { return DayNumber(TCivilDate{y, m, d}); }

// A fixed today keeps the due, overdue and soon results independent of the real date.
const int Today = Day(2026, 12, 14);

// Days from first on, one a day, with these daily kilometres; a negative value is a day the
// history does not know. The readings run up from km and start again at 0 after zeroAfter
// days (a zeroing).
std::vector<TKnownDay> Days(int first, const std::vector<double>& dayKm, double km = 1000, int zeroAfter = -1)
{
    std::vector<TKnownDay> days;
    for (int i = 0; i < static_cast<int>(dayKm.size()); ++i) {
        // The reading is reset before that day's kilometres are added, so on day zeroAfter the
        // reading equals that day's own kilometres.
        if (i == zeroAfter)
            km = 0;
        // An unknown day still advances the date but adds neither kilometres nor an entry, which
        // leaves a gap in the days.
        if (dayKm[static_cast<std::size_t>(i)] < 0)
            continue;
        km += dayKm[static_cast<std::size_t>(i)];
        days.push_back({first + i, km, dayKm[static_cast<std::size_t>(i)], "LZ1", 0});
    }
    return days;
}

// TKmSince holds kilometres, known days and missing days. Only days after the maintenance day up
// to the last known day count, and unknown days in that span are counted as missing. For example,
// known days starting at d0 + 5 leave d0 + 1 to d0 + 4 as 4 missing days. Across a zeroing the
// daily kilometres are summed: 100 + 100 + 0 + 50 = 250.
TEST(KmDue, KilometresSinceAMaintenanceCountTheKnownDaysAfterItAndSayHowManyAreMissing)
{
    const int d0 = Day(2026, 3, 1);
    const struct {
        const char* what;
        std::vector<TKnownDay> days;
        int last;
        TKmSince since;
    } cases[] = {
        {"every day known", Days(d0 + 1, std::vector<double>(10, 100)), d0, {1000, 10, 0}},
        {"the maintenance day itself does not count", Days(d0, {500, 100, 100}), d0, {200, 2, 0}},
        {"a gap in the days", Days(d0 + 1, {100, 100, 100, -1, -1, -1, 50}), d0, {350, 4, 3}},
        {"the first days after it unknown", Days(d0 + 5, {100, 100}), d0, {200, 2, 4}},
        {"across a zeroing the daily kilometres go on",
         Days(d0 + 1, {100, 100, 0, 50}, 900, 2),
         d0,
         {250, 4, 0}},
        {"nothing known after it", Days(d0 - 10, {100, 100}), d0, {0, 0, 0}},
        {"no days at all", {}, d0, {0, 0, 0}},
        {"the last known day is the maintenance day", Days(d0 - 1, {100, 100}), d0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KmSince(c.days, c.last), c.since);
    }
    // The span excludes its first day and includes its last. Between d0 + 1 and d0 + 2 only d0 + 2
    // counts, with 30 km, and equal bounds give an empty result.
    EXPECT_EQ(KmBetween(Days(d0, {10, 20, 30, 40}), d0 + 1, d0 + 2), (TKmSince{30, 1, 0}));
    EXPECT_EQ(KmBetween(Days(d0, {10, 20}), d0 + 1, d0 + 1), TKmSince{});
}

// The fraction is dropped (41200.7 shows as 41.200). When days are missing, the figure is marked
// as a lower bound, with "Tag" or "Tage" by count. With an empty first separator, 1234 is printed
// ungrouped.
TEST(KmDue, TheFigureSaysWhenItIsOnlyALowerBound)
{
    const TNumberSeparators german;
    EXPECT_EQ(KmSinceText({41200.7, 300, 0}, german), "41.200");
    EXPECT_EQ(KmSinceText({41200.7, 300, 312}, german), "mind. 41.200 km, 312 Tage unbekannt");
    EXPECT_EQ(KmSinceText({0, 0, 1}, german), "mind. 0 km, 1 Tag unbekannt");
    EXPECT_EQ(KmSinceText({1234, 3, 0}, TNumberSeparators{"", "."}), "1234");
}

// The 1000 km days lie before the last 90 known days, and the 30 unknown days are skipped rather
// than counted as standing. With only three known days the pace is their mean, (10 + 20 + 60) / 3
// = 30. A trailing unknown day does not move the last known day, which is Today - 5 + 1.
TEST(KmDue, ThePaceIsTheMeanOfTheLastNinetyKnownDays)
{
    std::vector<double> km(10, 1000);  // long ago, fast
    km.insert(km.end(), 30, -1);       // unknown: not counted as days of no running
    km.insert(km.end(), 90, 10);
    EXPECT_DOUBLE_EQ(*RecentPace(Days(Today - 200, km)), 10);
    EXPECT_DOUBLE_EQ(*RecentPace(Days(Today - 5, {10, 20, 60})), 30) << "fewer days known: their mean";
    EXPECT_FALSE(RecentPace({}));
    EXPECT_EQ(LastKnownDay(Days(Today - 5, {10, 20, -1})), Today - 4);
}

// The month date is the maintenance day plus the months. The kilometre date is the last known day
// plus the remaining kilometres divided by the pace, rounded up, and the earlier date is due. For
// example, 5,000 km left at 250 a day gives known + 20. A remaining 1 km at 3 a day still takes a
// whole day, which lands before Today and so is overdue.
TEST(KmDue, TheEarlierOfTheKilometreAndTheMonthDateIsDue)
{
    const int last = Day(2026, 3, 10);
    // Four days before Today, so a forecast of up to 4 days lies in the past.
    const int known = Today - 4;  // the last logbook day
    const struct {
        const char* what;
        std::optional<int> months, km;
        TKmSince since;
        std::optional<double> pace;
        std::optional<int> monthDue, kmDue, due;
        bool overdue, soon;
    } cases[] = {
        {"months only", 12, {}, {}, 100, Day(2027, 3, 10), {}, Day(2027, 3, 10), false, false},
        {"kilometres first: forecast from the pace",
         12,
         50000,
         {45000, 300, 0},
         250.0,
         Day(2027, 3, 10),
         known + 20,
         known + 20,
         false,
         true},
        {"months first",
         12,
         100000,
         {45000, 300, 0},
         100.0,
         Day(2027, 3, 10),
         known + 550,
         Day(2027, 3, 10),
         false,
         false},
        {"kilometres only, a part of a day rounds up; a forecast day gone by is overdue",
         {},
         50000,
         {49999, 300, 0},
         3.0,
         {},
         known + 1,
         known + 1,
         true,
         false},
        {"kilometres reached: due since the last known day at the latest",
         12,
         50000,
         {50000.5, 300, 0},
         100.0,
         Day(2027, 3, 10),
         known,
         known,
         true,
         false},
        {"a standing wagon has no kilometre date",
         12,
         50000,
         {45000, 300, 0},
         0.0,
         Day(2027, 3, 10),
         {},
         Day(2027, 3, 10),
         false,
         false},
        {"no logbook: no pace", 1, 50000, {}, {}, Day(2026, 4, 10), {}, Day(2026, 4, 10), true, false},
        {"unknown days: the known kilometres count",
         {},
         50000,
         {40000, 100, 200},
         1000.0,
         {},
         known + 10,
         known + 10,
         false,
         true},
        {"no interval at all", {}, {}, {}, 100, {}, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TLevelDue due = LevelDueOf(last, c.months, c.km, c.since, known, c.pace, Today);
        EXPECT_EQ(due.MonthDue, c.monthDue);
        EXPECT_EQ(due.KmDue, c.kmDue);
        EXPECT_EQ(due.Due, c.due);
        EXPECT_EQ(due.Overdue, c.overdue);
        EXPECT_EQ(due.Soon, c.soon);
        // RemainingDays is counted from Today. RemainingKm is the interval minus the kilometres
        // since, and absent without a kilometre interval.
        if (c.due) {
            EXPECT_EQ(due.RemainingDays, *c.due - Today);
        }
        if (c.km) {
            EXPECT_DOUBLE_EQ(*due.RemainingKm, *c.km - c.since.Km);
        } else {
            EXPECT_FALSE(due.RemainingKm);
        }
    }
}

TEST(KmDue, DueTodayIsNotOverdueAndSoonEndsAfterThirtyDays)
{
    const struct {
        int dueIn;
        bool overdue, soon;
    } cases[] = {{-1, true, false}, {0, false, true}, {30, false, true}, {31, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dueIn);
        // 1000 km left at 100 km a day from the last known day.
        const int known = Today + c.dueIn - 10;
        const TLevelDue due = LevelDueOf(known - 100, {}, 11000, TKmSince{10000, 100, 0}, known, 100, Today);
        EXPECT_EQ(due.Due, Today + c.dueIn);
        EXPECT_EQ(due.Overdue, c.overdue);
        EXPECT_EQ(due.Soon, c.soon);
    }
}

TEST(KmDue, AForecastStartsNoEarlierThanTheMaintenanceAndMonthEndsHold)
{
    // Logbook read before the maintenance: nothing run since, the forecast counts from the
    // maintenance day.
    const int last = Day(2026, 8, 31);
    // The known days are last - 20 and last - 19, both before the maintenance, so nothing counts
    // since. The 1000 km at 100 a day are then counted from the maintenance day, not from last -
    // 19.
    const TLevelDue due =
        LevelDueOf(last, 6, 1000, KmSince(Days(last - 20, {100, 100}), last), last - 19, 100.0, Today);
    EXPECT_EQ(due.Since, TKmSince{});
    EXPECT_EQ(due.KmDue, last + 10);
    // Six months from 31 August end on the last day of February: the 28th in 2027 and the 29th in
    // the leap year 2028.
    EXPECT_EQ(due.MonthDue, Day(2027, 2, 28));
    EXPECT_EQ(LevelDueOf(Day(2027, 8, 31), 6, {}, {}, {}, {}, Today).Due, Day(2028, 2, 29));
    EXPECT_FALSE(LevelDueOf({}, 6, 1000, TKmSince{}, Today, 100.0, Today).Due) << "no date of the last one";
    // 1,000,000 km at 0.001 km a day would be a billion days ahead, and no kilometre date is given
    // for it.
    EXPECT_FALSE(LevelDueOf(last, {}, 1000000, TKmSince{}, Today, 0.001, Today).KmDue)
        << "not a century ahead";
}

// Rows show preset keys are read in any order. A kilometre value of 0 or one written with a
// decimal comma gives no interval, and AnyKm holds as long as one kilometre interval is set.
TEST(KmDue, TheWagonListTakesTheKilometreIntervalsFromThePreset)
{
    TPresetText preset;
    preset.Lines = {"INTERVALL_IL=12",      "INTERVALL_IL_KM=60000", "INTERVALL_IS1_KM=0",
                    "INTERVALL_IS2_KM=1,5", "INTERVALL_IS2=96",      "INTERVALL_IS1=24"};
    const TMaintenanceIntervals i = MaintenanceIntervalsOf(preset);
    EXPECT_EQ(i.IL, 12);
    EXPECT_EQ(i.ILKm, 60000);
    EXPECT_FALSE(i.IS1Km) << "0 plans nothing";
    EXPECT_FALSE(i.IS2Km) << "kilometres are whole";
    EXPECT_TRUE(i.AnyKm());

    TWagonSummary w;
    w.IL = Day(2026, 6, 1);
    w.IS1 = Day(2025, 1, 1);
    w.LastDay = Today - 1;
    w.Pace = 500;
    w.KmSinceIL = TKmSince{58000, 190, 6};
    // 2,000 km are left at 500 a day, which takes 4 days counted from LastDay, Today - 1, so the
    // date is Today + 3. That is before the month date and the IS1 date, and within 30 days, so it
    // is soon.
    const TWagonDue due = WagonDueOf(w, i, Today);
    EXPECT_EQ(due.DueIL, Today + 3) << "2,000 km at 500 a day from yesterday";
    EXPECT_EQ(due.LevelIL.MonthDue, Day(2027, 6, 1));
    EXPECT_EQ(due.DueIS1, Day(2027, 1, 1));
    EXPECT_EQ(due.Next, Today + 3);
    EXPECT_TRUE(due.Soon);
    EXPECT_FALSE(due.Overdue);
    // An IS2 from 2018 plus 96 months falls on 2026-01-01. It is past, so it becomes the next date
    // and marks the wagon overdue.
    w.IS2 = Day(2018, 1, 1);
    const TWagonDue late = WagonDueOf(w, i, Today);
    EXPECT_EQ(late.Next, Day(2026, 1, 1));
    EXPECT_TRUE(late.Overdue);
    EXPECT_FALSE(late.Soon) << "overdue is the stronger mark";
}

}  // namespace
}  // namespace odoline
