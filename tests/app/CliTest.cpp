// odoline-cli as a process against the simulator: exit codes and export files.
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

using namespace odoline::test;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    std::vector<std::string> exports;
};

// Runs the program with its own home folder; the export folder is read afterwards.
CliRun RunCli(const CounterSim& sim, const std::string& args, const fs::path& home)
{
    const std::string command = "env -u LANG -u LC_ALL APPDATA='" + (home / "AppData").string() +
                                "' USERPROFILE='" + home.string() + "' ODOLINE_PORT_DIR='" +
                                sim.PortDir().string() + "' '" + ODOLINE_CLI + "' " + args +
                                " >/dev/null 2>&1";
    CliRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const fs::path exportDir = home / "Documents" / "Odoline" / "Export";
    if (fs::exists(exportDir))
        for (const auto& e : fs::directory_iterator(exportDir))
            if (e.is_regular_file())
                run.exports.push_back(e.path().filename().string());
    std::sort(run.exports.begin(), run.exports.end());
    return run;
}

}  // namespace

TEST(Cli, ReadExitsZeroOnlyWhenEverythingWasRead)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int exitCode;
        std::size_t files;
    };
    const Case cases[] = {
        {"good read", {}, 0, 2},
        {"one field fails", {"no-reply:addr=4058"}, 1, 0},
        {"logbook entry fails", {"no-reply:code=00E0"}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, c.faults, {}});
        const TTempDir home("odoline-cli");
        const CliRun run = RunCli(sim, "read --port " + std::to_string(sim.Port()), home.Path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.exports.size(), c.files);
        for (const auto& f : run.exports)
            EXPECT_NE(f.find("lesen 338047952183_"), std::string::npos) << f;
    }
}

TEST(Cli, NoAdapterAndUnknownCommand)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const TTempDir home("odoline-cli");
    EXPECT_EQ(RunCli(sim, "read --port 9", home.Path()).exitCode, 3) << "COM9 does not exist";
    EXPECT_EQ(RunCli(sim, "lesen --port 4", home.Path()).exitCode, 2);
}
