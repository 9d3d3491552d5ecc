// The program's data folders, fixed once at start-up before any window exists.
//
// Every folder text ends with the platform separator (PathDelim), so a file name is simply
// appended. Environment, executable path and file system come in through TStartupInputs,
// so the rules can be tested without touching the real ones.
#pragma once

#include "Result.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace odoline {

// A variable that the folders need is not set. The message is German, for the error box.
class EEnvironmentMissing : public std::runtime_error {
public:
    EEnvironmentMissing(std::string variable, const std::string& message)
        : std::runtime_error(message), variable_(std::move(variable))
    {
    }
    const std::string& Variable() const noexcept { return variable_; }
    // The system error that stands for "environment variable not found".
    static constexpr int SystemErrorCode = 203;

private:
    std::string variable_;
};

struct TStartupInputs {
    std::string exePath;            // full path of the executable
    std::vector<std::string> args;  // command-line arguments after the program name
    std::function<std::optional<std::string>(const std::string&)> getEnv;
    std::function<bool(const std::string&)> fileExists;
    std::function<TResult(const std::string&, std::string&)> readFile;
    std::function<bool(const std::string&)> forceDirectories;

    // The real process: /proc/self/exe (argv[0] when unknown), argv, environment, disk.
    static TStartupInputs FromSystem(int argc, char** argv);
};

struct TDataFolders {
    std::string AppDir;         // folder of the executable
    std::string AppFolderName;  // last component of AppDir, no separator
    std::string UserDataDir;    // preset file, keyboard histories
    std::string ExportDir;      // export files
    std::string ArchiveDir;     // ExportDir + "Archiv/"
    std::string HelpDir;        // opened by the help command; never created
    bool PortableMode = false;  // "PQZN": everything in AppDir, nothing created
    // Not ok when "Installation.ini" is there but could not be read (it then counts as a file
    // without UserAppData): the German message names the file and the reason.
    TResult InstallationIniResult;
};

// The variable's value plus one separator. The Linux stand-ins: APPDATA falls back to
// $XDG_CONFIG_HOME, then $HOME/.config; USERPROFILE to $HOME. Throws EEnvironmentMissing
// when none is set. A variable that is set but empty gives the lone separator.
std::string GetEnvFolder(const std::string& name, const TStartupInputs& in);

// The folder rules; reads Installation.ini and the environment but creates nothing.
// Throws EEnvironmentMissing.
TDataFolders ComputeDataFolders(const TStartupInputs& in);

// Creates UserDataDir, ExportDir and ArchiveDir in this order, each with its parents and only
// when missing; failures are ignored (the writers meet them later). Nothing in portable mode.
void CreateDataFolders(const TDataFolders& folders, const TStartupInputs& in);

// Compute, then create. On EEnvironmentMissing no folder has been created.
TDataFolders SetupDataFolders(const TStartupInputs& in);

}  // namespace odoline
