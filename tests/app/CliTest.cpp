// odoline-cli as a process against the simulator: exit codes, what it prints, what it
// writes into the counter and the export files.
#include "support/ChildProcess.h"
#include "support/CliUser.h"
#include "support/CounterSim.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include <sys/stat.h>

using namespace odoline::test;
namespace fs = std::filesystem;

namespace {

// The value of every "  Label:   value" line of the output.
std::vector<std::pair<std::string, std::string>> LabelledValues(const std::string& out)
{
    // Collects every output line of the form "  Label:   value", in output order with repeated
    // labels kept; the label is everything between the two leading spaces and the first colon, and
    // at least one whitespace character must follow that colon.
    std::vector<std::pair<std::string, std::string>> values;
    // Static, so the pattern is built once and shared by every call.
    static const std::regex line(R"(^  ([^:]+):\s+(.*)$)");
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // regex_match must cover the whole line, so a "Label: value" pair in the middle of a
        // longer line is not picked up.
        if (std::regex_match(l, m, line))
            values.emplace_back(m[1], m[2]);
    }
    return values;
}

// The value printed for a label, or "(missing)".
std::string ValueOf(const std::string& out, const std::string& label)
{
    // When a label is printed more than once, the first value wins.
    for (const auto& [l, v] : LabelledValues(out))
        if (l == label)
            return v;
    // The marker text makes an expected value fail visibly when the label is absent, where an
    // empty string could match an empty expectation.
    return "(missing)";
}

// Nothing in the output looks like a reading: every value is "-" (with its note), and none
// of the window's start-up texts shows up.
void ExpectNoReading(const std::string& out)
{
    const auto values = LabelledValues(out);
    // An empty list would let every check below pass for output that printed nothing at all.
    EXPECT_FALSE(values.empty()) << out;
    // Only the first character is compared: "-   (Fehler)" passes, and an empty value fails
    // because its substr is "".
    for (const auto& [label, value] : values)
        EXPECT_EQ(value.substr(0, 1), "-") << label << ": " << value;
    std::istringstream in(out);
    // Wheelset lines are indented, may carry a "*" before "Radsatz", and have two spaces after the
    // wheelset digit; group 1 is everything that follows.
    static const std::regex wheelset(R"(^ +\*? *Radsatz \d  (.*)$)");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, wheelset)) {
            // The rest of a wheelset line may hold only dashes and spaces, optionally ending in
            // "(Fehler)"; a number anywhere in it counts as a reading.
            EXPECT_TRUE(std::regex_match(std::string(m[1]), std::regex(R"((-\s*)+(\(Fehler\))?\s*)"))) << l;
        }
    }
    // Any of these literal texts in the output means a value the program starts up with was
    // printed as if it had been read from the counter.
    for (const char* startup :
         {"2010-0001", "905 mm", "85 km/h", "25 °C", "1.01.10", "1.1.10", "0 km", "0 %"})
        EXPECT_EQ(out.find(startup), std::string::npos) << startup << " in\n" << out;
}

// The sample wagon with values that no list or wheelset has: the IL workshop is a part of
// a list entry ("NB1012"), the wheelset that carries the counter none of the six.
nlohmann::json OddWagon()
{
    nlohmann::json wagon = LoadWagon("sample");
    // "B1    " is a substring of "NB1012", so a lookup that matched on parts of entries would
    // wrongly find a list entry.
    wagon["record"]["IL-Werkstatt"] = "B1    ";
    // The counter's wheelset becomes "7 ", which names none of the six wheelsets the record holds.
    wagon["record"]["RadsatznummerLLZ"] = "7 ";
    return wagon;
}

// Master mode plus the access code that the zero cases pass with --code 1436.
const std::vector<std::string> MasterPreset = {"[Setup]", "MASTER=1", "ZUGANGSCODE=1436"};

// A user, a command line against a wagon; what the program must answer, print, leave in the
// counter and in the export folder.
struct CliCase {
    const char* name;
    // Fault strings handed to the simulator, such as "no-reply" or "no-reply:addr=…", to make it
    // stay silent for everything or for a single request.
    std::vector<std::string> faults;
    std::vector<std::string> preset;
    // Runs after the preset is written and before the command, to set up the user's files; may be
    // empty.
    std::function<void(const CliUser&)> prepare;
    std::vector<std::string> args;  // the command, then what follows its --port
    // The exit code the process must end with; compared before check runs.
    int exitCode;
    std::function<void(const CliRun&, CounterSim&)> check;
};

