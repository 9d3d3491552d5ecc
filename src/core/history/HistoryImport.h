// Reading the export files that exist (export folder and its archive) into the history, so
// that it starts full. Files that cannot be read are listed, never fatal.
#pragma once

#include "history/HistoryDatabase.h"
#include "settings/DataFolders.h"
#include "settings/Preset.h"

#include <optional>
#include <string>
#include <vector>

namespace odoline {

// The history file in the settings folder.
std::string HistoryDatabasePath(const TDataFolders& folders);

struct TImportProblem {
    std::string File;  // full name
    std::string Reason;
};

struct TImportReport {
    int Entries = 0;  // operations added
    int Known = 0;    // operations already in the history
    int Days = 0;     // logbook days read from the files
    std::vector<TImportProblem> Problems;
    TResult Database;  // not ok when the history could not be written: nothing was added
};

// Reads every export file ("Wartung …" / "Fahrten …" + "lesen " / "schreiben " + wagon + "_"
// + time stamp + ".csv") in the folders (not their subfolders) into db, in one transaction.
// A maintenance file and the logbook file of the same name make one entry. A file already
// imported (or saved by an operation that was recorded) is skipped.
TImportReport ImportExportFiles(THistoryDatabase& db, const std::vector<std::string>& folders);

// The export folder and its archive.
std::vector<std::string> ExportFolders(const TDataFolders& folders);

// "12 Vorgänge eingelesen, 3 schon bekannt; 2 Dateien nicht lesbar:" and one line per problem
// ("<file>: <reason>"), lines separated by "\r".
std::string ImportReportText(const TImportReport& report);

// --- Maintenance hints ---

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
    bool Overdue = false;
};
TWagonDue WagonDueOf(const TWagonSummary& wagon, const TMaintenanceIntervals& intervals, int today);

}  // namespace odoline
