// The files of the history as the user's own: the database and the journals SQLite would
// apply when it opens it (a "-wal" file planted by another user would otherwise be read into
// the history), and the database created as the program creates its other files.
#pragma once

#include "Result.h"

#include <array>
#include <string>
#include <string_view>

namespace odoline {

// The files SQLite reads besides the database itself, by the suffix of their names.
inline constexpr std::array<std::string_view, 3> HistoryJournalSuffixes = {"-wal", "-shm", "-journal"};

// Before the history at path is opened: the database and its journals must be regular files
// of the user (or of the database's owner in a folder a group shares) that nobody else may
// change (FileTrust.h); not ok, with a German message naming the file and the reason, and
// nothing touched. A database that is not there yet is created empty, as programs create
// files (0666 less the umask: with umask 002 a group can add to it), before SQLite opens it;
// its journals then get its permissions.
TResult CheckHistoryFiles(const std::string& path);

}  // namespace odoline