// Each case against its own simulator of the wagon, by a new user.
void RunCases(const nlohmann::json& wagon, const std::vector<CliCase>& cases)
{
    // Each case gets its own simulator and its own user, so request counts, history and export
    // files never carry over from one case to the next.
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        CounterSim sim(wagon, CounterSimOptions{5, false, {}, c.faults, {}});
        const CliUser user;
        // With no preset lines the user keeps the default settings; nothing is written.
        if (!c.preset.empty())
            user.Preset(c.preset);
        if (c.prepare)
            c.prepare(user);
        // The port is spliced in right after the command: {"zero", "--code", "1436"} becomes
        // {"zero", "--port", "<sim port>", "--code", "1436"}.
        std::vector<std::string> args = {c.args.front(), "--port", std::to_string(sim.Port())};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        // A relative values file is the user's.
        for (auto& a : args)
            if (a == "werte")
                a = (user.Home() / a).string();
        const CliRun run = user.Run(sim, args);
        // ASSERT returns from RunCases, so a timed-out case also skips every case after it.
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        c.check(run, sim);
    }
}

// A refused command line or entry: nothing was sent, and the error says why.
void ExpectNoRequest(const CliRun& run, CounterSim& sim)
{
    // An empty count map means no request of any kind reached the simulator, handshakes included.
    EXPECT_TRUE(sim.RequestCounts().empty()) << "something was sent";
    EXPECT_FALSE(run.err.empty());
}

}  // namespace

TEST(Cli, ReadExitsZeroOnlyWhenEverythingWasRead)
{
    // Builds a check expecting exactly that many export files, each named after the sample's wagon
    // number.
    const auto exportFiles = [](std::size_t files) {
        return [files](const CliRun& run, CounterSim&) {
            EXPECT_EQ(run.exports.size(), files);
            for (const auto& f : run.exports)
                EXPECT_NE(f.find("lesen 338047952183_"), std::string::npos) << f;
        };
    };
    // A full read exits 0 and exports two files; a field that gets no answer exits 1 with no file;
    // a logbook entry that gets no answer still exits 1 but leaves one file.
    RunCases(LoadWagon("sample"),
             {
                 {"good read", {}, {}, {}, {"read"}, 0, exportFiles(2)},
                 {"one field fails", {"no-reply:addr=4058"}, {}, {}, {"read"}, 1, exportFiles(0)},
                 {"logbook entry fails", {"no-reply:code=00E0"}, {}, {}, {"read"}, 1, exportFiles(1)},
             });
}

TEST(Cli, NoAdapterAndUnknownCommand)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    const CliRun none = user.Run(sim, {"read", "--port", "9"});
    // Exit code 3 when no adapter is found on the given port.
    EXPECT_EQ(none.exitCode, 3) << "COM9 does not exist";
    EXPECT_NE(none.err.find("Kein Lesegerät angeschlossen!"), std::string::npos) << none.err;
    // Exit code 2 for a command the program does not know.
    EXPECT_EQ(user.Run(sim, {"lesen", "--port", "4"}).exitCode, 2);
}

