/*
 * Drives the read workflow from start to finish against the simulated counter that the workflow
 * fixture starts. Each test calls Start with a wagon state and optional injected faults, then runs
 * a read with DatenLesenClick or ReadCounter. It then checks the export files, the screen model's
 * texts, colours and value states, the message boxes and questions in the fake environment, and
 * the record lists kept in core->Record. Parameterized suites cover failed reads, wagon numbers
 * that would be unsafe in file names, and wheelset numbers outside 1 to 6. Each Start builds a new
 * simulator, which is why the looping tests reset it between passes.
 */
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"

using namespace odoline;
using namespace odoline::test;

namespace {

class ReadTest : public WorkflowFixture {};

}  // namespace

TEST_F(ReadTest, SampleWagonGivesTheExpectedFilesByteForByte)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    const auto names = ExportFiles();
    // The file names carry the wagon number and the fake environment's timestamp, so they are the
    // same on every run.
    ASSERT_EQ(names, (std::vector<std::string>{"Fahrten lesen 338047952183_20261214-093005.csv",
                                               "Wartung lesen 338047952183_20261214-093005.csv"}));
    const std::filesystem::path expected = ODOLINE_EXPECTED_DIR;
    for (const auto& name : names) {
        // With ODOLINE_WRITE_EXPECTED set, the produced files are first copied over the reference
        // files, so the test regenerates them and the comparison that follows then matches.
        if (std::getenv("ODOLINE_WRITE_EXPECTED"))
            std::filesystem::copy_file(folders.ExportDir + name, expected / name,
                                       std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(ExportFile(name), ReadBytes(expected / name)) << name;
    }
}

TEST_F(ReadTest, ScreenAfterAGoodRead)
{
    Start(WagonFile("sample"));
    // The fixture counts frames sent while the command lock is free; a read that held the lock
    // throughout leaves the count at zero.
    WatchCommandLock();
    ASSERT_TRUE(DatenLesenClick(*core));
    EXPECT_EQ(framesWhileUnlocked, 0) << "no other device command can start during the read";
    EXPECT_TRUE(core->Record.Screen.NullBtn.Enabled()) << "master mode: zeroing is back afterwards";
    auto& s = core->Record.Screen;
    EXPECT_EQ(s.Caption.Text(), "Odoline - V" + core->Context.Version + "  ·  Firmware - LLZ V2.1");
    EXPECT_EQ(s.BesitzerEdit.Text(), "Elbtal Güterwagen-Miete GmbH");
    EXPECT_EQ(s.BesitzerEdit.Color(), ColourOk);
    EXPECT_EQ(s.LetzteIS2DTP.DisplayFormat(), " dd.MM.yyyy");
    EXPECT_EQ(DayNumberOf(s.LetzteIS2DTP.DateTime()),
              DayNumberOf(LocalDateTime(std::chrono::local_days(std::chrono::year{2021} / 9 / 29))));
    EXPECT_TRUE(s.Rads2Btn.Down());
    EXPECT_EQ(s.RadsKMText1.Text(), "230.051,2");  // 77.711,2 + 152340
    EXPECT_EQ(s.LaufzeitText.Text(), " 1365:14");
    EXPECT_EQ(s.NullZeitText.Text(), "08:15");
    EXPECT_EQ(s.BatteryStatusGauge.Position(), 69);
    EXPECT_EQ(s.FahrtenStatus.Text(), " 365 Tage im Fahrtenbuch gespeichert, noch 1826 Tage frei.");
    EXPECT_EQ(s.FahrtenGrid.RowCount(), 368);  // header + 367 days
    EXPECT_EQ(s.FahrtenGrid.Row(367),
              (std::vector<std::string>{"338047952183", "366", "77.711,2", "0", "14.12.26"}));
    EXPECT_EQ(s.ActionBtn.Text(), "Ok (0s)");
    EXPECT_EQ(s.ActionBtn.ImageIndex(), TScreenModel::PicResult);
    EXPECT_TRUE(s.PortTimer.Enabled());
    EXPECT_TRUE(s.LesenBtn.Enabled());
    // The last sleep the fake recorded must be 3000 ms, the pause before the buttons are enabled
    // again.
    EXPECT_EQ(env.sleeps.back(), std::chrono::milliseconds(3000)) << "buttons come back after three seconds";
    EXPECT_EQ(env.sounds, 1);
    EXPECT_FALSE(core->Record.IsGeandert);
    for (const TControl* c : RecordValueControls(s))
        EXPECT_EQ(c->ValueState(), TValueState::Read) << c->Name() << ": every value was got by this read";
    EXPECT_EQ(core->Counter.RecordSerial, "LZ190417");
}

