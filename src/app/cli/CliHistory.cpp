// odoline-cli history: the wagons of the history, one wagon's operations, and the import of
// the export folders.
#include "CliCommon.h"

#include "HistoryRecorder.h"
#include "fleet/FleetSync.h"
#include "history/HistoryColumns.h"
#include "record/Dates.h"
#include "text/Codepage1252.h"
#include "text/TerminalText.h"
#include "upkeep/WagonBook.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace odoline::cli {

// Two passes over the rows. The first finds each column's widest cell in UTF-8 characters. The
// second pads every cell except a row's last to that width plus two blanks. For example, with
// cells "Wagen" (5) and "123" (3) the width is 5, so "123" is followed by 5-3+2 = 4 blanks.
void PrintTable(const std::vector<std::vector<std::string>>& rows, bool csv)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            // widths grows inside the loop, so a row longer than every earlier one gets new
            // entries, starting at 0, before its index is used.
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], Utf8Length(row[i]));
        }
    for (const auto& row : rows) {
        std::string line;
        if (csv) {
            // In CSV the widths are not used; each row is left to HistoryCsvLine as it is.
            line = HistoryCsvLine(row);
        } else {
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                if (i + 1 < row.size())
                    line += std::string(widths[i] - Utf8Length(row[i]) + 2, ' ');
            }
        }
        // Whether on the terminal or in a file that is shown there later.
        std::cout << TerminalText(line) << '\n';
    }
}

namespace {

// An unreadable history gives ExitEnvironment (4). An empty one still gives ExitOk, printing only
// the heading row.
int PrintWagons(TMainFormCore& core, const THistoryNumberFormat& format, bool workshops, bool csv)
{
    std::vector<TWagonSummary> wagons;
    if (const TResult r = core.Context.History.Wagons(wagons); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    // The due columns depend on the preset's intervals and on today's day number, so the same
    // history shows different remaining days on different days.
    const TMaintenanceIntervals intervals = MaintenanceIntervalsOf(core.Context.Preset.PresetText);
    const int today = DayNumberOf(core.Context.Env.Now());
    std::vector<TWagonLine> lines;
    for (const TWagonSummary& w : wagons)
        lines.push_back({w, WagonDueOf(w, intervals, today)});
    PrintTable(TableOf(WagonColumns(intervals, workshops), lines, format), csv);
    return ExitOk;
}

// One wagon's operations, or with days its whole logbook.
int PrintWagon(TMainFormCore& core, const std::string& wagon, const THistoryNumberFormat& format,
               bool workshops, bool csv, bool days)
{
    // An unreadable history and an unknown wagon are told apart. Book failing gives 4, while a
    // book with neither operations nor days gives 1.
    TWagonBook book;
    if (const TResult r = core.Context.History.Book(wagon, book); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (book.Operations.empty() && book.Days.empty()) {
        std::cerr << "Fehler: Der Wagen \"" << TerminalText(wagon) << "\" ist im Verlauf nicht bekannt.\n";
        return ExitFailed;
    }
    if (days) {
        PrintTable(TableOf(DayColumns(), book.Days, format), csv);
        return ExitOk;
    }
    // The order Book returns is reversed before printing, for the operations only; the --tage
    // table above keeps Book's order.
    std::reverse(book.Operations.begin(), book.Operations.end());
    PrintTable(TableOf(OperationColumns(workshops), book.Operations, format), csv);
    // CSV output stays a single table, so the hints line is added only on the terminal.
    if (csv)
        return ExitOk;
    std::vector<TWagonSummary> summary;
    // A failure of this second query is not reported and does not change the exit code; the hints
    // are then simply missing. Only the summary whose wagon matches exactly and has hints is
    // printed.
    if (core.Context.History.Wagons(summary, wagon))
        for (const TWagonSummary& w : summary)
            if (w.Wagon == wagon && !w.Hints.empty())
                std::cout << TerminalText(std::string(HintsHeader) + ": " + w.Hints) << '\n';
    return ExitOk;
}

}  // namespace

int History(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config)
{
    // Arguments may come in any order. "PQZN" must match exactly. The first other word not
    // starting with "-" is the wagon; a second such word, or any unknown option, is a usage error
    // (2).
    bool csv = false, import = false, portable = false, days = false;
    std::optional<std::string> wagon;
    for (const std::string& a : args) {
        if (a == "--csv") {
            csv = true;
        } else if (a == "--tage") {
            days = true;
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
    // These combinations are checked only after the loop, because the flags may come before or
    // after the wagon.
    if (import && (wagon || csv || days)) {
        std::cerr << "odoline-cli: history --import nimmt keinen Wagen, kein --csv und kein --tage\n";
        return ExitUsage;
    }
    if (days && !wagon) {
        std::cerr
            << "odoline-cli: history --tage braucht einen Wagen\n(odoline-cli --help zeigt den Aufruf)\n";
        return ExitUsage;
    }
    TSession session;
    if (const auto failed = OpenSettings(session, portable, argv0, config))
        return *failed;
    TMainFormCore& core = *session.core;
    // OpenHistory may import on this first open. Its problems are printed on standard error but
    // leave the exit code alone.
    TImportReport firstImport;
    if (const TResult r = OpenHistory(core.Context, &firstImport); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (!firstImport.Problems.empty())
        std::cerr << ConsoleText(ImportReportText(firstImport)) << '\n';

    // The import report is always printed. The exit code is 4 when the database part failed, 6
    // when some files had problems, and 0 otherwise.
    if (import) {
        const TImportReport report =
            ImportExportFiles(core.Context.History, ExportFolders(core.Context.Folders));
        std::cout << ConsoleText(ImportReportText(report)) << '\n';
        if (!report.Database)
            return ExitEnvironment;
        return report.Problems.empty() ? ExitOk : ExitExportFailed;
    }

    // One number format serves every table of this run. Whether the workshop column appears
    // depends on both the preset and the history.
    const THistoryNumberFormat format{core.Context.Separators, false};
    const bool workshops = HistoryShowsWorkshops(core.Context.Preset.PresetText, core.Context.History);
    return wagon ? PrintWagon(core, *wagon, format, workshops, csv, days)
                 : PrintWagons(core, format, workshops, csv);
}

}  // namespace odoline::cli
