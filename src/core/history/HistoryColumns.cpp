/*
 * Builds the column lists of the history's wagon, operation, logbook day and wheelset fitment
 * tables. Each column pairs its headings and tool tip with std::function callbacks that make a
 * cell's text from a row and a number format. Wagon columns also get callbacks for a sort key and
 * for due-date flags; callers run all of these once per row. Small helpers turn missing values
 * into NoValueText, and empty optionals into keys that SortsBefore puts last. Which maintenance
 * columns the wagon list gets depends on the intervals that are set. HistoryCsvField and
 * HistoryCsvLine escape such texts into semicolon-separated lines.
 */
#include "history/HistoryColumns.h"

#include <cctype>

namespace odoline {

namespace {

using TFormat = THistoryNumberFormat;

// An empty time string means no time is known, so NoValueText is shown instead of passing it to
// HistoryTimeText.
std::string TimeText(const std::string& at)
{
    return at.empty() ? std::string(NoValueText) : HistoryTimeText(at);
}

std::string KindText(std::optional<THistoryKind> kind)
{
    return std::string(kind ? HistoryKindText(*kind) : NoValueText);
}

std::string KilometresText(std::optional<double> km, const TFormat& format)
{
    return km ? FormatNumber(*km, format.Separators) : std::string(NoValueText);
}

// The value is negated in long long so that the smallest int still turns into its digits without
// overflow. With GroupDays the loop inserts the separator every three digits from the right. With
// '.' as separator, -1902 gives 1902, then 1.902, then -1.902; 1234567 gives 1234.567 and then
// 1.234.567. Working from right to left means no insertion moves a position still to be visited.
std::string DaysText(std::optional<int> days, const TFormat& format)
{
    if (!days)
        return std::string(NoValueText);
    const long long n = *days;
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (format.GroupDays)
        for (std::size_t i = digits.size(); i > 3; i -= 3)
            digits.insert(i - 3, format.Separators.thousands);
    return (n < 0 ? "-" : "") + digits;
}

std::string DateText(std::optional<int> day)
{
    return day ? HistoryDateText(*day) : std::string(NoValueText);
}

std::string RemainingKmText(std::optional<double> km, const TFormat& format)
{
    return km ? WholeKmText(*km, format.Separators) : std::string(NoValueText);
}

// Every text key has Number 0, so two keys made here compare on their text alone.
THistorySortKey TextKey(std::string_view text) { return {true, 0, text}; }

// No value gives an empty key, which SortsBefore puts last. Any value is compared as a double,
// with Text left empty.
template <typename T>
THistorySortKey NumberKey(std::optional<T> value)
{
    return value ? THistorySortKey{true, static_cast<double>(*value), {}} : THistorySortKey{};
}

// The columns of a maintenance level with an interval: its due date, the days left and, with a
// kilometre interval, the kilometres since and left.
void AddDueColumns(std::vector<TWagonColumn>& columns, const TMaintenanceKind& m, std::optional<int> months,
                   std::optional<int> km)
{
    // A kind with neither a month nor a kilometre interval gets no due columns at all.
    if (!months && !km)
        return;
    const std::string name(m.Name);
    // The tool tip spells out the rule. A kind named X with 24 months and no kilometre interval
    // gets: Letzte X + 24 Monate (Voreinstellung INTERVALL_X). With both intervals, " oder " joins
    // the month and kilometre parts, and both setting names appear joined by ", ".
    std::string rule = "Letzte " + name + " + ";
    if (months)
        rule += std::to_string(*months) + " Monate" + (km ? " oder " : "");
    if (km)
        rule += WholeKmText(*km, TNumberSeparators{}) +
                " km, was zuerst kommt (km-Datum aus dem Mittel der letzten "
                "90 bekannten Tage)";
    rule += " (Voreinstellung " + std::string(months ? "INTERVALL_" + name : "") +
            (months && km ? ", " : "") + (km ? "INTERVALL_" + name + "_KM" : "") + ")";
    // Each lambda captures m by value, a copy of the kind, and reads the wagon's values through
    // its member pointers. Only this due-date column carries Overdue and Soon.
    columns.push_back({.Header = name + " fällig",
                       .ToolTip = rule,
                       .Text = [m](const TWagonLine& l, const TFormat&) { return DateText(l.Due.*m.Due); },
                       .Key = [m](const TWagonLine& l) { return NumberKey(l.Due.*m.Due); },
                       .Overdue = [m](const TWagonLine& l) { return l.Due.*m.Overdue; },
                       .Soon = [m](const TWagonLine& l) { return (l.Due.*m.Level).Soon; }});
    // The days-left column is added for any interval; the two kilometre columns that follow are
    // added only with a kilometre interval.
    columns.push_back(
        {.Header = name + " Rest Tage",
         .AlignRight = true,
         .Text = [m](const TWagonLine& l,
                     const TFormat& f) { return DaysText((l.Due.*m.Level).RemainingDays, f); },
         .Key = [m](const TWagonLine& l) { return NumberKey((l.Due.*m.Level).RemainingDays); }});
    if (!km)
        return;
    columns.push_back({.Header = "km seit " + name,
                       .ToolTip = "Summe der Tageskilometer seit der letzten " + name +
                                  "; fehlen Tage im Verlauf, eine Untergrenze",
                       .AlignRight = true,
                       .Text =
                           [m](const TWagonLine& l, const TFormat& f) {
                               // A level without Since shows NoValueText, and its key below is
                               // empty, so such a wagon sorts last.
                               const std::optional<TKmSince>& since = (l.Due.*m.Level).Since;
                               return since ? KmSinceText(*since, f.Separators) : std::string(NoValueText);
                           },
                       .Key =
                           [m](const TWagonLine& l) {
                               const std::optional<TKmSince>& since = (l.Due.*m.Level).Since;
                               return since ? NumberKey(std::optional<double>(since->Km)) : THistorySortKey{};
                           }});
    columns.push_back(
        {.Header = name + " Rest km",
         .AlignRight = true,
         .Text = [m](const TWagonLine& l,
                     const TFormat& f) { return RemainingKmText((l.Due.*m.Level).RemainingKm, f); },
         .Key = [m](const TWagonLine& l) { return NumberKey((l.Due.*m.Level).RemainingKm); }});
}

}  // namespace

// When either key is missing, the result is true only for a present a against a missing b. So
// keyless cells go last in both directions, and two keyless cells count as equal. Otherwise the
// number decides and the text only breaks ties; both comparisons are reversed when descending.
bool SortsBefore(const THistorySortKey& a, const THistorySortKey& b, bool ascending)
{
    if (!a.Has || !b.Has)
        return a.Has && !b.Has;
    if (a.Number != b.Number)
        return ascending ? a.Number < b.Number : b.Number < a.Number;
    return ascending ? a.Text < b.Text : b.Text < a.Text;
}

std::vector<TWagonColumn> WagonColumns(const TMaintenanceIntervals& intervals, bool workshops)
{
    // The first five columns come in a fixed order, and the optional workshop column is inserted
    // among them.
    std::vector<TWagonColumn> columns{
        {.Header = "Wagennummer",
         .Text = [](const TWagonLine& l, const TFormat&) { return l.Wagon.Wagon; },
         .Key = [](const TWagonLine& l) { return TextKey(l.Wagon.Wagon); }},
        {.Header = "Zuletzt gelesen",
         .Text = [](const TWagonLine& l, const TFormat&) { return TimeText(l.Wagon.LastAt); },
         .Key =
             [](const TWagonLine& l) {
                 return l.Wagon.LastAt.empty() ? THistorySortKey{} : TextKey(l.Wagon.LastAt);
             }},
        {.Header = "Vorgang",
         .Text = [](const TWagonLine& l, const TFormat&) { return KindText(l.Wagon.LastKind); },
         .Key =
             [](const TWagonLine& l) {
                 return l.Wagon.LastKind ? TextKey(HistoryKindText(*l.Wagon.LastKind)) : THistorySortKey{};
             }},
        {.Header = "Kilometerstand",
         .AlignRight = true,
         .Text = [](const TWagonLine& l, const TFormat& f) { return KilometresText(l.Wagon.Km, f); },
         .Key = [](const TWagonLine& l) { return NumberKey(l.Wagon.Km); }},
        {.Header = "km/Tag (90 Tage)",
         .WindowHeader = "Ø km/Tag (90 Tage)",
         .AlignRight = true,
         .Text = [](const TWagonLine& l, const TFormat& f) { return KilometresText(l.Wagon.Avg90, f); },
         .Key = [](const TWagonLine& l) { return NumberKey(l.Wagon.Avg90); }},
    };
    // Index 3 puts the workshop column after Vorgang and before Kilometerstand.
    if (workshops)
        columns.insert(columns.begin() + 3,
                       {.Header = std::string(WorkshopHeader),
                        .ToolTip = "Die Werkstatt des neuesten Vorgangs, wie der Flottenserver sie kennt",
                        .Text = [](const TWagonLine& l, const TFormat&) { return l.Wagon.Workshop; },
                        .Key =
                            [](const TWagonLine& l) {
                                return l.Wagon.Workshop.empty() ? THistorySortKey{}
                                                                : TextKey(l.Wagon.Workshop);
                            }});
    // All the "Tage seit" columns come before all the due columns, because the two loops over
    // MaintenanceKinds run one after the other.
    for (const TMaintenanceKind& m : MaintenanceKinds)
        columns.push_back(
            {.Header = "Tage seit " + std::string(m.Name),
             .AlignRight = true,
             .Text = [m](const TWagonLine& l, const TFormat& f) { return DaysText(l.Due.*m.Since, f); },
             .Key = [m](const TWagonLine& l) { return NumberKey(l.Due.*m.Since); }});
    for (const TMaintenanceKind& m : MaintenanceKinds)
        AddDueColumns(columns, m, intervals.*m.Months, intervals.*m.Km);
    // The nearest due date and the overdue flag are added only when Any reports at least one
    // interval.
    if (intervals.Any()) {
        columns.push_back({.Header = "Nächste Fälligkeit",
                           .ToolTip = "Das früheste Fälligkeitsdatum aller Stufen",
                           .Text = [](const TWagonLine& l, const TFormat&) { return DateText(l.Due.Next); },
                           .Key = [](const TWagonLine& l) { return NumberKey(l.Due.Next); },
                           .Overdue = [](const TWagonLine& l) { return l.Due.Overdue; },
                           .Soon = [](const TWagonLine& l) { return l.Due.Soon; }});
        // This column has no Key, so nothing sorts by it.
        columns.push_back(
            {.Header = "Überfällig", .InWindow = false, .Text = [](const TWagonLine& l, const TFormat&) {
                 return std::string(l.Due.Overdue ? "ja" : "nein");
             }});
    }
    // The hints column is always pushed last, after any due columns.
    columns.push_back({.Header = std::string(HintsHeader),
                       .ToolTip = "Prüfziffer der Wagennummer, unplausible Messwerte, Radsätze und Zähler an "
                                  "zwei Wagen",
                       .Text = [](const TWagonLine& l, const TFormat&) { return l.Wagon.Hints; },
                       .Key =
                           [](const TWagonLine& l) {
                               return l.Wagon.Hints.empty() ? THistorySortKey{} : TextKey(l.Wagon.Hints);
                           }});
    return columns;
}

// None of these columns sets Key, Overdue or Soon, so they only make text.
std::vector<TOperationColumn> OperationColumns(bool workshops)
{
    using TOp = THistoryOperation;
    std::vector<TOperationColumn> columns{
        {.Header = "Datum", .Text = [](const TOp& o, const TFormat&) { return TimeText(o.At); }},
        {.Header = "Vorgang", .Text = [](const TOp& o, const TFormat&) { return KindText(o.Kind); }},
        {.Header = "Seriennummer", .Text = [](const TOp& o, const TFormat&) { return o.Serial; }},
        {.Header = "Firmware", .Text = [](const TOp& o, const TFormat&) { return o.Firmware; }},
        {.Header = "Bearbeiter", .Text = [](const TOp& o, const TFormat&) { return o.Operator; }},
        {.Header = "Kilometerstand",
         .AlignRight = true,
         .Text = [](const TOp& o, const TFormat& f) { return KilometresText(o.Km, f); }},
        {.Header = "Datei", .Text = [](const TOp& o, const TFormat&) { return o.File; }},
    };
    // Index 2 puts the workshop column between Vorgang and Seriennummer.
    if (workshops)
        columns.insert(columns.begin() + 2,
                       {.Header = std::string(WorkshopHeader),
                        .Text = [](const TOp& o, const TFormat&) { return o.Workshop; }});
    return columns;
}

// These cells only format TKnownDay values; kilometres use the format's separators.
std::vector<TDayColumn> DayColumns()
{
    using TDay = TKnownDay;
    return {
        {.Header = "Datum", .Text = [](const TDay& d, const TFormat&) { return HistoryDateText(d.Day); }},
        {.Header = "Kilometerstand",
         .AlignRight = true,
         .Text = [](const TDay& d, const TFormat& f) { return FormatNumber(d.Km, f.Separators); }},
        {.Header = "Tageskilometer",
         .AlignRight = true,
         .Text = [](const TDay& d, const TFormat& f) { return FormatNumber(d.DayKm, f.Separators); }},
        {.Header = "Seriennummer", .Text = [](const TDay& d, const TFormat&) { return d.Serial; }},
    };
}

// Position is written with std::to_string, without the format's separators.
std::vector<TFitmentColumn> FitmentColumns()
{
    using TFit = TFitment;
    return {
        {.Header = "Radsatz", .Text = [](const TFit& f, const TFormat&) { return f.Number; }},
        {.Header = "Wagen", .Text = [](const TFit& f, const TFormat&) { return f.Wagon; }},
        {.Header = "Position",
         .AlignRight = true,
         .Text = [](const TFit& f, const TFormat&) { return std::to_string(f.Position); }},
        {.Header = "Erster Tag",
         .Text = [](const TFit& f, const TFormat&) { return HistoryDateText(f.FirstDay); }},
        {.Header = "Letzter Tag",
         .Text = [](const TFit& f, const TFormat&) { return HistoryDateText(f.LastDay); }},
        {.Header = "km",
         .ToolTip = "Summe der Tageskilometer vom Tag nach dem ersten bis zum letzten Tag",
         .AlignRight = true,
         .Text = [](const TFit& f, const TFormat& fm) { return WholeKmText(f.Km.Km, fm.Separators); }},
        {.Header = "Tage unbekannt",
         .AlignRight = true,
         .Text = [](const TFit& f, const TFormat& fm) { return DaysText(f.Km.UnknownDays, fm); }},
        {.Header = "Revisionsstand km",
         .ToolTip = "DifferenzRadsatz n/km der letzten Wartungsdaten",
         .AlignRight = true,
         .Text = [](const TFit& f, const TFormat& fm) { return RemainingKmText(f.OffsetKm, fm); }},
        {.Header = "Zähler",
         .ToolTip = "Trägt den Zähler (RadsatznummerLLZ)",
         .Text = [](const TFit& f, const TFormat&) { return std::string(f.CarriesCounter ? "ja" : "nein"); }},
    };
}

// A leading '=', '+', '-', '@', tab or carriage return marks a formula, except for the lone "-"
// that is NoValueText.
std::string HistoryCsvField(const std::string& text)
{
    bool formula = !text.empty() &&
                   std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
                   text != NoValueText;
    // A '-' followed by a digit, with nothing after it but digits, '.' and ',', is a negative
    // number and keeps its text. So -12,5 stays as it is, while -A, -.5 and -1-2 each get the
    // apostrophe.
    if (formula && text.front() == '-' && text.size() > 1 &&
        text.find_first_not_of("0123456789.,", 1) == std::string::npos &&
        std::isdigit(static_cast<unsigned char>(text[1])))
        formula = false;
    // The apostrophe goes in before quoting, so a prefixed cell that also holds ';' is quoted with
    // the apostrophe inside the quotes.
    const std::string cell = formula ? "'" + text : text;
    // A cell without ';', a quote or a line break goes out without quotes.
    if (cell.find_first_of(";\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    // Each quote is doubled inside the surrounding quotes, so a"b;c becomes "a""b;c".
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string HistoryCsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    // The separator goes only between fields, so an empty list gives an empty line and one field
    // gives that field alone.
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? ";" : "") + HistoryCsvField(fields[i]);
    return line;
}

}  // namespace odoline
