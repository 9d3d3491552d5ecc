// Process environment, executable path and the few file-system calls that the start-up and
// the settings need. One backend file per OS.
#pragma once

#include "Result.h"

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

// Whole file as bytes. Not ok when it does not exist (osError ENOENT), is a folder or cannot
// be read; bytes then stays as it was.
TResult ReadWholeFile(const std::string& path, std::string& bytes);
// Creates or replaces the file with exactly these bytes, atomically (a temporary file
// renamed over it) and readable by the user only. Not ok, with the system error and its
// OsErrorText, when it cannot be created or written; the old file then stays as it was.
TResult WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace odoline
