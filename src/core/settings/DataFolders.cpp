#include "settings/DataFolders.h"

#include "Environment.h"
#include "text/TextLines.h"

#include <filesystem>

namespace odoline {

namespace {

const char* const InstallationIni = "Installation.ini";

#ifndef _WIN32
std::optional<std::string> NonEmpty(const std::optional<std::string>& v)
{
    return (v && !v->empty()) ? v : std::nullopt;
}
#endif

[[noreturn]] void ThrowMissing(const std::string& name, const std::string& alternatives)
{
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
    if (in.exePath.empty() && argc > 0 && argv[0]) {
        std::error_code ec;
        in.exePath = std::filesystem::absolute(argv[0], ec).string();
    }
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
    std::optional<std::string> value = in.getEnv(name);
#ifdef _WIN32
    // Windows sets both for every user: a missing one is the fatal start-up error itself.
    if (!value)
        ThrowMissing(name, "");
#else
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
    return *value + PathDelim;
}

TDataFolders ComputeDataFolders(const TStartupInputs& in)
{
    TDataFolders f;
    std::string exeDir = in.exePath;
    const auto slash = exeDir.rfind(PathDelim);
    exeDir = (slash == std::string::npos) ? std::string(1, PathDelim) : exeDir.substr(0, slash + 1);
    f.AppDir = exeDir;

    if (!in.args.empty() && in.args[0] == "PQZN") {
        f.PortableMode = true;
        f.UserDataDir = f.ExportDir = f.ArchiveDir = f.HelpDir = f.AppDir;
        return f;
    }

    // Last component: drop the trailing separator, then the front up to the last separator.
    std::string name = f.AppDir.substr(0, f.AppDir.size() - 1);
    const auto cut = name.rfind(PathDelim);
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    f.AppFolderName = name;

    std::string iniBytes;
    const std::string ini = f.AppDir + InstallationIni;
    if (in.fileExists(ini)) {
        // An unreadable file counts as one without the key; the user is told why.
        if (const TResult r = in.readFile(ini, iniBytes); !r) {
            iniBytes.clear();
            f.InstallationIniResult = TResult::Failure(
                "Die Datei \"" + ini + "\" kann nicht gelesen werden.\r" + r.message, r.osError);
        }
        f.UserDataDir = KeyValue(SplitLines(DecodeTextFile(iniBytes)), "UserAppData") + PathDelim;
    } else {
        f.UserDataDir = GetEnvFolder("APPDATA", in) + f.AppFolderName + PathDelim;
    }

    const std::string profile = GetEnvFolder("USERPROFILE", in);
    const std::string base = profile + "Documents" + PathDelim + f.AppFolderName + PathDelim;
    f.ExportDir = base + "Export" + PathDelim;
    f.ArchiveDir = f.ExportDir + "Archiv" + PathDelim;
    f.HelpDir = base + "Help" + PathDelim;
    return f;
}

void CreateDataFolders(const TDataFolders& folders, const TStartupInputs& in)
{
    if (folders.PortableMode)
        return;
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
