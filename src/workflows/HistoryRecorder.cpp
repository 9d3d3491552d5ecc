#include "HistoryRecorder.h"

#include "Environment.h"
#include "history/HistoryPending.h"
#include "record/ExportFiles.h"

#include <exception>

namespace odoline {

namespace {

std::string FileNameOf(const std::string& path) { return Utf8PathText(Utf8Path(path).filename()); }

}  // namespace

void ReportHistoryFailure(TProgramContext& context, const std::string& message)
{
    if (context.HistoryFailureShown)
        return;
    context.HistoryFailureShown = true;
    context.Env.ShowMessage(
        message + "\r\rDie Exportdateien sind davon nicht betroffen. Diese Meldung erscheint in diesem "
                  "Programmlauf nur einmal.",
        HistoryCaption, TMessageIcon::Warning);
}

namespace {

TResult OpenHistoryFile(TProgramContext& context)
{
    if (context.History.IsOpen())
        return TResult::Success();
    return context.History.Open(HistoryDatabasePath(context.Folders));
}

// The first use of a history file reads the export files that are already there.
TResult ImportOnce(TProgramContext& context, TImportReport* firstImport)
{
    if (context.History.ImportDone())
        return TResult::Success();
    TImportReport report = ImportExportFiles(context.History, ExportFolders(context.Folders));
    TResult r = report.Database;
    if (r)
        r = context.History.SetImportDone();
    if (firstImport)
        *firstImport = std::move(report);
    return r;
}

// The entries kept beside the history, added now that it opens; those it does not take stay
// kept for the next time, and a file that cannot be used is named once per run.
void AddKeptEntries(TProgramContext& context)
{
    const TPendingReport report = AddPendingEntries(context.History);
    if (report.Problems.empty())
        return;
    std::string text = "Aufbewahrte Verlaufseinträge konnten nicht nachgetragen werden:";
    for (const std::string& p : report.Problems)
        text += "\r" + p;
    ReportHistoryFailure(context, text);
}

// The message of an entry the history did not take, and where it went instead.
void KeepAndReport(TProgramContext& context, const THistoryEntry& entry, const std::string& failure)
{
    const std::string path = HistoryDatabasePath(context.Folders);
    const TResult kept = KeepPendingEntry(path, entry);
    ReportHistoryFailure(context, failure + "\r\r" +
                                      (kept ? "Der Eintrag wurde neben dem Verlauf aufbewahrt (" +
                                                  PendingEntriesFolder(path) +
                                                  ") und wird beim nächsten Start oder Vorgang nachgetragen."
                                            : kept.message + "\rDer Eintrag fehlt im Verlauf."));
}

}  // namespace

TResult OpenHistory(TProgramContext& context, TImportReport* firstImport)
{
    if (TResult r = OpenHistoryFile(context); !r)
        return r;
    TResult r = ImportOnce(context, firstImport);
    AddKeptEntries(context);
    return r;
}

std::string HistoryTimeOf(LocalDateTime moment)
{
    return *HistoryTimeFromStamp(FormatTimeStamp(CivilDateTimeOf(moment)));
}

std::optional<std::string> SavedExportTime(const TRecordOnScreen& record)
{
    for (const std::string& path : record.SavedExportFiles)
        if (const auto name = ParseExportFileName(FileNameOf(path)))
            return HistoryTimeFromStamp(name->Stamp);
    return std::nullopt;
}

THistoryEntry HistoryEntryOf(const TRecordOnScreen& record, const TCounterConnection& counter,
                             THistoryKind kind, std::string at)
{
    THistoryEntry entry;
    entry.Kind = kind;
    entry.At = std::move(at);
    TakeMaintenanceLines(entry, MaintenanceLines(MaintenanceScreenOf(record.Screen)));
    // The serial number the counter gave, never a text typed over it.
    entry.Serial = counter.RecordSerial;
    entry.Firmware = counter.RecordFirmware;
    if (kind == THistoryKind::Read && !record.Fahrtenbuch.empty()) {
        std::string wagon;
        if (ParseLogbookLines(record.Fahrtenbuch, wagon, entry.Logbook))
            entry.Logbook.clear();
    }
    // The file the operation saved names it, so that an import does not add it again. A
    // zeroing saves none (those of an earlier read are not its own).
    if (kind == THistoryKind::Zeroing || kind == THistoryKind::ZeroingUnconfirmed)
        return entry;
    for (const std::string& path : record.SavedExportFiles) {
        const std::string name = FileNameOf(path);
        const auto parsed = ParseExportFileName(name);
        if (parsed && (entry.File.empty() || parsed->Maintenance))
            entry.File = name;
    }
    return entry;
}

void RecordHistory(TProgramContext& context, const THistoryEntry& entry)
{
    bool recorded = false;
    try {
        // The entry first: the files this operation saved are then known to the first import,
        // and the entry keeps what only the device gave (the firmware).
        TResult r = OpenHistoryFile(context);
        if (r)
            AddKeptEntries(context);
        if (r)
            r = context.History.Record(entry);
        recorded = r.ok;
        TImportReport firstImport;
        if (r)
            r = ImportOnce(context, &firstImport);
        if (!r && recorded)
            ReportHistoryFailure(context, r.message);
        else if (!r)
            KeepAndReport(context, entry, r.message);
        if (!firstImport.Problems.empty())
            context.Env.ShowMessage(ImportReportText(firstImport), HistoryCaption, TMessageIcon::Information);
    } catch (const std::exception&) {
        const std::string failure = HistoryFailureText(HistoryDatabasePath(context.Folders),
                                                       "gespeichert werden", "Unerwarteter Fehler.");
        if (recorded)
            ReportHistoryFailure(context, failure);
        else
            KeepAndReport(context, entry, failure);
    }
}

std::vector<std::string> SentRowLines(const std::vector<TSentRow>& rows)
{
    std::vector<std::string> lines;
    for (const TSentRow& row : rows)
        lines.push_back(row.Key + ";" + row.Value);
    return lines;
}

THistoryEntry BrokenWriteEntry(const TCounterIdentity& counter, std::string firmware, std::string at,
                               const std::vector<TSentRow>& confirmed,
                               const std::vector<TSentRow>& unconfirmed)
{
    THistoryEntry entry;
    entry.Kind = THistoryKind::WriteBroken;
    entry.At = std::move(at);
    entry.Serial = counter.Serial;
    entry.Wagon = TrimWagonNumber(counter.Wagon.value_or(std::string()));
    entry.Firmware = std::move(firmware);
    entry.Record = SentRowLines(confirmed);
    entry.Unconfirmed = SentRowLines(unconfirmed);
    return entry;
}

}  // namespace odoline