TEST_F(ReadTest, LogbookStatusCountsTheEntriesAndWarnsOfAFullLogbook)
{
    struct Case {
        const char* wagon;
        int entries;
        bool full;
    };
    for (const Case c : {Case{"sample", 365, false}, Case{"full-logbook", 2191, true}}) {
        SCOPED_TRACE(c.wagon);
        Start(WagonFile(c.wagon));
        auto& s = core->Record.Screen;
        std::vector<std::string> shown;
        // The observer records every text the logbook status takes during the read. It captures
        // the loop-local vector, so it is unsubscribed before that vector goes out of scope.
        const int id = s.Subscribe([&](const TControl& control, TChange what, int) {
            if (&control == &s.FahrtenStatus && what == TChange::Text)
                shown.push_back(control.Text());
        });
        ASSERT_TRUE(DatenLesenClick(*core));
        s.Unsubscribe(id);

        // "-" at the start, then one count per entry, then the logbook's fill level.
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.entries) + 3);
        EXPECT_EQ(shown[0], "-");
        for (int i = 0; i <= c.entries; ++i)
            ASSERT_EQ(shown[1 + i], "Fahrtenbuch: " + std::to_string(i) + " von " +
                                        std::to_string(c.entries) + " Tagen gelesen");
        // The logbook holds 2191 days. The full-logbook wagon uses all of them, so it shows 0
        // free, adds the zeroing warning and turns the text to the failure colour.
        const std::string capacity = " " + std::to_string(c.entries) +
                                     " Tage im Fahrtenbuch gespeichert, noch " +
                                     std::to_string(2191 - c.entries) + " Tage frei.";
        EXPECT_EQ(s.FahrtenStatus.Text(),
                  c.full ? capacity + "  Achtung: Das Fahrtenbuch ist voll, bitte den Zähler nullstellen!"
                         : capacity);
        EXPECT_EQ(s.FahrtenStatus.Color(), c.full ? ColourFailed : ColourNeutral);
        // The simulator is dropped before the next pass calls Start with the next wagon.
        sim.reset();
    }
}

// The wagon was zeroed on 01.03.15, has one entry on 03.03.15, and the clock is set to 05.03.15.
// The grid gets one row per day from the zeroing date to today (5 rows plus the header, 6 in all).
// The index counts from 0, the kilometre reading carries 120,0 forward, and only the entry's day
// shows day kilometres. The status still counts just the 1 stored entry, leaving 2190 free.
TEST_F(ReadTest, LogbookDaysAreFilledInUpToToday)
{
    nlohmann::json state;
    state["zeroingTime"] = {{"date", "01.03.15"}, {"weekday", 7}, {"time", "10:00:00"}};
    state["logbook"] = nlohmann::json::array({{{"km", 120.0}, {"date", "03.03.15"}}});
    Start(state);
    env.now =
        LocalDateTime(std::chrono::local_days(std::chrono::year{2015} / 3 / 5)) + std::chrono::hours(12);
    ASSERT_TRUE(DatenLesenClick(*core));
    auto& s = core->Record.Screen;
    EXPECT_EQ(s.FahrtenStatus.Text(), " 1 Tage im Fahrtenbuch gespeichert, noch 2190 Tage frei.");
    const std::vector<std::vector<std::string>> rows = {
        {"01.03.15", "0", "0,0", "0"},   {"02.03.15", "1", "0,0", "0"},   {"03.03.15", "2", "120,0", "120,0"},
        {"04.03.15", "3", "120,0", "0"}, {"05.03.15", "4", "120,0", "0"},
    };
    ASSERT_EQ(s.FahrtenGrid.RowCount(), 6);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Grid columns: 1 is the index, 2 the kilometre reading, 3 the day kilometres and 4 the
        // date.
        const auto& row = s.FahrtenGrid.Row(static_cast<int>(i) + 1);
        EXPECT_EQ(row[4], rows[i][0]);
        EXPECT_EQ(row[1], rows[i][1]);
        EXPECT_EQ(row[2], rows[i][2]);
        EXPECT_EQ(row[3], rows[i][3]);
    }
    // After this read the header line comes first in Fahrtenbuch; the read with the SchreibenBtn
    // sender further down starts with a data row instead.
    EXPECT_EQ(core->Record.Fahrtenbuch.front(), "Wagennummer;Index;Kilometerstand;Tageskilometer;Datum");
}

