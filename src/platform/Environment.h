// Process environment, executable path and the few file-system calls that the start-up and
// the settings need. One backend file per OS.
#pragma once

#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace odoline {

// The separator that every folder text of the program ends with.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// The variable's value (possibly empty), or nothing when it is not set.
std::optional<std::string> ReadEnvironmentVariable(const std::string& name);

// Full path of the running executable; empty when the system does not tell.
std::string ExecutablePath();

// The running executable's file version from its version resource, as major, minor and
// release joined by "." (Windows; empty when it has none); nothing on systems whose programs
// carry no version resource.
std::optional<std::string> ExecutableFileVersion();

// The number format of the user's regional settings (Windows), as UTF-8 texts: an empty
// thousands separator means no grouping. Nothing where the C++ locale of the environment
// (LANG and friends) is the source.
struct TUserNumberFormat {
    std::string thousands;
    std::string decimal;
};
std::optional<TUserNumberFormat> UserNumberFormat();

bool FileExists(const std::string& path);  // a file (not a folder) is there
bool DirectoryExists(const std::string& path);
// Creates the folder with all its missing parents; ok when it exists afterwards.
TResult ForceDirectories(const std::string& path);

// The most bytes ReadWholeFile takes by default: the program's own files (preset, keyboard
// histories, Installation.ini, a values file) are a few kilobytes.
inline constexpr std::size_t ReadFileLimitBytes = 1024 * 1024;

// The one routine that reads a file of the program. Only a regular file (a link to one is
// followed) of at most maxBytes is read; a folder, a device, a pipe or a socket is refused
// without being opened, and a larger file without being read, so nothing waits and nothing
// fills the memory. Not ok: the system error (ENOENT for a missing file, EISDIR for a
// folder, 0 for the refusals of this routine) and a German message; bytes then stays as it
// was.
TResult ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes = ReadFileLimitBytes);

// Who may read a file that WriteWholeFile creates; a file that exists keeps its own
// permissions.
enum class TNewFileAccess {
    UserOnly,  // 0600: settings that hold passwords
    Default,   // 0666 less the process's umask, as programs create files
};

// The one routine that writes a file of the program: creates or replaces it with exactly
// these bytes. The bytes go into a new temporary file in the target's folder, created
// exclusively under a name no one can guess (a link planted there is never followed),
// flushed to the disk and renamed over the target, so a reader sees the old file or the
// new one whole, and a link standing at the target's name is replaced, never written
// through. An existing regular file keeps its permission bits, its group (and its owner
// where the system allows); one that the user may not write is not replaced (EACCES). Not
// ok, with the system error and its OsErrorText: nothing changed, no temporary file left.
TResult WriteWholeFile(const std::string& path, const std::string& bytes,
                       TNewFileAccess access = TNewFileAccess::UserOnly);

// The German texts of ReadWholeFile's own refusals.
// A file name in UTF-8 (as the program keeps every text) as a path and back: on Windows the
// characters survive, not only those of the code page.
std::filesystem::path Utf8Path(const std::string& utf8);
std::string Utf8PathText(const std::filesystem::path& path);

std::string NotARegularFileText();
std::string FileTooLargeText(std::size_t maxBytes);

}  // namespace odoline
