#include "HistoryRecorder.h"

#include "Environment.h"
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

}  // namespace

TResult OpenHistory(TProgramContext& context, TImportReport* firstImport)
{
    if (TResult r = OpenHistoryFile(context); !r)
        return r;
    return ImportOnce(context, firstImport);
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
    if (kind == THistoryKind::Zeroing)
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
    try {
        // The entry first: the files this operation saved are then known to the first import,
        // and the entry keeps what only the device gave (the firmware).
        TResult r = OpenHistoryFile(context);
        if (r)
            r = context.History.Record(entry);
        TImportReport firstImport;
        if (r)
            r = ImportOnce(context, &firstImport);
        if (!r)
            ReportHistoryFailure(context, r.message);
        if (!firstImport.Problems.empty())
            context.Env.ShowMessage(ImportReportText(firstImport), HistoryCaption, TMessageIcon::Information);
    } catch (const std::exception&) {
        ReportHistoryFailure(context, HistoryFailureText(HistoryDatabasePath(context.Folders),
                                                         "gespeichert werden", "Unerwarteter Fehler."));
    }
}

}  // namespace odoline