namespace {

// One failed-read scenario: the fault strings are injected into the simulator, and a null state
// means the sample wagon is used.
struct TFailedReadCase {
    const char* name;
    std::vector<std::string> faults;
    nlohmann::json state;
    bool ok;
    std::vector<std::string> files;  // name prefixes, in order
    // A null title skips the caption check, an empty one only requires the firmware suffix to
    // appear, and any other text must follow the version exactly.
    const char* title;               // suffix after the version, or nullptr
    const char* panel;               // the message line after the read: its beginning
    int messages;                    // kind-3 boxes
    // Test output names the case, not its bytes.
    friend void PrintTo(const TFailedReadCase& c, std::ostream* os) { *os << c.name; }
};

// What the message line says about the export files.
constexpr const char* NoFiles = "Keine Exportdateien geschrieben.";
// In message texts "\r" separates lines.
constexpr const char* OneFile = "Nur eine Exportdatei geschrieben:\r";
constexpr const char* BothFiles = "Exportdateien gespeichert in\r";

// Firmware 1.7 is refused with no files, while 0.9, 1.8 and 2.0 read normally. A failed logbook
// entry still leaves the Wartung file, and a hang-up in the record is the only case that raises a
// message box.
const std::vector<TFailedReadCase> FailedReadCases = {
    {"one field fails", {"no-reply:addr=4000"}, {}, false, {}, nullptr, NoFiles, 0},
    {"firmware unanswered", {"no-reply:code=00C0"}, {}, false, {}, "  -  Lesefehler - ", NoFiles, 0},
    {"firmware 1.7",
     {},
     {{"firmware", {{"major", 1}, {"minor", 7}}}},
     false,
     {},
     "",
     "Fehler: Falsche Firmware Version!",
     0},
    {"firmware 0.9",
     {},
     {{"firmware", {{"major", 0}, {"minor", 9}}}},
     true,
     {"Fahrten", "Wartung"},
     "",
     BothFiles,
     0},
    {"firmware 1.8",
     {},
     {{"firmware", {{"major", 1}, {"minor", 8}}}},
     true,
     {"Fahrten", "Wartung"},
     "",
     BothFiles,
     0},
    {"firmware 2.0",
     {},
     {{"firmware", {{"major", 2}, {"minor", 0}}}},
     true,
     {"Fahrten", "Wartung"},
     "",
     BothFiles,
     0},
    {"logbook entry fails", {"no-reply:code=00E0"}, {}, false, {"Wartung"}, nullptr, OneFile, 0},
    {"adapter pulled in the record", {"hangup:addr=4058"}, {}, false, {}, nullptr, NoFiles, 1},
};

class FailedRead : public ReadTest, public ::testing::WithParamInterface<TFailedReadCase> {};

}  // namespace

// Reads that go wrong: what the screen shows, which files appear, what the user is told.
TEST_P(FailedRead, ScreenFilesAndMessages)
{
    const TFailedReadCase& c = GetParam();
    const char* firmwareTitle = "  ·  Firmware - LLZ V";
    nlohmann::json state = c.state.is_null() ? LoadWagon("sample") : c.state;
    Start(state, CounterSimOptions{3, false, {}, c.faults, {}});
    EXPECT_EQ(DatenLesenClick(*core), c.ok);
    const auto files = ExportFiles();
    ASSERT_EQ(files.size(), c.files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].rfind(c.files[i], 0), 0U) << files[i];
    const std::string title = core->Record.Screen.Caption.Text();
    // The empty title and the non-null title are checked in separate branches, because an empty
    // title means "any firmware suffix" and not "no suffix".
    if (c.title && std::string(c.title).empty()) {
        EXPECT_NE(title.find(firmwareTitle), std::string::npos) << title;
    } else if (c.title) {
        EXPECT_EQ(title, "Odoline - V" + core->Context.Version + c.title);
    }
    EXPECT_EQ(core->Record.Screen.SpacePanel.Text().rfind(c.panel, 0), 0U)
        << core->Record.Screen.SpacePanel.Text();
    EXPECT_EQ(core->Record.Screen.ActionBtn.Text(), std::string(c.ok ? "Ok" : "Fehler") + " (0s)");
    EXPECT_EQ(core->Record.Screen.ActionBtn.ImageIndex(),
              c.ok ? TScreenModel::PicResult : TScreenModel::PicResultFailed);
    EXPECT_EQ(core->Record.Screen.ActionBtn.Color(), c.ok ? ColourOk : ColourFailed);
    EXPECT_EQ(static_cast<int>(env.messages.size()), c.messages);
    for (const auto& m : env.messages) {
        EXPECT_EQ(m.caption, "Wartungsdaten");
        EXPECT_EQ(m.text, "Ein unerwarteter Fehler ist aufgetreten!\rDie Daten werden nicht exportiert.");
    }
    EXPECT_TRUE(core->Record.Screen.LesenBtn.Enabled()) << "the read button always comes back";
    EXPECT_TRUE(core->Record.Screen.PortTimer.Enabled());
}

