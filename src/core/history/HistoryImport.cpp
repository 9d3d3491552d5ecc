/*
 * Gathers the export files of the given folders into pairs, each holding one operation's
 * maintenance file and logbook file, then records each pair as one history entry inside a single
 * transaction. Entries whose files the history already knows are counted as known, and unreadable
 * files are listed as problems. A database failure ends the run, leaves the transaction
 * uncommitted and sets the counts to zero. ImportReportText turns the report into the text shown
 * to the user.
 */
#include "history/HistoryImport.h"

#include "Environment.h"
#include "text/TextLines.h"

#include <filesystem>
#include <map>
#include <optional>

namespace odoline {

namespace fs = std::filesystem;

namespace {

// One read or write as its files show it.
struct TFilePair {
    TExportFileName Name;
    std::string MaintenancePath, MaintenanceName;
    std::string LogbookPath, LogbookName;
};

// Returns the read error's message, or nullopt with lines filled from the decoded text.
std::optional<std::string> ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string bytes;
    if (const TResult r = ReadWholeFile(path, bytes); !r)
        return r.message;
    lines = SplitLines(DecodeTextFile(bytes));
    return std::nullopt;
}

}  // namespace

std::string HistoryDatabasePath(const TDataFolders& folders)
{
    // Plain concatenation: UserDataDir must already end with a separator for the file to lie
    // inside it.
    return folders.UserDataDir + std::string(HistoryDatabaseFileName);
}

std::vector<std::string> ExportFolders(const TDataFolders& folders)
{
    std::vector<std::string> dirs;
    // The archive is skipped when it is empty or the same as the export folder, so both set to one
    // folder yields a single entry.
    for (const std::string* dir : {&folders.ExportDir, &folders.ArchiveDir})
        if (!dir->empty() && (dirs.empty() || dirs.front() != *dir))
            dirs.push_back(*dir);
    return dirs;
}

TImportReport ImportExportFiles(THistoryDatabase& db, const std::vector<std::string>& folders)
{
    TImportReport report;
    // Keyed by kind, wagon and time stamp: the two files of one operation. A name found in the
    // export folder and again in the archive is one operation.
    std::map<std::string, TFilePair> pairs;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A folder that cannot be opened, or that fails during iteration, just ends its loop; no
        // problem is reported for it.
        fs::directory_iterator it(Utf8Path(folder), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (!it->is_regular_file(typeEc))
                continue;
            const std::string fileName = Utf8PathText(it->path().filename());
            const auto name = ParseExportFileName(fileName);
            if (!name)
                continue;
            // Kind, wagon and stamp joined by line feeds. The maintenance file and the logbook
            // file of one operation share this key and differ only in the Maintenance flag.
            TFilePair& pair =
                pairs[std::string(HistoryKindKey(name->Kind)) + "\n" + name->Wagon + "\n" + name->Stamp];
            pair.Name = *name;
            std::string& path = name->Maintenance ? pair.MaintenancePath : pair.LogbookPath;
            // Only the first path found for each side is kept, which is the one from the earliest
            // folder in folders.
            if (path.empty()) {
                path = Utf8PathText(it->path());
                (name->Maintenance ? pair.MaintenanceName : pair.LogbookName) = fileName;
            }
        }
    }

    if (pairs.empty())
        return report;
    THistoryTransaction transaction(db);
    report.Database = transaction.Begun();
    if (!report.Database)
        return report;
    for (auto& [key, pair] : pairs) {
        THistoryEntry entry;
        entry.Kind = pair.Name.Kind;
        entry.At = *HistoryTimeFromStamp(pair.Name.Stamp);
        entry.Wagon = pair.Name.Wagon;
        bool haveRecord = false;
        if (!pair.MaintenancePath.empty()) {
            std::vector<std::string> lines;
            auto problem = ReadLines(pair.MaintenancePath, lines);
            if (!problem)
                problem = TakeMaintenanceLines(entry, std::move(lines));
            if (problem)
                report.Problems.push_back({pair.MaintenancePath, *problem});
            else
                haveRecord = true;
        }
        bool haveLogbook = false;
        if (!pair.LogbookPath.empty()) {
            std::vector<std::string> lines;
            std::string wagon;
            auto problem = ReadLines(pair.LogbookPath, lines);
            if (!problem)
                problem = ParseLogbookLines(lines, wagon, entry.Logbook);
            if (problem) {
                report.Problems.push_back({pair.LogbookPath, *problem});
                // A logbook that failed part way may already have added days; clearing them keeps
                // a half-read logbook out of the entry.
                entry.Logbook.clear();
            } else {
                haveLogbook = true;
                // The wagon named inside the logbook replaces the one from the file name only when
                // no maintenance record was read and the logbook names a wagon.
                if (!haveRecord && !wagon.empty())
                    entry.Wagon = wagon;
            }
        }
        if (!haveRecord && !haveLogbook)
            continue;
        // The maintenance file names the operation; a logbook file alone names its own.
        entry.File = haveRecord ? pair.MaintenanceName : pair.LogbookName;
        // Without a maintenance record, the entry's kilometres are those of the last logbook day.
        if (!haveRecord && !entry.Logbook.empty())
            entry.Km = entry.Logbook.back().Km;
        // Checking the logbook name as well catches an operation recorded earlier from its logbook
        // file alone, so its maintenance file found later does not make a second entry.
        if (db.KnowsFile(entry.File) ||
            (haveRecord && !pair.LogbookName.empty() && db.KnowsFile(pair.LogbookName))) {
            ++report.Known;
            continue;
        }
        bool added = false;
        // added reports whether Record stored the entry as new. A database failure stops the loop,
        // and the transaction is then not committed.
        report.Database = db.Record(entry, &added);
        if (!report.Database)
            break;
        if (added) {
            ++report.Entries;
            report.Days += static_cast<int>(entry.Logbook.size());
        } else {
            ++report.Known;
        }
    }
    if (report.Database)
        report.Database = transaction.Commit();
    // Nothing was committed, so no entry or day counts as read in.
    if (!report.Database) {
        report.Entries = 0;
        report.Days = 0;
    }
    return report;
}

std::string ImportReportText(const TImportReport& report)
{
    // Example: Entries 1, Days 30 and Known 2 give "1 Vorgang eingelesen (30 Fahrtenbuchtage), 2
    // schon bekannt."
    std::string text = std::to_string(report.Entries) + (report.Entries == 1 ? " Vorgang" : " Vorgänge") +
                       " eingelesen (" + std::to_string(report.Days) + " Fahrtenbuchtage), " +
                       std::to_string(report.Known) + " schon bekannt.";
    if (!report.Database)
        text += "\r" + report.Database.message;
    if (!report.Problems.empty()) {
        text += "\r\r" + std::to_string(report.Problems.size()) +
                (report.Problems.size() == 1 ? " Datei konnte nicht gelesen werden:"
                                             : " Dateien konnten nicht gelesen werden:");
        for (const TImportProblem& p : report.Problems)
            text += "\r" + p.File + ": " + p.Reason;
    }
    return text;
}

}  // namespace odoline
