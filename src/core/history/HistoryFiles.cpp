/*
 * Checks the history database and each of its journal files with CheckOwnFile before SQLite opens
 * them. On the first file that is refused it returns a failure carrying a German message. When the
 * path is neither a file nor a directory, it creates an empty database.
 */
#include "history/HistoryFiles.h"

#include "Environment.h"
#include "FileTrust.h"
#include "history/HistoryDatabase.h"

namespace odoline {

TResult CheckHistoryFiles(const std::string& path)
{
    // Index 0 is the database itself; each later index is the path with one suffix appended, such
    // as path + "-wal".
    std::string files[1 + HistoryJournalSuffixes.size()] = {path};
    for (std::size_t i = 0; i < HistoryJournalSuffixes.size(); ++i)
        files[i + 1] = path + std::string(HistoryJournalSuffixes[i]);
    for (const std::string& file : files)
        if (TResult r = CheckOwnFile(file, path); !r)
            return {false, r.osError,
                    HistoryFailureText(path, "geöffnet werden",
                                       r.message +
                                           "\rDer Verlauf wird nicht benutzt; an seinen Dateien wurde "
                                           "nichts geändert.")};
    // A file that cannot be created here is SQLite's to report, with its reason.
    if (!FileExists(path) && !DirectoryExists(path))
        CreateEmptyFile(path);
    return TResult::Success();
}

}  // namespace odoline