INSTANTIATE_TEST_SUITE_P(ReadTest, FailedRead, ::testing::ValuesIn(FailedReadCases), NameOfCase());

TEST_F(ReadTest, OneFailedFieldShowsDashOnRedAndTheReadGoesOn)
{
    // A missing reply at address 401E fails only that field. The read goes on to the next fields
    // but returns false overall.
    Start(WagonFile("sample"), CounterSimOptions{3, false, {}, {"no-reply:addr=401E"}, {}});
    EXPECT_FALSE(DatenLesenClick(*core));
    auto& s = core->Record.Screen;
    EXPECT_EQ(s.LetzteILDTP.DisplayFormat(), "  --.--.----");
    EXPECT_EQ(s.LetzteILDTP.Color(), ColourFailed);
    EXPECT_EQ(s.WerkstattILCombo.Text(), "D-1473") << "the next field was still read";
    EXPECT_EQ(s.KMText.Color(), ColourOk);
    EXPECT_EQ(s.RadsKMText1.Text(), "-") << "derived values need a complete record";
    EXPECT_EQ(s.RadsKMText1.ValueState(), TValueState::NotReached);
    EXPECT_EQ(s.SerienNrText.Text(), "LZ190417") << "the counter that answered is always shown";
    EXPECT_EQ(s.SerienNrText.ValueState(), TValueState::Read);
    EXPECT_EQ(s.FahrtenStatus.Text(), "-") << "no logbook after a failed field";
}

// A read started from the write button writes only the "Wartung schreiben" file. After the export
// folder is deleted, a normal read still returns true, but it raises two boxes: first the Wartung
// file with its full path, not owned by the main window, then one captioned Fahrtenbuch.
TEST_F(ReadTest, ReadAfterWriteAndUnwritableExportFolder)
{
    Start(WagonFile("sample"));
    EXPECT_TRUE(ReadCounter(*core, TReadSender::SchreibenBtn));
    EXPECT_EQ(ExportFiles(), std::vector<std::string>{"Wartung schreiben 338047952183_20261214-093005.csv"});
    EXPECT_EQ(core->Record.Fahrtenbuch.size(), 367U) << "the logbook is shown, without header";
    EXPECT_EQ(core->Record.Fahrtenbuch.front().rfind("\"338047952183\";0;", 0), 0U);

    // The export folder is gone: both files are reported with their full names, the read
    // itself succeeds.
    std::filesystem::remove_all(folders.ExportDir);
    EXPECT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    ASSERT_EQ(env.messages.size(), 2U);
    EXPECT_EQ(env.messages[0].caption, "Wartungsdaten");
    EXPECT_EQ(env.messages[0].text,
              "Der Datensatz \r" + folders.ExportDir +
                  "Wartung lesen 338047952183_20261214-093005.csv\r konnte nicht geschrieben werden!");
    EXPECT_FALSE(env.messages[0].ownedByMainWindow);
    EXPECT_EQ(env.messages[1].caption, "Fahrtenbuch");
}

namespace {

// A counter whose record holds this text in the field under test.
struct TFieldTextCase {
    const char* name;
    const char* text;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TFieldTextCase& c, std::ostream* os) { *os << c.name; }
};

class WagonNumber : public ReadTest, public ::testing::WithParamInterface<TFieldTextCase> {};
class WheelsetNumber : public ReadTest, public ::testing::WithParamInterface<TFieldTextCase> {};

}  // namespace

// The wagon number is padded to 16 characters with spaces, as the counter stores it. Whatever the
// text holds, both files must land in the export folder itself and contain no path separators or
// characters reserved in file names.
TEST_P(WagonNumber, CannotLeaveTheExportFolder)
{
    nlohmann::json state = LoadWagon("sample");
    std::string padded = GetParam().text;
    padded.resize(16, ' ');
    state["record"]["Wagennummer"] = padded;
    Start(state);
    ASSERT_TRUE(DatenLesenClick(*core));
    const auto files = ExportFiles();
    ASSERT_EQ(files.size(), 2U) << "both files in the export folder itself";
    for (const auto& f : files)
        EXPECT_EQ(f.find_first_of("/\\:*?\"<>|"), std::string::npos) << f;
}

