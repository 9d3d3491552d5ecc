// odoline-cli as a process against the simulator: exit codes, what it prints, what it
// writes into the counter and the export files.
#include "support/CounterSim.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace odoline::test;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int exitCode = -1;
    bool timedOut = false;
    std::string out, err;
    std::vector<std::string> exports;
};

std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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
        const fs::path out = home_ / "stdout.txt", err = home_ / "stderr.txt";
        std::vector<std::string> env = {"HOME=" + Home().string(),
                                        "APPDATA=" + (Home() / "AppData").string(),
                                        "USERPROFILE=" + Home().string(),
                                        "ODOLINE_PORT_DIR=" + sim.PortDir().string(),
                                        "LANG=C",
                                        "PATH=/usr/bin:/bin"};
        std::vector<std::string> argv = {ODOLINE_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
        posix_spawn_file_actions_destroy(&actions);
        CliRun run;
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << ODOLINE_CLI;
            return run;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        pid_t done;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(out);
        run.err = ReadText(err);
        if (fs::is_directory(ExportDir()))
            for (const auto& f : fs::directory_iterator(ExportDir()))
                if (f.is_regular_file())
                    run.exports.push_back(f.path().filename().string());
        std::sort(run.exports.begin(), run.exports.end());
        return run;
    }

private:
    TTempDir home_{"odoline-cli"};
};

// The value of every "  Label:   value" line of the output.
std::vector<std::pair<std::string, std::string>> LabelledValues(const std::string& out)
{
    std::vector<std::pair<std::string, std::string>> values;
    static const std::regex line(R"(^  ([^:]+):\s+(.*)$)");
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            values.emplace_back(m[1], m[2]);
    }
    return values;
}

// The value printed for a label, or "(missing)".
std::string ValueOf(const std::string& out, const std::string& label)
{
    for (const auto& [l, v] : LabelledValues(out))
        if (l == label)
            return v;
    return "(missing)";
}

// Nothing in the output looks like a reading: every value is "-" (with its note), and none
// of the window's start-up texts shows up.
void ExpectNoReading(const std::string& out)
{
    const auto values = LabelledValues(out);
    EXPECT_FALSE(values.empty()) << out;
    for (const auto& [label, value] : values)
        EXPECT_EQ(value.substr(0, 1), "-") << label << ": " << value;
    std::istringstream in(out);
    static const std::regex wheelset(R"(^ +\*? *Radsatz \d  (.*)$)");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, wheelset)) {
            EXPECT_TRUE(std::regex_match(std::string(m[1]), std::regex(R"((-\s*)+(\(Fehler\))?\s*)"))) << l;
        }
    }
    for (const char* startup :
         {"2010-0001", "905 mm", "85 km/h", "25 °C", "1.01.10", "1.1.10", "0 km", "0 %"})
        EXPECT_EQ(out.find(startup), std::string::npos) << startup << " in\n" << out;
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
        const CliUser user;
        const CliRun run = user.Run(sim, {"read", "--port", std::to_string(sim.Port())});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(run.exports.size(), c.files);
        for (const auto& f : run.exports)
            EXPECT_NE(f.find("lesen 338047952183_"), std::string::npos) << f;
    }
}

TEST(Cli, NoAdapterAndUnknownCommand)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    const CliRun none = user.Run(sim, {"read", "--port", "9"});
    EXPECT_EQ(none.exitCode, 3) << "COM9 does not exist";
    EXPECT_NE(none.err.find("Kein Lesegerät angeschlossen!"), std::string::npos) << none.err;
    EXPECT_EQ(user.Run(sim, {"lesen", "--port", "4"}).exitCode, 2);
}

