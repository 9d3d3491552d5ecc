// Entries the history could not take when they were made (locked by another program for
// longer than the wait, read-only for a moment, refused): kept beside it, one file each in a
// folder next to the history file, and added at the next start or operation, so that no
// read, write or zeroing goes unrecorded.
#pragma once

#include "Result.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The folder of the kept entries: "Verlauf-ausstehend" beside "Verlauf.sqlite".
std::string PendingEntriesFolder(const std::string& historyPath);

// Keeps the entry in a new file of PendingEntriesFolder (created when missing). Not ok, with
// the German message, when it cannot be kept either.
TResult KeepPendingEntry(const std::string& historyPath, const THistoryEntry& entry);

struct TPendingReport {
    int Added = 0;                      // entries added to the history, their files removed
    int Left = 0;                       // entries still kept (the history did not take them)
    std::vector<std::string> Problems;  // "<file>: <reason>" of files that cannot be used
    TResult Database;                   // not ok when the history did not take the entries
};

// Adds the kept entries of db's file (open) to it, oldest first, in one transaction, and
// removes their files once it committed. A file that is not the user's own (FileTrust.h) or
// no kept entry is left where it is and named in Problems; nothing kept: nothing to do.
TPendingReport AddPendingEntries(THistoryDatabase& db);

// The text of a kept entry's file, and the entry it holds (nothing when it is no such text).
std::string PendingEntryText(const THistoryEntry& entry);
std::optional<THistoryEntry> ParsePendingEntry(std::string_view text);

}  // namespace odoline
