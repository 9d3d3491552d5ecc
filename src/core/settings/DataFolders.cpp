/*
 * Works out the program's folders from a TStartupInputs and creates the ones that need to exist.
 * ComputeDataFolders takes the executable's folder as AppDir and then takes one of two paths. With
 * the first argument "PQZN" it uses AppDir for everything. Otherwise it takes UserDataDir from
 * Installation.ini's UserAppData key or from APPDATA, and the export, archive and help folders
 * from the documents folder under USERPROFILE. GetEnvFolder turns a missing variable into
 * EEnvironmentMissing, on Linux only after trying XDG_CONFIG_HOME and HOME. SetupDataFolders
 * computes before it creates, so a throw leaves the disk untouched, and all environment and disk
 * access goes through the callbacks in TStartupInputs.
 */
#include "settings/DataFolders.h"

#include "Environment.h"
#include "text/TextLines.h"

#include <filesystem>
#include <string_view>

namespace odoline {

namespace {

const char* const InstallationIni = "Installation.ini";

#ifndef _WIN32
// A variable that is unset and one set to the empty text both give nothing, so the callers fall
// through to their next source.
std::optional<std::string> NonEmpty(const std::optional<std::string>& v)
{
    return (v && !v->empty()) ? v : std::nullopt;
}
#endif

#ifndef _WIN32
// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text ("$HOME/Dokumente" or an absolute
// path, in double quotes, with backslash escapes), without a trailing separator; nothing
// when the line is missing, malformed or names the home folder itself (no documents folder).
std::optional<std::string> DocumentsDirOf(std::string_view text, const std::string& home)
{
    // Only the first line carrying the key counts, because every path below returns; a later
    // duplicate is never read.
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = raw;
        // Leading blanks and tabs are skipped so an indented line still matches, but the key and
        // its opening quote must follow at once.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        std::string value;
        bool closed = false;
        // A backslash copies the next character as it is, so \" stays inside the value; a
        // backslash that is the last character is copied itself. The first unescaped quote ends
        // the value, and anything after it is ignored.
        for (std::size_t i = 0; i < line.size() && !closed; ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                value += line[++i];
            else if (line[i] == '"')
                closed = true;
            else
                value += line[i];
        }
        if (!closed)
            return std::nullopt;
        // "$HOME" is replaced only as a whole component: "$HOME/Docs" with home "/home/u" gives
        // "/home/u/Docs", while "$HOMEX" is neither expanded nor absolute and gives nothing.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            return std::nullopt;
        // Trailing slashes are dropped, but a lone "/" is kept.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // Home is trimmed the same way so that "/home/u/" and "$HOME" compare equal.
        std::string homeTrimmed = home;
        while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/')
            homeTrimmed.pop_back();
        if (value == homeTrimmed)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The user's documents folder with a trailing separator: on Linux the desktop's own
// (user-dirs.dirs under $XDG_CONFIG_HOME or ~/.config) unless USERPROFILE is set, then as on
// Windows profile + "Documents".
std::string DocumentsFolder(const std::string& profile, const TStartupInputs& in)
{
    const auto home = NonEmpty(in.getEnv("HOME"));
    // A USERPROFILE that is set, even empty, selects the Windows layout; without HOME there is no
    // user-dirs file to look for.
    if (in.getEnv("USERPROFILE") || !home)
        return profile + "Documents" + PathDelim;
    const auto xdg = NonEmpty(in.getEnv("XDG_CONFIG_HOME"));
    // Example: with XDG_CONFIG_HOME unset and HOME "/home/u" this reads
    // "/home/u/.config/user-dirs.dirs".
    const std::string file = (xdg ? *xdg : *home + "/.config") + "/user-dirs.dirs";
    std::string bytes;
    // A missing or unreadable file, or one without a usable entry, ends in the same fallback as
    // above.
    if (in.fileExists(file) && in.readFile(file, bytes))
        if (const auto dir = DocumentsDirOf(bytes, *home))
            return *dir + PathDelim;
    return profile + "Documents" + PathDelim;
}
#else
// Windows: the text "Documents" is fixed, as the folders have always been.
std::string DocumentsFolder(const std::string& profile, const TStartupInputs&)
{
    return profile + "Documents" + PathDelim;
}
#endif

[[noreturn]] void ThrowMissing(const std::string& name, const std::string& alternatives)
{
    // The alternatives text follows "nicht gefunden" directly, so it reads as a bracketed
    // addition; lines are broken with CR.
    throw EEnvironmentMissing(name,
                              "Die Umgebungsvariable " + name + " wurde nicht gefunden" + alternatives +
                                  ".\rDas Programm kann seine Datenordner nicht bestimmen und wird beendet."
                                  "\r(Systemfehler " +
                                  std::to_string(EEnvironmentMissing::SystemErrorCode) + ")");
}

}  // namespace

TStartupInputs TStartupInputs::FromSystem(int argc, char** argv)
{
    TStartupInputs in;
    in.exePath = ExecutablePath();
    // argv[0] is made absolute against the current folder only when ExecutablePath gives nothing;
    // if that fails too, exePath stays empty and AppDir becomes the lone separator.
    if (in.exePath.empty() && argc > 0 && argv[0]) {
        std::error_code ec;
        in.exePath = std::filesystem::absolute(argv[0], ec).string();
    }
    // args starts at argv[1], so args[0] is the first real argument, which the portable check
    // reads.
    for (int i = 1; i < argc; ++i)
        in.args.emplace_back(argv[i]);
    in.getEnv = [](const std::string& name) { return ReadEnvironmentVariable(name); };
    in.fileExists = [](const std::string& path) { return FileExists(path); };
    in.readFile = [](const std::string& path, std::string& bytes) { return ReadWholeFile(path, bytes); };
    in.forceDirectories = [](const std::string& path) { return ForceDirectories(path).ok; };
    return in;
}

std::string GetEnvFolder(const std::string& name, const TStartupInputs& in)
{
    // A value that is set but empty is not replaced by any fallback.
    std::optional<std::string> value = in.getEnv(name);
#ifdef _WIN32
    // Windows sets both for every user: a missing one is the fatal start-up error itself.
    if (!value)
        ThrowMissing(name, "");
#else
    // Example: APPDATA and XDG_CONFIG_HOME unset, HOME "/home/u" gives "/home/u/.config/"; empty
    // fallbacks are skipped.
    if (!value && name == "APPDATA") {
        if (auto xdg = NonEmpty(in.getEnv("XDG_CONFIG_HOME")))
            value = *xdg;
        else if (auto home = NonEmpty(in.getEnv("HOME")))
            value = *home + PathDelim + ".config";
        if (!value)
            ThrowMissing(name, " (auch XDG_CONFIG_HOME und HOME sind nicht gesetzt)");
    } else if (!value && name == "USERPROFILE") {
        if (auto home = NonEmpty(in.getEnv("HOME")))
            value = *home;
        if (!value)
            ThrowMissing(name, " (auch HOME ist nicht gesetzt)");
    } else if (!value) {
        ThrowMissing(name, "");
    }
#endif
    // Exactly one separator is added, without checking whether the value already ends in one.
    return *value + PathDelim;
}

TDataFolders ComputeDataFolders(const TStartupInputs& in)
{
    TDataFolders f;
    std::string exeDir = in.exePath;
    const auto slash = exeDir.rfind(PathDelim);
    // Keeps everything up to and including the last separator: "/opt/odo/odoline" gives
    // "/opt/odo/".
    exeDir = (slash == std::string::npos) ? std::string(1, PathDelim) : exeDir.substr(0, slash + 1);
    f.AppDir = exeDir;

    // Only an exact, case-sensitive match on the first argument selects portable mode; it returns
    // before the ini or the environment is consulted, so it never throws.
    if (!in.args.empty() && in.args[0] == "PQZN") {
        f.PortableMode = true;
        f.UserDataDir = f.ExportDir = f.ArchiveDir = f.HelpDir = f.AppDir;
        return f;
    }

    // Last component: drop the trailing separator, then the front up to the last separator.
    std::string name = f.AppDir.substr(0, f.AppDir.size() - 1);
    // Example: AppDir "/opt/odo/" gives "/opt/odo", the cut falls at 4, and the name is "odo";
    // AppDir "/" gives an empty name.
    const auto cut = name.rfind(PathDelim);
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    f.AppFolderName = name;

    std::string iniBytes;
    const std::string ini = f.AppDir + InstallationIni;
    // The ini's presence alone picks this branch, even when it cannot be read.
    if (in.fileExists(ini)) {
        // An unreadable file counts as one without the key; the user is told why.
        if (const TResult r = in.readFile(ini, iniBytes); !r) {
            // Partly read bytes are dropped so that the key lookup sees no key.
            iniBytes.clear();
            f.InstallationIniResult = TResult::Failure(
                "Die Datei \"" + ini + "\" kann nicht gelesen werden.\r" + r.message, r.osError);
        }
        // The UserAppData value is used as it stands plus one separator, without AppFolderName; a
        // missing key gives the lone separator.
        f.UserDataDir = KeyValue(SplitLines(DecodeTextFile(iniBytes)), "UserAppData") + PathDelim;
    } else {
        f.UserDataDir = GetEnvFolder("APPDATA", in) + f.AppFolderName + PathDelim;
    }

    // USERPROFILE is read in both branches, so a missing one throws even when the ini supplied
    // UserDataDir.
    const std::string profile = GetEnvFolder("USERPROFILE", in);
    const std::string base = DocumentsFolder(profile, in) + f.AppFolderName + PathDelim;
    f.ExportDir = base + "Export" + PathDelim;
    // The archive folder lies inside the export folder, while HelpDir sits beside ExportDir under
    // base.
    f.ArchiveDir = f.ExportDir + "Archiv" + PathDelim;
    f.HelpDir = base + "Help" + PathDelim;
    return f;
}

void CreateDataFolders(const TDataFolders& folders, const TStartupInputs& in)
{
    if (folders.PortableMode)
        return;
    // The results of forceDirectories are discarded, and neither HelpDir nor AppDir is created.
    for (const std::string* dir : {&folders.UserDataDir, &folders.ExportDir, &folders.ArchiveDir})
        in.forceDirectories(*dir);
}

TDataFolders SetupDataFolders(const TStartupInputs& in)
{
    TDataFolders folders = ComputeDataFolders(in);
    CreateDataFolders(folders, in);
    return folders;
}

}  // namespace odoline
