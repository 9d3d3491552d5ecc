// Files the program opens that another user could have put into its folder: the history and
// what is kept beside it, in a settings folder that a group may share (or a shared folder
// that anybody may write into). A planted file is refused before it is opened.
#pragma once

#include "Result.h"

#include <string>

namespace odoline {

// Whether path may be opened as the user's own. A missing path passes.
//
// Linux: a regular file (a folder when folder is true), not a link; not writable by others
// than its owner and group; owned by the user, or by the owner of reference when reference
// lies in a folder that a group shares (writable by its group, not by everybody).
// Windows: a folder where a file belongs, a file where a folder belongs, or a link (reparse
// point) is refused; who may change it is left to the access rights of the folder (the
// user's profile folders are private by default).
// Not ok: a German reason naming the file; 0 as system error.
TResult CheckOwnFile(const std::string& path, const std::string& reference, bool folder = false);

// Creates an empty file as programs create new files (0666 less the umask on Linux), never
// through a link that stands at the name. Not ok, with the system error, when it exists or
// cannot be created.
TResult CreateEmptyFile(const std::string& path);

}  // namespace odoline