// A counter read again reads only what is new and says so; --full and VOLL_LESEN=1 read all.
TEST(Cli, ReadAgainSaysHowManyNewDaysItReadAndFullReadsEverything)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    // With COMPORT in the preset the commands below need no --port.
    user.Preset({"COMPORT=4"});
    const CliRun first = user.Run(sim, {"read"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out.find("neue Tage"), std::string::npos) << first.out;
    // Number of logbook-entry requests in a first full read; every later count is derived from it.
    const long entries = sim.RequestCount("00E0");

    const CliRun again = user.Run(sim, {"read"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Ergebnis: Ok ("), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("s, 0 neue Tage)"), std::string::npos) << again.out;
    // Reading again adds only 2 of these requests; with none of the days new, the output reports
    // "0 neue Tage".
    EXPECT_EQ(sim.RequestCount("00E0"), entries + 2);

    const CliRun full = user.Run(sim, {"read", "--full"});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(full.out.find("neue Tage"), std::string::npos) << full.out;
    // --full reads the whole logbook again: entries + 2 + entries = 2 * entries + 2.
    EXPECT_EQ(sim.RequestCount("00E0"), 2 * entries + 2);

    user.Preset({"COMPORT=4", "VOLL_LESEN=1"});
    ASSERT_EQ(user.Run(sim, {"read"}).exitCode, 0);
    // VOLL_LESEN=1 acts like --full and adds another full run: 3 * entries + 2.
    EXPECT_EQ(sim.RequestCount("00E0"), 3 * entries + 2);
    // --full is refused with exit code 2 on any command but read.
    EXPECT_EQ(user.Run(sim, {"write", "--full"}).exitCode, 2) << "only read takes --full";
}

TEST(Cli, HistoryListsTheWagonsReadAndImportsExportFilesOnDemand)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    // INTERVALL_IL=3 sets the IL interval used for the due date checked below.
    user.Preset({"COMPORT=4", "INTERVALL_IL=3"});
    ASSERT_EQ(user.Run(sim, {"read"}).exitCode, 0);

    const CliRun list = user.Run(sim, {"history", "--csv"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::string header =
        "Wagennummer;Zuletzt gelesen;Vorgang;Kilometerstand;km/Tag (90 Tage);Tage seit IL;"
        "Tage seit IS1;Tage seit IS2;IL fällig;IL Rest Tage;Nächste Fälligkeit;Überfällig;Hinweise\n";
    // rfind with position 0 finds the header only at the very start, so this checks that the
    // output begins with it.
    EXPECT_EQ(list.out.rfind(header, 0), 0u) << list.out;
    // LANG=C: no digit grouping, "." for decimals; IL 05.07.26 + 3 months lies in the past.
    EXPECT_NE(list.out.find("\n338047952183;"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(";Lesen;77711.2;"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(";05.10.2026;-"), std::string::npos) << list.out;
    // "ja" in the overdue column, then "-" for an empty hints column at the end of the row.
    EXPECT_NE(list.out.find(";05.10.2026;ja;-\n"), std::string::npos) << "no hints: " << list.out;

    const CliRun one = user.Run(sim, {"history", "338047952183"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_NE(one.out.find("Lesen"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("LZ190417"), std::string::npos) << one.out;
    // A wagon number with no history exits 1; --import with a wagon number is a usage error and
    // exits 2.
    EXPECT_EQ(user.Run(sim, {"history", "4711"}).exitCode, 1);
    EXPECT_EQ(user.Run(sim, {"history", "--import", "4711"}).exitCode, 2);

    // Another read's files, one of them broken, arrive in the archive.
    fs::create_directories(user.ExportDir() / "Archiv");
    // A file in the archive named like an export but whose content is not one.
    std::ofstream(user.ExportDir() / "Archiv" / "Wartung lesen 4711_20240101-080000.csv") << "kaputt\r\n";
    const CliRun import = user.Run(sim, {"history", "--import"});
    // Exit code 6 when an import file is rejected; the file is named with the reason "keine
    // Wartungsdatei".
    EXPECT_EQ(import.exitCode, 6) << import.out << import.err;
    EXPECT_NE(import.out.find("Wartung lesen 4711_20240101-080000.csv: keine Wartungsdatei"),
              std::string::npos)
        << import.out;
}

TEST(Cli, HistoryPlansByKilometresListsTheDaysAndFollowsAWheelset)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    // The km interval of 50000 adds the "km seit IL" and "IL Rest km" columns to the list.
    user.Preset({"COMPORT=4", "MASTER=1", "INTERVALL_IL_KM=50000"});
    ASSERT_EQ(user.Run(sim, {"read"}).exitCode, 0);

    // The sample ran 32,963 km from its IL on 05.07.26 to its last day; every day is known.
    const CliRun list = user.Run(sim, {"history", "--csv"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(
                  ";IL fällig;IL Rest Tage;km seit IL;IL Rest km;Nächste Fälligkeit;Überfällig;Hinweise\n"),
              std::string::npos)
        << list.out;
    // 32963 km since IL and 50000 - 32963 = 17037 km left.
    EXPECT_NE(list.out.find(";32963;17037;"), std::string::npos) << list.out;

    const CliRun days = user.Run(sim, {"history", "338047952183", "--tage", "--csv"});
    EXPECT_EQ(days.exitCode, 0) << days.err;
    // The day list starts with its header and with the first logbook day at 0.0 km, carrying the
    // counter's serial number.
    EXPECT_EQ(
        days.out.rfind("Datum;Kilometerstand;Tageskilometer;Seriennummer\n13.12.2025;0.0;0.0;LZ190417\n", 0),
        0u)
        << days.out.substr(0, 200);
    EXPECT_NE(days.out.find("\n12.12.2026;77711.2;"), std::string::npos) << "to the last day";
    // At least 366 line breaks: one per logbook day plus the header.
    EXPECT_GE(std::count(days.out.begin(), days.out.end(), '\n'), 366) << "every day of the logbook";

    // The wheelset number is given in lower case yet found as "RS 19 04127-2", so the lookup does
    // not depend on letter case.
    const CliRun passport = user.Run(sim, {"radsatz", "rs 19 04127-2", "--csv"});
    EXPECT_EQ(passport.exitCode, 0) << passport.err;
    EXPECT_NE(passport.out.find("\nRS 19 04127-2;338047952183;2;"), std::string::npos) << passport.out;
    // The row ends with 152340 and "ja" for the wheelset that carries the counter.
    EXPECT_NE(passport.out.find(";152340;ja\n"), std::string::npos)
        << "offset, carries the counter: " << passport.out;
    const CliRun text = user.Run(sim, {"radsatz", "RS 19 04127-2"});
    EXPECT_NE(text.out.find("Summe: 0 km in 1 Einbau\n"), std::string::npos)
        << "seen at one read: " << text.out;

    // Argument errors exit 2; a wheelset or wagon that is not in the history exits 1.
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } wrong[] = {{{"radsatz", "RS 99"}, 1},
                 {{"radsatz"}, 2},
                 {{"radsatz", "a", "b"}, 2},
                 {{"history", "--tage"}, 2},
                 {{"history", "4711", "--tage"}, 1}};
    for (const auto& w : wrong)
        EXPECT_EQ(user.Run(sim, w.args).exitCode, w.exitCode) << w.args.back();

    // A wagon number whose check digit does not fit is written, with a warning; the list
    // marks it, and the counter now seen on two wagons.
    const CliRun write = user.Run(sim, {"write", "--set", "Wagennummer=3380 4795 218-4"});
    EXPECT_EQ(write.exitCode, 0) << write.out << write.err;
    EXPECT_NE(write.err.find(
                  "Warnung: --set: Wagennummer \"3380 4795 218-4\": Prüfziffer passt nicht (erwartet: 3)"),
              std::string::npos)
        << write.err;
    // After the write the history holds the counter under two wagon numbers, and the hints column
    // names both problems.
    const CliRun marked = user.Run(sim, {"history"});
    EXPECT_NE(
        marked.out.find("Wagennummer: Prüfziffer passt nicht (erwartet: 3); Zähler LZ190417 auch an Wagen "
                        "338047952183"),
        std::string::npos)
        << marked.out;
}

TEST(Cli, AnswersOnlyWithWhatItGot)
{
    RunCases(OddWagon(),
             {
                 {"silent counter, read",
                  {"no-reply"},
                  {},
                  {},
                  {"read"},
                  1,
                  [](const CliRun& run, CounterSim&) {
                      // A counter that never answers must leave every value as "-".
                      ExpectNoReading(run.out);
                      EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos);
                  }},
                 {"silent counter, zero",
                  {"no-reply"},
                  MasterPreset,
                  {},
                  {"zero", "--code", "1436", "--name", "Meier"},
                  1,
                  [](const CliRun& run, CounterSim&) {
                      ExpectNoReading(run.out);
                      // The editor's name counts as not written: "-" with the error note, not
                      // "Meier".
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
                      // Exit code 6 and no "Exportiert:" line, but the readings are still printed
                      // in full.
                      EXPECT_EQ(run.out.find("Exportiert:"), std::string::npos) << run.out;
                      EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos) << run.out;
                      EXPECT_NE(run.err.find("konnte nicht geschrieben werden!"), std::string::npos)
                          << run.err;
                      // The readings come from the counter even though the export failed.
                      EXPECT_EQ(ValueOf(run.out, "Kilometerstand"), "77711.2 km") << run.out;
                  }},
             });
}

TEST(Cli, WritesOnlyWhatItWasGiven)
{
    // The wagon is captured by reference in the check, which runs while this local is still alive.
    const nlohmann::json wagon = OddWagon();
    RunCases(wagon, {{"write one value",
                      {},
                      MasterPreset,
                      {},
                      {"write", "--set", "Halter=Nordbahn AG"},
                      0,
                      [&wagon](const CliRun& run, CounterSim& sim) {
                          nlohmann::json record = sim.ReadState()["record"];
                          // The counter field is padded with spaces to 30 characters: "Nordbahn
                          // AG" is 11 long, followed by 19 spaces.
                          EXPECT_EQ(record["Halter"], "Nordbahn AG" + std::string(30 - 11, ' '));
                          // With the one written field set back to its old value, the whole record
                          // must equal the starting record.
                          record["Halter"] = wagon["record"]["Halter"];
                          EXPECT_EQ(record, wagon["record"]) << "values not given stay byte for byte";
                          EXPECT_EQ(sim.ReadState()["wheelsetLine"], wagon["wheelsetLine"]);
                          EXPECT_EQ(sim.ReadState()["inspectionLine"], wagon["inspectionLine"]);
                          EXPECT_EQ(sim.ReadState()["wheelDiameter"], wagon["wheelDiameter"]);
                          EXPECT_NE(run.out.find("Ergebnis: Ok"), std::string::npos) << run.out;
                          // The counter's "7" is no wheelset: not shown as one.
                          EXPECT_EQ(ValueOf(run.out, "Radsatz mit LLZ"), "-   (Fehler)") << run.out;
                          EXPECT_EQ(ValueOf(run.out, "Halter"), "Nordbahn AG") << run.out;
                      }}});
}

TEST(Cli, RefusesWrongEntriesAndCommandLinesBeforeSendingAnything)
{
    // Every case below writes in master mode, so a refusal comes from the entry itself, not from a
    // missing mode.
    const auto& master = MasterPreset;
    RunCases(OddWagon(),
             {
                 {"a tab", {}, master, {}, {"write", "--set", "Halter=Nord\tbahn"}, 5, ExpectNoRequest},
                 {"a leading =",
                  {},
                  master,
                  {},
                  {"write", "--set", "Halter==HYPERLINK(\"x\")"},
                  5,
                  ExpectNoRequest},
                 {"16 characters of wagon number",
                  {},
                  master,
                  {},
                  {"write", "--set", "Wagennummer=3380479521831234"},
                  5,
                  ExpectNoRequest},
                 {"unknown argument", {}, master, {}, {"read", "--prot", "4"}, 2, ExpectNoRequest},
                 {"misspelt PQZN", {}, master, {}, {"read", "pqzn"}, 2, ExpectNoRequest},
                 {"values file is a folder",
                  {},
                  master,
                  [](const CliUser& u) { fs::create_directories(u.Home() / "werte"); },
                  {"write", "--from", "werte"},
                  2,
                  [](const CliRun& run, CounterSim& sim) {
                      // A values file that is a folder is refused with exit 2 and a message naming
                      // "Ordner".
                      EXPECT_NE(run.err.find("Ordner"), std::string::npos) << run.err;
                      EXPECT_TRUE(sim.RequestCounts().empty());
                  }},
                 {"unreadable preset",
                  {},
                  {},
                  [](const CliUser& u) {
                      fs::create_directories(u.SettingsDir());
                      // A named pipe at the preset's path: it exists but is no regular file; the
                      // ASSERT here ends only the lambda.
                      ASSERT_EQ(mkfifo((u.SettingsDir() + "OdolinePreset.prs").c_str(), 0600), 0);
                  },
                  {"write", "--set", "Halter=X"},
                  4,
                  [](const CliRun& run, CounterSim& sim) {
                      EXPECT_NE(run.err.find("OdolinePreset.prs"), std::string::npos) << run.err;
                      // Exit 4, the preset file named, and the reason "keine gewöhnliche Datei".
                      EXPECT_NE(run.err.find("keine gewöhnliche Datei"), std::string::npos) << run.err;
                      // The unreadable preset is reported as such, not as a missing
                      // "Master-Modus".
                      EXPECT_EQ(run.err.find("Master-Modus"), std::string::npos) << run.err;
                      EXPECT_TRUE(sim.RequestCounts().empty());
                  }},
             });
}

// Values whose field takes them but which the counter can never confirm: refused before
// anything is written, with the key named.
TEST(Cli, RefusesValuesACounterCanNeverConfirm)
{
    // Builds a check for cases that fail only after the values are checked against each other:
    // some requests may go out, but no write starts, and the message names the given key.
    const auto nothingWritten = [](const char* key) {
        return [key](const CliRun& run, CounterSim& sim) {
            EXPECT_EQ(sim.RequestCount("000C"), 0) << "no handshake: nothing was written";
            EXPECT_NE(run.err.find(key), std::string::npos) << run.err;
        };
    };
    RunCases(LoadWagon("sample"),
             {
                 {"diameter with a leading zero",
                  {},
                  MasterPreset,
                  {},
                  {"write", "--set", "RadDMR=0905"},
                  5,
                  [](const CliRun& run, CounterSim& sim) {
                      ExpectNoRequest(run, sim);
                      // A value with a leading zero is refused with exit 5, naming the field and
                      // the rule.
                      EXPECT_NE(run.err.find("RadDMR: ohne führende Null"), std::string::npos) << run.err;
                  }},
                 {"revision offset --5",
                  {},
                  MasterPreset,
                  {},
                  {"write", "--set", "DifferenzRadsatz1/km=--5"},
                  5,
                  [](const CliRun& run, CounterSim& sim) {
                      ExpectNoRequest(run, sim);
                      // "--5" is not a whole number, so it is refused before anything is sent.
                      EXPECT_NE(run.err.find("DifferenzRadsatz1/km: eine ganze Zahl"), std::string::npos)
                          << run.err;
                  }},
                 // The sample's counter sits on wheelset 2.
                 {"no number for the wheelset that carries the counter",
                  {},
                  MasterPreset,
                  {},
                  {"write", "--set", "Radsatznummer2="},
                  5,
                  nothingWritten("RadsatznummerLLZ: der Radsatz 2")},
                 {"the counter moved to a wheelset without a number",
                  {},
                  MasterPreset,
                  {},
                  {"write", "--set", "Radsatznummer5=", "--set", "RadsatznummerLLZ=5"},
                  5,
                  nothingWritten("keine Radsatznummer (Radsatznummer5)")},
             });
}

// The adapter reaches another counter in the middle of a write or a zeroing: the command
// fails and says what the counters may hold now.
TEST(Cli, AfterABreakItSaysTheCounterMayHoldTheNewValuesOrBeZeroed)
{
    // A second wagon for the simulator to switch to: its own serial and wagon number, which the
    // messages must name.
    nlohmann::json other = LoadWagon("sample");
    other["serialNumber"] = "LZ200555";
    other["record"]["Wagennummer"] = "318054471120";
    // The requests of the read that comes before the write.
    long readRequests = 0;
    {
        // A plain read against a fresh simulator; its requests, summed over every code, show how
        // many requests come before the write in the next run.
        CounterSim sim(WagonFile("sample"), CounterSimOptions{6, false, {}, {}, {}});
        const CliUser user;
        ASSERT_EQ(user.Run(sim, {"read", "--port", "6"}).exitCode, 0);
        for (const auto& [code, n] : sim.RequestCounts())
            readRequests += n;
    }
    {
        // Moved after the first value's handshake and write request: its read-back and the
        // rest of the write reach the other counter.
        CounterSim sim(LoadWagon("sample"), CounterSimSecond{other, readRequests + 4},
                       CounterSimOptions{6, false, {}, {}, {}});
        const CliUser user;
        user.Preset(MasterPreset);
        // The write first reads the counter, so the switch at readRequests + 4 falls inside the
        // write of "Halter".
        const CliRun run = user.Run(sim, {"write", "--port", "6", "--set", "Halter=Nordbahn AG"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(
            run.out.find("Achtung: Das Schreiben brach ab, nachdem Werte gesendet waren; der Zähler kann "
                         "einen Teil der neuen Werte schon enthalten."),
            std::string::npos)
            << run.out;
        // "Halter" counts as unconfirmed for the zeroed counter, and the other counter is named as
        // one that may hold it.
        EXPECT_EQ(ValueOf(run.out, "Nicht bestätigt"), "Halter") << run.out;
        EXPECT_EQ(ValueOf(run.out, "Anderer Zähler"),
                  "Seriennummer LZ200555, Wagennummer 318054471120 kann erhalten haben: Halter")
            << run.out;
        EXPECT_NE(run.err.find("Während des Schreibens wurde ein anderer Zähler erreicht"), std::string::npos)
            << run.err;
    }
    {
        // Moved right after the zeroing command.
        CounterSim sim(LoadWagon("sample"), CounterSimSecond{other, 9},
                       CounterSimOptions{6, false, {}, {}, {}});
        const CliUser user;
        user.Preset(MasterPreset);
        // The switch comes right after the zeroing command, so the counter may already be zeroed
        // although the command fails with exit 1.
        const CliRun run = user.Run(sim, {"zero", "--port", "6", "--code", "1436", "--name", "Meier"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("Achtung: Der Befehl zur Nullstellung wurde gesendet; der Zähler kann schon "
                               "genullt sein"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("Ergebnis: Fehler"), std::string::npos) << run.out;
    }
}

// What counters and imported files hold reaches the terminal and a spreadsheet only as text.
TEST(Cli, HistoryOutputIsSafeForTheTerminalAndForASpreadsheet)
{
    CounterSim sim(WagonFile("sample"), CounterSimOptions{4, false, {}, {}, {}});
    const CliUser user;
    fs::create_directories(user.ExportDir());
    // An import file whose name, wagon and holder look like spreadsheet formulas, and whose serial
    // carries ESC and BEL control bytes.
    std::ofstream(user.ExportDir() / "Wartung lesen =1+2_20240101-080000.csv", std::ios::binary)
        << "Halter;@SUMME(A1)\r\nWagennummer;=1+2\r\nSerienNrLLZ;\x1b]0;fremd\x07\x1b[31m\r\n"
           "Kilometerstand;1,0\r\n";
    // Wagon and serial numbers as imported files may give them.
    const std::pair<std::string, std::string> files[] = {
        {"+1", "S1"}, {"-1+2", "S2"}, {"@A1", "S3"}, {"-5", "S4"}, {"W5", "\tS5"}};
    // Each file is named after the last two characters of its serial, so "\tS5" gives "S5" and no
    // file name holds a tab.
    for (const auto& [wagon, serial] : files)
        std::ofstream(user.ExportDir() /
                          ("Wartung lesen " + serial.substr(serial.size() - 2) + "_20240101-080000.csv"),
                      std::ios::binary)
            << "Halter;X\r\nWagennummer;" << wagon << "\r\nSerienNrLLZ;" << serial
            << "\r\nKilometerstand;1,0\r\n";
    // Every one of these files is accepted: import exits 0.
    const CliRun import = user.Run(sim, {"history", "--import"});
    EXPECT_EQ(import.exitCode, 0) << import.out << import.err;

    const CliRun csv = user.Run(sim, {"history", "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // A wagon number starting with "=" is written to the CSV with a leading "'".
    EXPECT_NE(csv.out.find("\n'=1+2;"), std::string::npos) << csv.out;
    // What a spreadsheet takes for a formula gets "'", a negative number does not.
    for (const char* cell : {"'+1", "'-1+2", "'@A1", "-5"})
        EXPECT_NE(csv.out.find("\n" + std::string(cell) + ";"), std::string::npos) << cell << "\n" << csv.out;
    const CliRun operations = user.Run(sim, {"history", "W5", "--csv"});
    // The tab that starts the serial is shown as "?", and the cell also gets the leading "'".
    EXPECT_NE(operations.out.find(";'?S5;"), std::string::npos)
        << "a tab first, shown as \"?\": " << operations.out;
    // An imported kilometre reading of "1,0" is listed as "1.0".
    EXPECT_NE(csv.out.find(";1.0;-;"), std::string::npos)
        << "a cell without a value stays \"-\": " << csv.out;
    const CliRun table = user.Run(sim, {"history", "=1+2"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    // In the table output each ESC and BEL byte is replaced by "?", and the rest of the text is
    // kept.
    EXPECT_NE(table.out.find("?]0;fremd??[31m"), std::string::npos) << table.out;
    // No ESC or BEL byte reaches stdout or stderr of any of the three runs.
    for (const CliRun* run : {&import, &csv, &table})
        EXPECT_EQ((run->out + run->err).find_first_of("\x1b\x07"), std::string::npos) << run->out << run->err;
}
