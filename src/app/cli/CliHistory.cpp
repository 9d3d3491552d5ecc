// odoline-cli history: the wagons of the history, one wagon's operations, and the import of
// the export folders.
#include "CliCommon.h"

#include "HistoryRecorder.h"
#include "fleet/FleetSync.h"
#include "history/HistoryColumns.h"
#include "record/Dates.h"
#include "text/Codepage1252.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace odoline::cli {

namespace {

// Whether a spreadsheet would take the cell for a formula: it begins with "=", "+", "-", "@",
// a tab or a carriage return. The "-" of a cell without a value and a negative number are none.
bool LooksLikeFormula(const std::string& text)
{
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return false;
    if (text == NoValueText)
        return false;
    const bool number = text.size() > 1 && text.front() == '-' &&
                        text.find_first_not_of("0123456789.,", 1) == std::string::npos &&
                        std::isdigit(static_cast<unsigned char>(text[1]));
    return !number;
}

// A CSV field: "'" before a text a spreadsheet would take for a formula (the cells hold wagon
// numbers, serial numbers and file names of counters and imported files); quoted when it holds
// the separator, a quote or a line break.
std::string CsvField(const std::string& text)
{
    const std::string cell = LooksLikeFormula(text) ? "'" + text : text;
    if (cell.find_first_of(";\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Rows printed as CSV, or as columns padded to their widest text (in characters).
void PrintTable(const std::vector<std::vector<std::string>>& rows, bool csv)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], Utf8Length(row[i]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (csv) {
                line += (i ? ";" : "") + CsvField(row[i]);
            } else {
                line += row[i];
                if (i + 1 < row.size())
                    line += std::string(widths[i] - Utf8Length(row[i]) + 2, ' ');
            }
        }
        // Whether on the terminal or in a file that is shown there later.
        std::cout << TerminalText(line) << '\n';
    }
}

// A list of the history as a table: the headings, then a line a row; a cell without a text
// shows "-", so that no column of the printed table is blank.
template <typename Row>
std::vector<std::vector<std::string>> TableOf(const std::vector<THistoryColumn<Row>>& columns,
                                              const std::vector<Row>& rows,
                                              const THistoryNumberFormat& format)
{
    std::vector<std::vector<std::string>> table(1);
    for (const THistoryColumn<Row>& column : columns)
        table.front().push_back(column.Header);
    for (const Row& row : rows) {
        std::vector<std::string>& line = table.emplace_back();
        for (const THistoryColumn<Row>& column : columns) {
            std::string text = column.Text(row, format);
            line.push_back(text.empty() ? std::string(NoValueText) : std::move(text));
        }
    }
    return table;
}

}  // namespace

int History(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config)
{
    bool csv = false, import = false, portable = false;
    std::optional<std::string> wagon;
    for (const std::string& a : args) {
        if (a == "--csv") {
            csv = true;
        } else if (a == "--import") {
            import = true;
        } else if (a == "PQZN") {
            portable = true;
        } else if (a.rfind("-", 0) == 0 || wagon) {
            std::cerr << "odoline-cli: history kennt \"" << a
                      << "\" nicht\n(odoline-cli --help zeigt den Aufruf)\n";
            return ExitUsage;
        } else {
            wagon = a;
        }
    }
    if (import && (wagon || csv)) {
        std::cerr << "odoline-cli: history --import nimmt keinen Wagen und kein --csv\n";
        return ExitUsage;
    }
    TSession session;
    if (const auto failed = OpenSettings(session, portable, argv0, config))
        return *failed;
    TMainFormCore& core = *session.core;
    TImportReport firstImport;
    if (const TResult r = OpenHistory(core.Context, &firstImport); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (!firstImport.Problems.empty())
        std::cerr << ConsoleText(ImportReportText(firstImport)) << '\n';

    if (import) {
        const TImportReport report =
            ImportExportFiles(core.Context.History, ExportFolders(core.Context.Folders));
        std::cout << ConsoleText(ImportReportText(report)) << '\n';
        if (!report.Database)
            return ExitEnvironment;
        return report.Problems.empty() ? ExitOk : ExitExportFailed;
    }

    const THistoryNumberFormat format{core.Context.Separators, false};
    const bool workshops = HistoryShowsWorkshops(core.Context.Preset.PresetText, core.Context.History);
    if (!wagon) {
        std::vector<TWagonSummary> wagons;
        if (const TResult r = core.Context.History.Wagons(wagons); !r) {
            std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
            return ExitEnvironment;
        }
        const TMaintenanceIntervals intervals = MaintenanceIntervalsOf(core.Context.Preset.PresetText);
        const int today = DayNumberOf(core.Context.Env.Now());
        std::vector<TWagonLine> lines;
        for (const TWagonSummary& w : wagons)
            lines.push_back({w, WagonDueOf(w, intervals, today)});
        PrintTable(TableOf(WagonColumns(intervals, workshops), lines, format), csv);
        return ExitOk;
    }

    std::vector<THistoryOperation> operations;
    if (const TResult r = core.Context.History.Operations(*wagon, operations); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (operations.empty()) {
        std::cerr << "Fehler: Der Wagen \"" << *wagon << "\" ist im Verlauf nicht bekannt.\n";
        return ExitFailed;
    }
    PrintTable(TableOf(OperationColumns(workshops), operations, format), csv);
    return ExitOk;
}

}  // namespace odoline::cli
