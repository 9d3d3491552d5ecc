// Reading the export files that exist (export folder and its archive) into the history, so
// that it starts full. Files that cannot be read are listed, never fatal.
#pragma once

#include "history/HistoryDatabase.h"
#include "settings/DataFolders.h"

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

}  // namespace odoline
