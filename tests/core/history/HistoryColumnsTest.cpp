// The columns of the history's lists: which there are with which intervals, and the numbers
// of a cell in the window's German format and in a terminal's format.
#include "history/HistoryColumns.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace odoline {
namespace {

const int Today = DayNumber(TCivilDate{2026, 12, 14});
const THistoryNumberFormat Window{TNumberSeparators{}, true};
const THistoryNumberFormat Terminal{TNumberSeparators{"", "."}, false};

std::string Joined(const std::vector<TWagonColumn>& columns, bool window)
{
    std::string text;
    for (const TWagonColumn& c : columns)
        if (!window || c.InWindow)
            text += (text.empty() ? "" : ";") + (window ? c.WindowHeading() : c.Header);
    return text;
}

TEST(HistoryColumns, TheDueColumnsFollowTheIntervals)
{
    const std::string printed = "Wagennummer;Zuletzt gelesen;Vorgang;Kilometerstand;km/Tag (90 Tage);";
    const std::string shown = "Wagennummer;Zuletzt gelesen;Vorgang;Kilometerstand;Ø km/Tag (90 Tage);";
    const std::string since = "Tage seit IL;Tage seit IS1;Tage seit IS2";
    const struct {
        TMaintenanceIntervals intervals;
        std::string printed;  // odoline-cli's, after the days since
        std::string shown;    // the window's, after the days since
    } cases[] = {
        {{}, ";Hinweise", ";Hinweise"},
        {{3, {}, {}},
         ";IL fällig;IL Rest Tage;Nächste Fälligkeit;Überfällig;Hinweise",
         ";IL fällig;IL Rest Tage;Nächste Fälligkeit;Hinweise"},
        {{{}, 24, 12},
         ";IS1 fällig;IS1 Rest Tage;IS2 fällig;IS2 Rest Tage;Nächste Fälligkeit;Überfällig;Hinweise",
         ";IS1 fällig;IS1 Rest Tage;IS2 fällig;IS2 Rest Tage;Nächste Fälligkeit;Hinweise"},
        // Kilometres alone, or beside the months.
        {{{}, {}, {}, {}, {}, 300000},
         ";IS2 fällig;IS2 Rest Tage;km seit IS2;IS2 Rest km;Nächste Fälligkeit;Überfällig;Hinweise",
         ";IS2 fällig;IS2 Rest Tage;km seit IS2;IS2 Rest km;Nächste Fälligkeit;Hinweise"},
        {{72, 24, {}, 60000},
         ";IL fällig;IL Rest Tage;km seit IL;IL Rest km;IS1 fällig;IS1 Rest Tage;Nächste "
         "Fälligkeit;Überfällig;"
         "Hinweise",
         ";IL fällig;IL Rest Tage;km seit IL;IL Rest km;IS1 fällig;IS1 Rest Tage;Nächste "
         "Fälligkeit;Hinweise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        const std::vector<TWagonColumn> columns = WagonColumns(c.intervals);
        EXPECT_EQ(Joined(columns, false), printed + since + c.printed);
        EXPECT_EQ(Joined(columns, true), shown + since + c.shown);
    }
    EXPECT_EQ(WagonColumns({{}, 24, {}})[8].ToolTip, "Letzte IS1 + 24 Monate (Voreinstellung INTERVALL_IS1)");
    EXPECT_EQ(
        WagonColumns({72, {}, {}, 60000})[8].ToolTip,
        "Letzte IL + 72 Monate oder 60.000 km, was zuerst kommt (km-Datum aus dem Mittel der letzten 90 "
        "bekannten Tage) (Voreinstellung INTERVALL_IL, INTERVALL_IL_KM)");
}

TEST(HistoryColumns, CellsWriteNumbersInTheFormatAskedAndSortEmptyCellsLast)
{
    const TMaintenanceIntervals intervals{24, {}, {}};
    TWagonSummary w;
    w.Wagon = "338047952183";
    w.Km = 1234567.8;
    w.IL = Today - 2000;   // due long ago
    w.IS1 = Today + 1500;  // a date in the future counts back
    const TWagonLine line{w, WagonDueOf(w, intervals, Today)};
    const std::vector<TWagonColumn> columns = WagonColumns(intervals);
    const std::string due = HistoryDateText(AddMonths(Today - 2000, 24));
    const struct {
        std::size_t column;
        std::string window, terminal;
        bool overdue;
    } cells[] = {
        {0, "338047952183", "338047952183", false},
        {1, "-", "-", false},  // no operation
        {3, "1.234.568,0", "1234568.0", false},
        {4, "-", "-", false},
        {5, "2.000", "2000", false},
        {6, "-1.500", "-1500", false},
        {7, "-", "-", false},
        {8, due, due, true},
        {9, "-1.270", "-1270", false},  // days left: 24 months are 730 days here
        {10, due, due, true},
        {11, "ja", "ja", false},
        {12, "", "", false},  // no hint
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(columns[c.column].Header);
        EXPECT_EQ(columns[c.column].Text(line, Window), c.window);
        EXPECT_EQ(columns[c.column].Text(line, Terminal), c.terminal);
        EXPECT_EQ(columns[c.column].Overdue && columns[c.column].Overdue(line), c.overdue);
    }

    // Kilometres sort as numbers, a wagon without any last in either order.
    std::vector<TWagonLine> lines(3, line);
    lines[1].Wagon.Km.reset();
    lines[2].Wagon.Km = 900;
    for (const bool ascending : {true, false}) {
        std::vector<TWagonLine> sorted = lines;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const TWagonLine& a, const TWagonLine& b) {
            return SortsBefore(columns[3].Key(a), columns[3].Key(b), ascending);
        });
        EXPECT_EQ(sorted[0].Wagon.Km, ascending ? 900 : 1234567.8);
        EXPECT_FALSE(sorted[2].Wagon.Km);
    }
}

}  // namespace
}  // namespace odoline
