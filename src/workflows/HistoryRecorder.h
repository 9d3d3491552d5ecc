// The operations of the window and of odoline-cli go into the history here. Recording never
// fails an operation: a history that cannot be written is reported once per run, and the
// export files are written as before.
#pragma once

#include "CounterIdentity.h"
#include "MainFormCore.h"
#include "history/HistoryImport.h"

#include <optional>
#include <string>
#include <vector>

namespace odoline {

// Opens context.History when it is not open. The first time a history file is used, the export
// files already in the export folder and its archive are read into it; firstImport (when
// given) then receives what that found. Entries kept beside the history (HistoryPending.h)
// are added. Not ok with the German message when the file cannot be opened.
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

// Records the entry, after the entries kept beside the history. When the history cannot take
// it, it is kept beside the history to be added at the next start or operation, and the
// message (once per run) says so.
void RecordHistory(TProgramContext& context, const THistoryEntry& entry);

// --- What an operation that broke off leaves in the history ---

// A value that a write (or a zeroing, its editor's name) sent to a counter.
struct TSentRow {
    std::string Key;      // the key of its history line: the export file's, or the line's
    std::string Caption;  // its name in messages
    std::string Value;    // the text sent
};

// The "key;value" lines of rows.
std::vector<std::string> SentRowLines(const std::vector<TSentRow>& rows);

// The entry of a write that stopped after sending some values, for the counter it went to:
// the values confirmed and those sent without confirmation. A wagon number not known files it
// under the serial number. at: "YYYY-MM-DD hh:mm:ss".
THistoryEntry BrokenWriteEntry(const TCounterIdentity& counter, std::string firmware, std::string at,
                               const std::vector<TSentRow>& confirmed,
                               const std::vector<TSentRow>& unconfirmed);

// The caption of the history's messages.
inline constexpr const char* HistoryCaption = "Verlauf";

}  // namespace odoline
