// A user of odoline-cli in the process tests: own home, own settings folder, export folder
// under Documents; the program (ODOLINE_CLI) run with this user's environment and nothing else.
#pragma once

#include "support/ChildProcess.h"
#include "support/CounterSim.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace odoline::test {

namespace fs = std::filesystem;

struct CliRun : TProcessRun {
    std::vector<std::string> exports;
};

// A user of the program: own home, own settings folder, export folder under Documents.
class CliUser {
public:
    CliUser() = default;
    fs::path Home() const { return home_.Path(); }
    std::string SettingsDir() const { return (home_ / "AppData" / "Odoline").string() + "/"; }
    fs::path ExportDir() const { return home_ / "Documents" / "Odoline" / "Export"; }
    void Preset(std::vector<std::string> lines) const
    {
        fs::create_directories(SettingsDir());
        WritePreset(SettingsDir(), std::move(lines));
    }

    // Runs odoline-cli with this user's folders and the simulator's port folder. Waits at
    // most timeout, then stops it by its own process id.
    CliRun Run(const CounterSim& sim, const std::vector<std::string>& args,
               std::chrono::seconds timeout = std::chrono::seconds(60)) const
    {
        return Run(sim.PortDir(), args, timeout);
    }
    // The same without a counter (history, sync, fleet).
    CliRun Run(const std::vector<std::string>& args,
               std::chrono::seconds timeout = std::chrono::seconds(60)) const
    {
        return Run(Home(), args, timeout);
    }
    // The environment the program runs with: this user's and nothing else.
    std::vector<std::string> Environment(const fs::path& portDir) const
    {
        return {"HOME=" + Home().string(),
                "APPDATA=" + (Home() / "AppData").string(),
                "USERPROFILE=" + Home().string(),
                "ODOLINE_PORT_DIR=" + portDir.string(),
                "LANG=C",
                "PATH=/usr/bin:/bin"};
    }
    // The history file of this user.
    std::string HistoryFile() const { return SettingsDir() + "Verlauf.sqlite"; }

private:
    CliRun Run(const fs::path& portDir, const std::vector<std::string>& args,
               std::chrono::seconds timeout) const
    {
        std::vector<std::string> argv = {ODOLINE_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        CliRun run{RunProcess(std::move(argv), Environment(portDir), Home(), timeout), {}};
        if (!run.started) {
            ADD_FAILURE() << "cannot start " << ODOLINE_CLI;
            return run;
        }
        if (fs::is_directory(ExportDir()))
            for (const auto& f : fs::directory_iterator(ExportDir()))
                if (f.is_regular_file())
                    run.exports.push_back(f.path().filename().string());
        std::sort(run.exports.begin(), run.exports.end());
        return run;
    }

    TTempDir home_{"odoline-cli"};
};

}  // namespace odoline::test
