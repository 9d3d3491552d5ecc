#include "HistoryRecorder.h"

#include "Environment.h"
#include "record/ExportFiles.h"

#include <exception>

namespace odoline {

namespace {

std::string FileNameOf(const std::string& path) { return Utf8PathText(Utf8Path(path).filename()); }

}  // namespace

void ReportHistoryFailure(TMainFormCore& core, const std::string& message)
{
    if (core.HistoryFailureShown)
        return;
    core.HistoryFailureShown = true;
    core.Env.ShowMessage(
        message + "\r\rDie Exportdateien sind davon nicht betroffen. Diese Meldung erscheint in diesem "
                  "Programmlauf nur einmal.",
        HistoryCaption, TMessageIcon::Warning);
}

namespace {

TResult OpenHistoryFile(TMainFormCore& core)
{
    if (core.History.IsOpen())
        return TResult::Success();
    return core.History.Open(HistoryDatabasePath(core.Folders));
}

// The first use of a history file reads the export files that are already there.
TResult ImportOnce(TMainFormCore& core, TImportReport* firstImport)
{
    if (core.History.ImportDone())
        return TResult::Success();
    TImportReport report = ImportExportFiles(core.History, ExportFolders(core.Folders));
    TResult r = report.Database;
    if (r)
        r = core.History.SetImportDone();
    if (firstImport)
        *firstImport = std::move(report);
    return r;
}

}  // namespace

TResult OpenHistory(TMainFormCore& core, TImportReport* firstImport)
{
    if (TResult r = OpenHistoryFile(core); !r)
        return r;
    return ImportOnce(core, firstImport);
}

std::string HistoryTimeOf(LocalDateTime moment)
{
    return *HistoryTimeFromStamp(FormatTimeStamp(CivilDateTimeOf(moment)));
}

std::optional<std::string> SavedExportTime(const TMainFormCore& core)
{
    for (const std::string& path : core.SavedExportFiles)
        if (const auto name = ParseExportFileName(FileNameOf(path)))
            return HistoryTimeFromStamp(name->Stamp);
    return std::nullopt;
}

THistoryEntry HistoryEntryOf(const TMainFormCore& core, THistoryKind kind, std::string at)
{
    THistoryEntry entry;
    entry.Kind = kind;
    entry.At = std::move(at);
    TakeMaintenanceLines(entry, MaintenanceLines(MaintenanceScreenOf(core.Screen)));
    // The serial number the counter gave, never a text typed over it.
    entry.Serial = core.RecordSerial;
    entry.Firmware = core.RecordFirmware;
    if (kind == THistoryKind::Read && !core.Fahrtenbuch.empty()) {
        std::string wagon;
        if (ParseLogbookLines(core.Fahrtenbuch, wagon, entry.Logbook))
            entry.Logbook.clear();
    }
    // The file the operation saved names it, so that an import does not add it again. A
    // zeroing saves none (those of an earlier read are not its own).
    if (kind == THistoryKind::Zeroing)
        return entry;
    for (const std::string& path : core.SavedExportFiles) {
        const std::string name = FileNameOf(path);
        const auto parsed = ParseExportFileName(name);
        if (parsed && (entry.File.empty() || parsed->Maintenance))
            entry.File = name;
    }
    return entry;
}

void RecordHistory(TMainFormCore& core, const THistoryEntry& entry)
{
    try {
        // The entry first: the files this operation saved are then known to the first import,
        // and the entry keeps what only the device gave (the firmware).
        TResult r = OpenHistoryFile(core);
        if (r)
            r = core.History.Record(entry);
        TImportReport firstImport;
        if (r)
            r = ImportOnce(core, &firstImport);
        if (!r)
            ReportHistoryFailure(core, r.message);
        if (!firstImport.Problems.empty())
            core.Env.ShowMessage(ImportReportText(firstImport), HistoryCaption, TMessageIcon::Information);
    } catch (const std::exception&) {
        ReportHistoryFailure(core, HistoryFailureText(HistoryDatabasePath(core.Folders), "gespeichert werden",
                                                      "Unerwarteter Fehler."));
    }
}

}  // namespace odoline