INSTANTIATE_TEST_SUITE_P(ReadTest, WagonNumber,
                         ::testing::Values(TFieldTextCase{"parent folders", "../../x/y"},
                                           TFieldTextCase{"backslash parent folders", "..\\..\\win"},
                                           TFieldTextCase{"characters no file name holds", "a:b*c?\"<>|"},
                                           TFieldTextCase{"parent folder alone", ".."}),
                         NameOfCase());

// With the record marked as changed, the read first asks a question; the fake answers No, so the
// edit stays and the simulator sees no request. After the port is closed and the flag cleared, no
// question is asked and the read fails with the no-adapter text.
TEST_F(ReadTest, EditedRecordAsksBeforeReadingAndNoPortSaysSo)
{
    Start(WagonFile("sample"));
    core->Record.IsGeandert = true;
    core->Record.Screen.BesitzerEdit.SetText("bearbeitet");
    EXPECT_FALSE(DatenLesenClick(*core));  // the fake answers No
    ASSERT_EQ(env.questions.size(), 1U);
    EXPECT_EQ(
        env.questions[0],
        "Der Auslesevorgang wird die letzten Eingaben überschreiben!\r\rMöchten Sie trotzdem fortfahren ?");
    EXPECT_EQ(core->Record.Screen.BesitzerEdit.Text(), "bearbeitet");
    EXPECT_EQ(sim->RequestCounts().size(), 0U) << "nothing was sent";

    core->Counter.Serial1.Close();
    core->Record.IsGeandert = false;
    EXPECT_FALSE(DatenLesenClick(*core));
    EXPECT_EQ(
        core->Record.Screen.SpacePanel.Text(),
        "Fehler: \rKein Lesegerät angeschlossen!\rLesegerät einstecken oder im Setup den Anschluss wählen.");
}

// "7 " and a blank field both fall back to wheelset 1, while "02" is read as 2. The Wartungsdaten
// line at index 8 records the number actually chosen.
TEST_P(WheelsetNumber, OutsideOneToSixLeavesTheButtons)
{
    const char* llz = GetParam().text;
    nlohmann::json state = LoadWagon("sample");
    state["record"]["RadsatznummerLLZ"] = llz;
    Start(state);
    ASSERT_TRUE(DatenLesenClick(*core));
    const int expected = std::string(llz) == "02" ? 2 : 1;  // "02" is the number 2
    EXPECT_EQ(core->Record.Screen.PressedWheelset(), expected);
    EXPECT_EQ(core->Record.Wartungsdaten[8], "RadsatznummerLLZ;" + std::to_string(expected));
}

INSTANTIATE_TEST_SUITE_P(ReadTest, WheelsetNumber,
                         ::testing::Values(TFieldTextCase{"seven", "7 "}, TFieldTextCase{"blank", "  "},
                                           TFieldTextCase{"two with leading zero", "02"}),
                         NameOfCase());

// After a read that failed, the message line says what to do, unless another try cannot help.
TEST_F(ReadTest, TheMessageLineSaysWhatToDoAfterAFailedRead)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int firmwareMinor;
        // Checked against the last line of the message line. When it is empty, the panel must not
        // mention the adapter at all.
        const char* remedy;  // the message line's last line; empty: none added
    };
    const Case cases[] = {
        {"no answer",
         {"no-reply:code=00C0"},
         8,
         "Der Zähler antwortet nicht: Lesegerät an den Zähler halten und neu lesen."},
        {"one value missing",
         {"no-reply:addr=4000"},
         8,
         "Nicht alle Werte gelesen: Lesegerät ruhig an den Zähler halten und neu lesen."},
        {"firmware not taken", {}, 7, ""},
        {"success", {}, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json state = LoadWagon("sample");
        state["firmware"] = {{"major", 1}, {"minor", c.firmwareMinor}};
        Start(state, CounterSimOptions{3, false, {}, c.faults, {}});
        DatenLesenClick(*core);
        const std::string panel = core->Record.Screen.SpacePanel.Text();
        // Takes the text after the last "\r", or the whole panel when there is none.
        const std::string last =
            panel.substr(panel.rfind('\r') == std::string::npos ? 0 : panel.rfind('\r') + 1);
        // Firmware 1.7 and success get no remedy: a refused firmware cannot be helped by reading
        // again.
        if (*c.remedy)
            EXPECT_EQ(last, c.remedy) << panel;
        else
            EXPECT_EQ(panel.find("Lesegerät"), std::string::npos) << panel;
    }
}
