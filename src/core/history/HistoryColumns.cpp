#include "history/HistoryColumns.h"

namespace odoline {

namespace {

using TFormat = THistoryNumberFormat;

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

THistorySortKey TextKey(std::string_view text) { return {true, 0, text}; }

template <typename T>
THistorySortKey NumberKey(std::optional<T> value)
{
    return value ? THistorySortKey{true, static_cast<double>(*value), {}} : THistorySortKey{};
}

}  // namespace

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
    for (const TMaintenanceKind& m : MaintenanceKinds)
        columns.push_back(
            {.Header = "Tage seit " + std::string(m.Name),
             .AlignRight = true,
             .Text = [m](const TWagonLine& l, const TFormat& f) { return DaysText(l.Due.*m.Since, f); },
             .Key = [m](const TWagonLine& l) { return NumberKey(l.Due.*m.Since); }});
    for (const TMaintenanceKind& m : MaintenanceKinds) {
        const std::optional<int> months = intervals.*m.Months;
        if (!months)
            continue;
        const std::string name(m.Name);
        columns.push_back(
            {.Header = name + " fällig",
             .ToolTip = "Letzte " + name + " + " + std::to_string(*months) +
                        " Monate (Voreinstellung INTERVALL_" + name + ")",
             .Text = [m](const TWagonLine& l, const TFormat&) { return DateText(l.Due.*m.Due); },
             .Key = [m](const TWagonLine& l) { return NumberKey(l.Due.*m.Due); },
             .Overdue = [m](const TWagonLine& l) { return l.Due.*m.Overdue; }});
    }
    if (intervals.Any())
        columns.push_back(
            {.Header = "Überfällig", .InWindow = false, .Text = [](const TWagonLine& l, const TFormat&) {
                 return std::string(l.Due.Overdue ? "ja" : "nein");
             }});
    return columns;
}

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
    if (workshops)
        columns.insert(columns.begin() + 2,
                       {.Header = std::string(WorkshopHeader),
                        .Text = [](const TOp& o, const TFormat&) { return o.Workshop; }});
    return columns;
}

}  // namespace odoline
