// The operations of the window and of odoline-cli go into the history here. Recording never
// fails an operation: a history that cannot be written is reported once per run, and the
// export files are written as before.
#pragma once

#include "MainFormCore.h"
#include "history/HistoryImport.h"

#include <optional>
#include <string>

namespace odoline {

// Opens context.History when it is not open. The first time a history file is used, the export
// files already in the export folder and its archive are read into it; firstImport (when
// given) then receives what that found. Not ok with the German message when the file cannot
// be opened.
TResult OpenHistory(TProgramContext& context, TImportReport* firstImport = nullptr);

// The entry an operation leaves, from the screen: the maintenance lines of the screen, the
// serial number and firmware of the counter that was read, and for a read the logbook lines
// in record.Fahrtenbuch. at: "YYYY-MM-DD hh:mm:ss".
THistoryEntry HistoryEntryOf(const TRecordOnScreen& record, const TCounterConnection& counter,
                             THistoryKind kind, std::string at);

// "YYYY-MM-DD hh:mm:ss" of a moment.
std::string HistoryTimeOf(LocalDateTime moment);
// The time in the names of the export files the last read saved; nothing when it saved none.
std::optional<std::string> SavedExportTime(const TRecordOnScreen& record);

// The message of a history that cannot be used, with the note that the export files are not
// affected; only the first time in a run (HistoryFailureShown).
void ReportHistoryFailure(TProgramContext& context, const std::string& message);

// Records the entry; on failure the message (once per run) and nothing else.
void RecordHistory(TProgramContext& context, const THistoryEntry& entry);

// The caption of the history's messages.
inline constexpr const char* HistoryCaption = "Verlauf";

}  // namespace odoline
