// The columns of the history's two lists, the wagons and one wagon's operations, for the
// window and odoline-cli alike: which there are, their headings, how a cell's text is made
// and what the window sorts by. The window adds only its colours and widths.
#pragma once

#include "history/HistoryDatabase.h"
#include "history/Maintenance.h"
#include "record/NumberFormat.h"
#include "upkeep/Wheelsets.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The text of a cell without a value: no operation, no kilometres, no date.
inline constexpr std::string_view NoValueText = "-";

// How the cells write numbers: the window in German, odoline-cli in the user's locale.
struct THistoryNumberFormat {
    TNumberSeparators Separators;  // of the kilometres
    bool GroupDays = false;        // day counts grouped by Separators.thousands as well ("1.902")
};

// What a cell sorts by: its number, then its text; an empty cell has none. Text points into
// the row.
struct THistorySortKey {
    bool Has = false;
    double Number = 0;
    std::string_view Text;
};
// Whether a comes before b in ascending or descending order; a cell without a key comes last
// in either.
bool SortsBefore(const THistorySortKey& a, const THistorySortKey& b, bool ascending);

// A wagon of the list and what its maintenance dates say on the day the list counts from.
struct TWagonLine {
    TWagonSummary Wagon;
    TWagonDue Due;
};

// A column of a list of Rows.
template <typename Row>
struct THistoryColumn {
    std::string Header{};        // odoline-cli's heading, and the window's unless WindowHeader
    std::string WindowHeader{};  // the window's heading where it differs; empty: Header
    std::string ToolTip{};       // the window's tool tip of the heading; empty: none
    bool AlignRight = false;     // a number: right-aligned in the window
    bool InWindow = true;        // false: the window shows it otherwise (overdue: the row's colours)
    // The cell's text; empty where a text of the row is empty.
    std::function<std::string(const Row&, const THistoryNumberFormat&)> Text{};
    // What the window sorts by; empty where it does not sort.
    std::function<THistorySortKey(const Row&)> Key{};
    // Whether the cell is a due date that has passed; empty: never.
    std::function<bool(const Row&)> Overdue{};
    // Whether the cell is a due date within SoonDays; empty: never.
    std::function<bool(const Row&)> Soon{};

    const std::string& WindowHeading() const { return WindowHeader.empty() ? Header : WindowHeader; }
};
using TWagonColumn = THistoryColumn<TWagonLine>;
using TOperationColumn = THistoryColumn<THistoryOperation>;
using TDayColumn = THistoryColumn<TKnownDay>;
using TFitmentColumn = THistoryColumn<TFitment>;

// The wagon list: the wagon number (first: the history gives the list in its order), the
// newest operation, kilometres, the mean of 90 days, the days since each maintenance; for
// each maintenance with an interval its due date (the earlier of months and kilometres) and
// the days left, with a kilometre interval the kilometres since and left; with intervals the
// nearest due date and whether any is overdue; last the hints.
// workshops: with the column "Werkstatt" after the operation (the history holds the fleet's
// entries, or a fleet server is set).
std::vector<TWagonColumn> WagonColumns(const TMaintenanceIntervals& intervals, bool workshops = false);
// One wagon's operations: date, kind, (workshop,) serial number, firmware, operator,
// kilometres, file.
std::vector<TOperationColumn> OperationColumns(bool workshops = false);
// A wagon's logbook days: date, kilometre reading, daily kilometres, counter serial number.
std::vector<TDayColumn> DayColumns();
// A wheelset's fitments: number, wagon, position, first and last day, kilometres, unknown
// days, revision offset, whether it carries the counter.
std::vector<TFitmentColumn> FitmentColumns();

// The heading of the hints columns.
inline constexpr std::string_view HintsHeader = "Hinweise";

// A field of the history's CSV: "'" before a text a spreadsheet would take for a formula
// ("=", "+", "-", "@", a tab or a carriage return first; not the "-" of an empty cell nor a
// negative number); quoted when it holds the separator ";", a quote or a line break.
std::string HistoryCsvField(const std::string& text);
// A line of fields, joined by ";" (no line end).
std::string HistoryCsvLine(const std::vector<std::string>& fields);

// The heading of the workshop columns.
inline constexpr std::string_view WorkshopHeader = "Werkstatt";

}  // namespace odoline