TEST(Cli, HistoryListsTheWagonsReadAndImportsExportFilesOnDemand)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    user.Preset({"COMPORT=4", "INTERVALL_IL=3"});
    ASSERT_EQ(user.Run(sim, {"read"}).exitCode, 0);

    const CliRun list = user.Run(sim, {"history", "--csv"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::string header =
        "Wagennummer;Zuletzt gelesen;Vorgang;Kilometerstand;km/Tag (90 Tage);Tage seit IL;"
        "Tage seit IS1;Tage seit IS2;IL fällig;Überfällig\n";
    EXPECT_EQ(list.out.rfind(header, 0), 0u) << list.out;
    // LANG=C: no digit grouping, "." for decimals; IL 05.07.26 + 3 months lies in the past.
    EXPECT_NE(list.out.find("\n338047952183;"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(";Lesen;77711.2;"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(";05.10.2026;ja\n"), std::string::npos) << list.out;

    const CliRun one = user.Run(sim, {"history", "338047952183"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_NE(one.out.find("Lesen"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("LZ190417"), std::string::npos) << one.out;
    EXPECT_EQ(user.Run(sim, {"history", "4711"}).exitCode, 1);
    EXPECT_EQ(user.Run(sim, {"history", "--import", "4711"}).exitCode, 2);

    // Another read's files, one of them broken, arrive in the archive.
    fs::create_directories(user.ExportDir() / "Archiv");
    std::ofstream(user.ExportDir() / "Archiv" / "Wartung lesen 4711_20240101-080000.csv") << "kaputt\r\n";
    const CliRun import = user.Run(sim, {"history", "--import"});
    EXPECT_EQ(import.exitCode, 6) << import.out << import.err;
    EXPECT_NE(import.out.find("Wartung lesen 4711_20240101-080000.csv: keine Wartungsdatei"),
              std::string::npos)
        << import.out;
}

// Each case: a wagon, a user, a command line; what the program must answer, print, leave
// in the counter and in the export folder.
TEST(Cli, AnswersOnlyWithWhatItGotAndWritesOnlyWhatItWasGiven)
{
    const std::vector<std::string> master = {"[Setup]", "MASTER=1", "ZUGANGSCODE=1436"};
    nlohmann::json wagon = LoadWagon("sample");
    wagon["record"]["IL-Werkstatt"] = "B1    ";  // a part of a list entry ("NB1012")
    wagon["record"]["RadsatznummerLLZ"] = "7 ";  // no wheelset of the six

    struct Case {
        const char* name;
        std::vector<std::string> faults;
        std::vector<std::string> preset;
        std::function<void(const CliUser&)> prepare;
        std::vector<std::string> args;  // after the command's --port
        int exitCode;
        std::function<void(const CliRun&, CounterSim&)> check;
    };
    const auto noRequest = [](const CliRun& run, CounterSim& sim) {
        EXPECT_TRUE(sim.RequestCounts().empty()) << "something was sent";
        EXPECT_FALSE(run.err.empty());
    };
    const Case cases[] = {
        {"silent counter, read",
         {"no-reply"},
         {},
         {},
         {"read"},
         1,
         [](const CliRun& run, CounterSim&) {
             ExpectNoReading(run.out);
             EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos);
         }},
        {"silent counter, zero",
         {"no-reply"},
         master,
         {},
         {"zero", "--code", "1436", "--name", "Meier"},
         1,
         [](const CliRun& run, CounterSim&) {
             ExpectNoReading(run.out);
             EXPECT_EQ(ValueOf(run.out, "Bearbeiter"), "-   (Fehler)") << run.out;
             EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos);
         }},
        {"export folder unwritable",
         {},
         {},
         [](const CliUser& u) {
             // A file where the folder belongs: no one, root included, can write into it.
             fs::create_directories(u.ExportDir().parent_path());
             std::ofstream(u.ExportDir()) << "kein Ordner";
         },
         {"read"},
         6,
         [](const CliRun& run, CounterSim&) {
             EXPECT_EQ(run.out.find("Exportiert:"), std::string::npos) << run.out;
             EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos) << run.out;
             EXPECT_NE(run.err.find("konnte nicht geschrieben werden!"), std::string::npos) << run.err;
             EXPECT_EQ(ValueOf(run.out, "Kilometerstand"), "77711.2 km") << run.out;
         }},
        {"write one value",
         {},
         master,
         {},
         {"write", "--set", "Halter=Nordbahn AG"},
         0,
         [&wagon](const CliRun& run, CounterSim& sim) {
             nlohmann::json record = sim.ReadState()["record"];
             EXPECT_EQ(record["Halter"], "Nordbahn AG" + std::string(30 - 11, ' '));
             record["Halter"] = wagon["record"]["Halter"];
             EXPECT_EQ(record, wagon["record"]) << "values not given stay byte for byte";
             EXPECT_EQ(sim.ReadState()["wheelsetLine"], wagon["wheelsetLine"]);
             EXPECT_EQ(sim.ReadState()["inspectionLine"], wagon["inspectionLine"]);
             EXPECT_EQ(sim.ReadState()["wheelDiameter"], wagon["wheelDiameter"]);
             EXPECT_NE(run.out.find("Ergebnis: Ok"), std::string::npos) << run.out;
             // The counter's "7" is no wheelset: not shown as one.
             EXPECT_EQ(ValueOf(run.out, "Radsatz mit LLZ"), "-   (Fehler)") << run.out;
             EXPECT_EQ(ValueOf(run.out, "Halter"), "Nordbahn AG") << run.out;
         }},
        {"a tab", {}, master, {}, {"write", "--set", "Halter=Nord\tbahn"}, 5, noRequest},
        {"a leading =", {}, master, {}, {"write", "--set", "Halter==HYPERLINK(\"x\")"}, 5, noRequest},
        {"16 characters of wagon number",
         {},
         master,
         {},
         {"write", "--set", "Wagennummer=3380479521831234"},
         5,
         noRequest},
        {"unknown argument", {}, master, {}, {"read", "--prot", "4"}, 2, noRequest},
        {"misspelt PQZN", {}, master, {}, {"read", "pqzn"}, 2, noRequest},
        {"values file is a folder",
         {},
         master,
         [](const CliUser& u) { fs::create_directories(u.Home() / "werte"); },
         {"write", "--from", "werte"},
         2,
         [](const CliRun& run, CounterSim& sim) {
             EXPECT_NE(run.err.find("Ordner"), std::string::npos) << run.err;
             EXPECT_TRUE(sim.RequestCounts().empty());
         }},
        {"unreadable preset",
         {},
         {},
         [](const CliUser& u) {
             fs::create_directories(u.SettingsDir());
             ASSERT_EQ(mkfifo((u.SettingsDir() + "OdolinePreset.prs").c_str(), 0600), 0);
         },
         {"write", "--set", "Halter=X"},
         4,
         [](const CliRun& run, CounterSim& sim) {
             EXPECT_NE(run.err.find("OdolinePreset.prs"), std::string::npos) << run.err;
             EXPECT_NE(run.err.find("keine gewöhnliche Datei"), std::string::npos) << run.err;
             EXPECT_EQ(run.err.find("Master-Modus"), std::string::npos) << run.err;
             EXPECT_TRUE(sim.RequestCounts().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CounterSim sim(wagon, CounterSimOptions{5, false, {}, c.faults, {}});
        const CliUser user;
        if (!c.preset.empty())
            user.Preset(c.preset);
        if (c.prepare)
            c.prepare(user);
        std::vector<std::string> args = {c.args.front(), "--port", std::to_string(sim.Port())};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        // A relative values file is the user's.
        for (auto& a : args)
            if (a == "werte")
                a = (user.Home() / a).string();
        const CliRun run = user.Run(sim, args);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        c.check(run, sim);
    }
}
