/*
 * Tests writing a maintenance record from the screen into the counter simulator. Each test reads
 * the sample wagon, types a Record over it through the window's change handlers, then runs
 * DatenSchreibenExecute or WriteRecord and checks the simulator's state, control colours, the
 * message line, export files and the button lock. Rows() lists the 24 written values in write
 * order, each with the control it colours and a check for whether the state holds the new value;
 * the failed-write cases name their failing row by its place in that order. Parameterised suites
 * cover values as stored, faults injected during the write, and checks that refuse before anything
 * is sent.
 */
#include "EditRules.h"
#include "ErrorModel.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "WriteQuestion.h"
#include "WriteWorkflow.h"
#include "record/Dates.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <tuple>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;

namespace {

std::string Pad(std::string text, std::size_t len)
{
    // Pads with blanks up to len and never shortens: Pad("880", 5) gives "880  ", while a text
    // longer than len is returned unchanged.
    text.resize(std::max(len, text.size()), ' ');
    return text;
}

// Converts a calendar date to the day number used by the date helpers.
int Day(int y, int m, int d) { return DayNumber({y, m, d}); }

// A maintenance record that differs from the sample wagon in every value.
struct Record {
    std::string halter = "Nordbahn Logistik AG";
    std::string wagen = "318054471120";
    // Dates are day numbers; a case may replace them with EmptyDate.
    int il = Day(2026, 5, 12), is1 = Day(2025, 2, 14), is2 = Day(2025, 11, 3);
    std::string wil = "D-5501", wis1 = "D-5502", wis2 = "D-5503";
    std::array<std::string, 6> wheelsets = {"RS 25 30001-1", "RS 25 30001-2", "RS 25 30001-3",
                                            "RS 25 30001-4", "RS 25 30001-5", "RS 25 30001-6"};
    std::array<std::string, 6> offsets = {"10001", "10002", "10003", "10004", "10005", "10006"};
    // Wheelset that carries the counter, from 1 to 6; wheelsets[llz - 1] is its number.
    int llz = 5;
    // Kept as text so that refused inputs such as "9x" can be typed.
    std::string diameter = "880";

    // Puts the record on screen as a user would type it, each change through the window's
    // edit handlers.
    void Enter(TMainFormCore& core) const
    {
        TScreenModel& s = core.Record.Screen;
        // Each helper sets the value and then calls the same handler the window would call for
        // that change.
        auto edit = [&core](TControl& c, const std::string& text) {
            c.SetText(text);
            EditChange(core.Record, c);
        };
        auto pick = [&core](TDatePicker& p, int day) {
            p.SetDateTime(LocalDateTimeOf(day));
            LetzteDTPChange(core.Record, p);
        };
        auto workshop = [&core](TComboBox& c, const std::string& text) {
            c.SetText(text);
            WerkstattComboChange(core.Record, c);
        };
        edit(s.BesitzerEdit, halter);
        edit(s.WagenEdit, wagen);
        pick(s.LetzteILDTP, il);
        pick(s.LetzteIS1DTP, is1);
        pick(s.LetzteIS2DTP, is2);
        workshop(s.WerkstattILCombo, wil);
        workshop(s.WerkstattIS1Combo, wis1);
        workshop(s.WerkstattIS2Combo, wis2);
        for (int n = 1; n <= 6; ++n) {
            edit(s.RadsatzEdit(n), wheelsets[n - 1]);
            edit(s.RadsRevEdit(n), offsets[n - 1]);
        }
        // The wheelset is chosen by clicking its button, not by an edit.
        WheelsetButtonClick(core.Record, s.RadsBtn(llz));
        edit(s.RadEdit, diameter);
    }
};

// One row of the write: the control coloured by it and whether the counter's state holds
// the row's new value.
struct Row {
    // Null for a row with no control of its own, such as the wheelset choice, whose buttons show
    // no colour.
    TControl* control;
    // Tells whether the simulator's state holds this row's new value.
    std::function<bool(const json&)> stored;
};

// The order here is the write order, and tests depend on it: 0 keeper, 1 wagon, 2 to 7 the dates
// and workshop codes, 8 the IS2 line, 9 to 14 the wheelset numbers, 15 the wheelset choice, 16 the
// wheelset line, 17 to 22 the offsets and 23 the diameter, 24 rows in all.
std::vector<Row> Rows(TScreenModel& s, const Record& r)
{
    auto field = [](const char* key, const std::string& text, std::size_t len) {
        // The stored text is compared with the text padded to its field width; key is a pointer,
        // which is why the keys below live in static storage.
        return [key, want = Pad(text, len)](const json& st) { return st["record"][key] == want; };
    };
    // The IS2 picker appears twice: once for its date and once for the inspection line derived
    // from it.
    std::vector<Row> rows = {
        {&s.BesitzerEdit, field("Halter", r.halter, 30)},
        {&s.WagenEdit, field("Wagennummer", r.wagen, 16)},
        {&s.LetzteILDTP, field("IL-Datum", FormatShortDate(r.il), 8)},
        {&s.WerkstattILCombo, field("IL-Werkstatt", r.wil, 6)},
        {&s.LetzteIS1DTP, field("IS1-Datum", FormatShortDate(r.is1), 8)},
        {&s.WerkstattIS1Combo, field("IS1-Werkstatt", r.wis1, 6)},
        {&s.LetzteIS2DTP, field("IS2-Datum", FormatShortDate(r.is2), 8)},
        {&s.WerkstattIS2Combo, field("IS2-Werkstatt", r.wis2, 6)},
        {&s.LetzteIS2DTP,
         [want = "  IS2 " + FormatShortDate(r.is2)](const json& st) { return st["inspectionLine"] == want; }},
    };
    // Keys in static storage: the checks keep pointers to them.
    static const char* const wheelsetKeys[] = {"Radsatznummer1", "Radsatznummer2", "Radsatznummer3",
                                               "Radsatznummer4", "Radsatznummer5", "Radsatznummer6"};
    static const char* const offsetKeys[] = {"DifferenzRadsatz1/km", "DifferenzRadsatz2/km",
                                             "DifferenzRadsatz3/km", "DifferenzRadsatz4/km",
                                             "DifferenzRadsatz5/km", "DifferenzRadsatz6/km"};
    for (int n = 1; n <= 6; ++n)
        rows.push_back({&s.RadsatzEdit(n), field(wheelsetKeys[n - 1], r.wheelsets[n - 1], 16)});
    // Stored as text of width 2, so wheelset 5 is "5 ".
    rows.push_back({nullptr, field("RadsatznummerLLZ", std::to_string(r.llz), 2)});
    // The wheelset line is three blanks and the number of the chosen wheelset, padded to 21; it
    // colours that wheelset's edit.
    rows.push_back({&s.RadsatzEdit(r.llz), [want = Pad("   " + r.wheelsets[r.llz - 1], 21)](const json& st) {
                        return st["wheelsetLine"] == want;
                    }});
    for (int n = 1; n <= 6; ++n)
        rows.push_back({&s.RadsRevEdit(n), field(offsetKeys[n - 1], r.offsets[n - 1], 8)});
    rows.push_back(
        {&s.RadEdit, [want = std::stoi(r.diameter)](const json& st) { return st["wheelDiameter"] == want; }});
    return rows;
}

class WriteTest : public WorkflowFixture {
protected:
    // A write needs the record of this counter on screen: the user reads the sample wagon
    // first, then types the record, changed by edit, over it.
    Record ReadThenEnter(const std::function<void(Record&)>& edit)
    {
        // A write needs this counter's record on screen, so the sample wagon is read before the
        // record is typed.
        Start(WagonFile("sample"));
        ReadFirst();
        Record r;
        edit(r);
        r.Enter(*core);
        return r;
    }
    void ReadFirst()
    {
        // The read must succeed; the export folder and the environment are then cleared so that
        // later checks see only what the write produced.
        ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
        std::filesystem::remove_all(folders.ExportDir);
        std::filesystem::create_directories(folders.ExportDir);
        // The fresh environment drops recorded messages, sleeps and questions, so the clock is set
        // back to the read moment.
        env = TFakeEnvironment();
        env.now = ReadMoment();
    }

    void ExpectButtonsBack()
    {
        EXPECT_TRUE(core->Record.Screen.LesenBtn.Enabled());
        EXPECT_TRUE(core->Record.Screen.SchreibenBtn.Enabled());
        EXPECT_TRUE(core->Record.Screen.NullBtn.Enabled());
        EXPECT_TRUE(core->Record.Screen.PortTimer.Enabled());
        // The last sleep before the buttons come back must be 3000 ms.
        ASSERT_FALSE(env.sleeps.empty());
        EXPECT_EQ(env.sleeps.back(), std::chrono::milliseconds(3000))
            << "buttons come back after three seconds";
    }
};

}  // namespace

TEST_F(WriteTest, EditedRecordIsInTheCounterAfterARestart)
{
    // IS1 is cleared, so the written empty date can be checked.
    const Record r = ReadThenEnter([](Record& r) { r.is1 = EmptyDate; });
    // The edited flag is set explicitly, and the write must clear it.
    core->Record.IsGeandert = true;
    // The hooks are installed just before the write, so only its own frames are counted.
    WatchCommandLock();
    ASSERT_TRUE(DatenSchreibenExecute(*core));

    EXPECT_GT(sentFrames.size(), 100U);
    EXPECT_EQ(framesWhileUnlocked, 0) << "no other device command could start during the write";
    EXPECT_EQ(framesWhileRecordEditable, 0) << "nothing typed during the write can look written";
    EXPECT_TRUE(core->Record.Screen.GroupBox(1).Enabled()) << "editable again afterwards";
    ExpectButtonsBack();
    EXPECT_FALSE(core->Record.IsGeandert);
    EXPECT_EQ(core->Record.Screen.ActionBtn.Text().rfind("Ok (", 0), 0U)
        << core->Record.Screen.ActionBtn.Text();

    // The read after the write stored its maintenance file under "schreiben ", no logbook file.
    const auto files = ExportFiles();
    // Only one file appears: the read after the write names it "Wartung schreiben" with the wagon
    // number and the fake clock's moment, and writes no logbook file.
    ASSERT_EQ(files, std::vector<std::string>{"Wartung schreiben 318054471120_20261214-093005.csv"});
    const std::string file = ExportFile(files[0]);
    // The lines are separated by semicolons and end in CR LF; the empty IS1 date is exported as
    // "-".
    for (const std::string line :
         {"Halter;Nordbahn Logistik AG\r\n", "Wagennummer;318054471120\r\n", "RadsatznummerLLZ;5\r\n",
          "LetzteIL;12.05.26\r\n", "LetzteIS1;-\r\n", "WerkstattNrIS2;D-5503\r\n", "RadDMR;880\r\n",
          "DifferenzRadsatz6/km;10006\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;

    // A restart from the saved state file shows that the values live in the counter's state and
    // not only in the running simulator.
    RestartFromStateFile();
    env.questions.clear();
    ASSERT_TRUE(DatenLesenClick(*core));
    // The write cleared the edited flag, so the read asks nothing.
    EXPECT_TRUE(env.questions.empty()) << "nothing left unsaved, so no question";
    auto& s = core->Record.Screen;
    EXPECT_EQ(s.BesitzerEdit.Text(), r.halter);
    EXPECT_EQ(s.WagenEdit.Text(), r.wagen);
    EXPECT_EQ(DayNumberOf(s.LetzteILDTP.DateTime()), r.il);
    EXPECT_EQ(DayNumberOf(s.LetzteIS1DTP.DateTime()), EmptyDate);
    // An empty date shows the dashed display format.
    EXPECT_EQ(s.LetzteIS1DTP.DisplayFormat(), "  --.--.--");
    EXPECT_EQ(DayNumberOf(s.LetzteIS2DTP.DateTime()), r.is2);
    EXPECT_EQ(s.WerkstattILCombo.Text(), r.wil);
    EXPECT_EQ(s.WerkstattIS1Combo.Text(), r.wis1);
    EXPECT_EQ(s.WerkstattIS2Combo.Text(), r.wis2);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(s.RadsatzEdit(n).Text(), r.wheelsets[n - 1]);
        EXPECT_EQ(s.RadsRevEdit(n).Text(), r.offsets[n - 1]);
    }
    EXPECT_EQ(s.PressedWheelset(), r.llz);
    EXPECT_EQ(s.RadEdit.Text(), r.diameter);
    const json state = sim->ReadState();
    // The derived lines follow the record: wheelset 5's number and the IS2 date.
    EXPECT_EQ(state["wheelsetLine"], Pad("   RS 25 30001-5", 21));
    EXPECT_EQ(state["inspectionLine"], "  IS2 03.11.25");
}

namespace {

struct TValueAsWrittenCase {
    const char* name;
    std::function<void(Record&)> edit;
    std::function<void(const json&)> check;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TValueAsWrittenCase& c, std::ostream* os) { *os << c.name; }
};

// Each case changes the default Record and checks the simulator's state after a successful write.
const std::vector<TValueAsWrittenCase> ValueAsWrittenCases = {
    {"diameter 9999 is written as the number", [](Record& r) { r.diameter = "9999"; },
     [](const json& st) { EXPECT_EQ(st["wheelDiameter"], 9999); }},
    {"Rads3Btn down", [](Record& r) { r.llz = 3; },
     [](const json& st) {
         // The wheelset choice is stored padded to width 2, and the wheelset line follows the new
         // choice.
         EXPECT_EQ(st["record"]["RadsatznummerLLZ"], "3 ");
         EXPECT_EQ(st["wheelsetLine"], Pad("   RS 25 30001-3", 21));
     }},
    {"empty dates", [](Record& r) { r.il = r.is1 = r.is2 = EmptyDate; },
     [](const json& st) {
         // An empty date is sent as the fixed short date shown, in every date field and in the
         // inspection line.
         EXPECT_EQ(st["record"]["IL-Datum"], "01.01.60");
         EXPECT_EQ(st["record"]["IS1-Datum"], "01.01.60");
         EXPECT_EQ(st["record"]["IS2-Datum"], "01.01.60");
         EXPECT_EQ(st["inspectionLine"], "  IS2 01.01.60");
     }},
    {"wheelset number with a trailing blank on a wheelset without the counter",
     [](Record& r) { r.wheelsets[2] = "RS 77 00001-3 "; },
     [](const json& st) { EXPECT_EQ(st["record"]["Radsatznummer3"], Pad("RS 77 00001-3", 16)); }},
};

class ValueAsWritten : public WriteTest, public ::testing::WithParamInterface<TValueAsWrittenCase> {};

}  // namespace

// Values as the counter receives them.
TEST_P(ValueAsWritten, ReachesTheCounter)
{
    const TValueAsWrittenCase& c = GetParam();
    ReadThenEnter(c.edit);
    EXPECT_TRUE(DatenSchreibenExecute(*core));
    // A successful write clears the edited flag.
    EXPECT_FALSE(core->Record.IsGeandert);
    c.check(sim->ReadState());
}

INSTANTIATE_TEST_SUITE_P(WriteTest, ValueAsWritten, ::testing::ValuesIn(ValueAsWrittenCases), NameOfCase());

namespace {

struct TFailedWriteCase {
    const char* name;
    std::vector<std::string> faults;
    std::function<void(Record&)> edit;
    // failRow counts from 1 in Rows() order: 10 is wheelset number 1, 16 the wheelset choice, 17
    // the wheelset line and 24 the diameter.
    int failRow;  // 1..24; 0: refused before the first row
    // Set when the fault surfaces as an EComPortError thrown out of the write instead of a false
    // result.
    bool portError;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TFailedWriteCase& c, std::ostream* os) { *os << c.name; }
};

// In the first case, the diameter's text "0905" is stored but never confirmed.
const std::vector<TFailedWriteCase> FailedWriteCases = {
    {"diameter 0905 is stored but never confirmed", {}, [](Record& r) { r.diameter = "0905"; }, 24, false},
    {"wheelset number with a trailing blank carries the counter",
     {},
     [](Record& r) {
         // Wheelset 2 carries the counter: its number row is written, but the wheelset line built
         // from the blank-ended number fails at row 17.
         r.llz = 2;
         r.wheelsets[1] = "RS 77 00001-2 ";
     },
     17,
     false},
    {"silent counter: its serial number is not known, nothing is written",
     {"no-reply"},
     [](Record&) {},
     0,
     false},
    {"stalled read-back of wheelset 1", {"stall:addr=4048"}, [](Record&) {}, 10, false},
    {"wheelset with the counter not stored", {"write-not-stored:addr=40D8"}, [](Record&) {}, 16, false},
    {"altered read-back of the wagon number", {"write-altered:addr=40DA"}, [](Record&) {}, 2, false},
    {"adapter pulled at wheelset 1", {"hangup:addr=4048"}, [](Record&) {}, 10, true},
};

class FailedWrite : public WriteTest, public ::testing::WithParamInterface<TFailedWriteCase> {};

}  // namespace

// The write stops at its first unconfirmed value. Every row before it is green and in the
// counter, the failed one is red, the later ones keep their colour and the counter keeps
// their old values; the operation never ends as a success.
TEST_P(FailedWrite, EveryValueColouredByItsOwnWrite)
{
    const TFailedWriteCase& c = GetParam();
    const Record r = ReadThenEnter(c.edit);
    // Faults are set after the read, so only the write meets them.
    sim->SetFaults(c.faults);
    if (c.portError) {
        EXPECT_THROW(DatenSchreibenExecute(*core), EComPortError);
    } else {
        EXPECT_FALSE(DatenSchreibenExecute(*core));
    }

    EXPECT_EQ(core->Record.Screen.ActionBtn.Text().rfind("Fehler (", 0), 0U)
        << core->Record.Screen.ActionBtn.Text();
    // The edited flag stays set only when nothing was sent; once any row has gone out, it is
    // cleared even though the write failed.
    EXPECT_EQ(core->Record.IsGeandert, c.failRow == 0) << "edits that were never sent stay unsaved";
    ExpectButtonsBack();
    // A failed write is not followed by a read, so no export file appears.
    EXPECT_TRUE(ExportFiles().empty()) << "no read after a failed write";
    // The message line names the first value that was not confirmed.
    const std::string panel = core->Record.Screen.SpacePanel.Text();
    EXPECT_EQ(panel.rfind(c.failRow == 0 ? "Nichts geschrieben" : "Nicht bestätigt: ", 0), 0U) << panel;

    const auto rows = Rows(core->Record.Screen, r);
    ASSERT_EQ(rows.size(), 24U);
    // Keyed by control: where two rows share a control, the later row's colour wins, so with
    // failRow 17 wheelset edit 2 ends red after its number row was green.
    std::map<const TControl*, TColor> expected;
    // Edited values are light grey, except the workshop codes: a change there colours nothing,
    // so they keep the colour of the read.
    for (const auto& row : rows)
        if (row.control)
            expected.emplace(row.control,
                             row.control->Kind() == TControlKind::ComboBox ? ColourOk : ColourNeutral);
    // Rows before failRow turn ColourOk and the failing row ColourFailed; with failRow 0 nothing
    // changes.
    for (int i = 1; i <= c.failRow; ++i)
        if (const TControl* ctl = rows[i - 1].control)
            expected[ctl] = i < c.failRow ? ColourOk : ColourFailed;
    for (const auto& [ctl, colour] : expected)
        EXPECT_EQ(ctl->Color(), colour) << ctl->Name();
    // The wheelset buttons show no colour; their state keeps the outcome of row 16.
    const TValueState wheelset = c.failRow > 16    ? TValueState::Written
                                 : c.failRow == 16 ? TValueState::WriteFailed
                                                   : TValueState::Edited;
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(core->Record.Screen.RadsBtn(n).ValueState(), wheelset) << n;
    for (const TControl* ctl : core->Record.Screen.Controls()) {
        // The action button shows the failed result in red and is exempt from this check.
        if (expected.count(ctl) || ctl == &core->Record.Screen.ActionBtn)  // the result is red too
            continue;
        EXPECT_NE(ctl->Color(), ColourFailed) << ctl->Name() << " is no written control";
    }

    const json after = sim->ReadState();
    // The failing row is skipped, because whether it was stored depends on the fault, as with the
    // stored but unconfirmed diameter.
    for (int i = 1; i <= 24; ++i) {
        if (i == c.failRow)
            continue;
        // Earlier rows must hold their new values and later rows their old ones.
        EXPECT_EQ(rows[i - 1].stored(after), i < c.failRow) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WriteTest, FailedWrite, ::testing::ValuesIn(FailedWriteCases), NameOfCase());

namespace {

struct TRefusedWriteCase {
    const char* name;
    const char* diameter;
    bool portOpen;
    const char* message;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TRefusedWriteCase& c, std::ostream* os) { *os << c.name; }
};

// Every diameter shown here is refused with DiameterMessage before sending; a closed port is
// refused with NoAdapterMessage.
const std::vector<TRefusedWriteCase> RefusedWriteCases = {
    {"diameter 699", "699", true, DiameterMessage},     {"diameter 1001", "1001", true, DiameterMessage},
    {"no diameter", "", true, DiameterMessage},         {"diameter 9x", "9x", true, DiameterMessage},
    {"diameter in hex", "$3E8", true, DiameterMessage}, {"port closed", "905", false, NoAdapterMessage},
};

class RefusedWrite : public WriteTest, public ::testing::WithParamInterface<TRefusedWriteCase> {};

}  // namespace

TEST_P(RefusedWrite, DiameterAndPortChecksComeFirst)
{
    const TRefusedWriteCase& c = GetParam();
    ReadThenEnter([&](Record& r) { r.diameter = c.diameter; });
    // The request counts after the read are the baseline for proving that nothing was sent.
    const auto requestsAfterRead = sim->RequestCounts();
    if (!c.portOpen)
        core->Counter.Serial1.Close();
    EXPECT_FALSE(DatenSchreibenExecute(*core));
    ASSERT_EQ(env.messages.size(), 1U);
    EXPECT_EQ(env.messages[0].text, c.message);
    EXPECT_EQ(env.messages[0].caption, "Fehler");
    EXPECT_EQ(env.messages[0].icon, TMessageIcon::Error);
    EXPECT_TRUE(env.messages[0].ownedByMainWindow);
    EXPECT_EQ(sim->RequestCounts(), requestsAfterRead) << "nothing was sent";
    EXPECT_TRUE(core->Record.IsGeandert) << "the edits are still unsaved";
    // The refusal comes before the operation starts: no action button, no button lock and no
    // three-second wait.
    EXPECT_FALSE(core->Record.Screen.ActionBtn.Visible());
    EXPECT_TRUE(core->Record.Screen.LesenBtn.Enabled());
    EXPECT_TRUE(env.sleeps.empty());
    // The diameter edit is not marked failed by a refusal.
    EXPECT_EQ(core->Record.Screen.RadEdit.Color(), ColourNeutral);
}

INSTANTIATE_TEST_SUITE_P(WriteTest, RefusedWrite, ::testing::ValuesIn(RefusedWriteCases), NameOfCase());

TEST_F(WriteTest, MarkWriteResultColoursOnlyValueControls)
{
    Start(WagonFile("sample"));
    auto& s = core->Record.Screen;
    // These value controls, including a static text, take the result's colour, and MarkWriteResult
    // returns the result.
    for (TControl* c : std::initializer_list<TControl*>{&s.BesitzerEdit, &s.WerkstattILCombo, &s.LetzteILDTP,
                                                        &s.BearbeiterText}) {
        EXPECT_TRUE(MarkWriteResult(true, *c));
        EXPECT_EQ(c->Color(), ColourOk) << c->Name();
        EXPECT_FALSE(MarkWriteResult(false, *c));
        EXPECT_EQ(c->Color(), ColourFailed) << c->Name();
    }
    const TColor before = s.Rads1Btn.Color();
    // A wheelset button or a group box is not a value control: MarkWriteResult returns false even
    // for a success and leaves the colour as it was.
    EXPECT_FALSE(MarkWriteResult(true, s.Rads1Btn));
    EXPECT_EQ(s.Rads1Btn.Color(), before);
    const TColor group = s.WartungGroupBox.Color();
    EXPECT_FALSE(MarkWriteResult(true, s.WartungGroupBox));
    EXPECT_EQ(s.WartungGroupBox.Color(), group);
}

// The command line's write: only the given values, and the lines that follow from them.
TEST_F(WriteTest, OnlyTheGivenValuesAndTheLinesThatFollowFromThem)
{
    // Row numbers as Rows() lists them.
    constexpr std::size_t Halter = 0, Wagen = 1, Is2Date = 6, Is2Line = 8, Number3 = 11, Number5 = 13,
                          Llz = 15, WheelsetLine = 16;
    // given picks the controls handed to WriteRecord; rows holds the 0-based Rows() indices that
    // must hold their new values.
    struct Case {
        const char* name;
        std::function<std::set<const TControl*>(TScreenModel&)> given;
        std::set<std::size_t> rows;
        std::string diameter = "880";
    };
    // Derived lines go with their source: the IS2 date brings its inspection line, wheelset 5's
    // number brings the wheelset line, and a wheelset button brings the choice and the line.
    const Case cases[] = {
        {"keeper", [](TScreenModel& s) { return std::set<const TControl*>{&s.BesitzerEdit}; }, {Halter}},
        {"IS2 date and its line",
         [](TScreenModel& s) { return std::set<const TControl*>{&s.LetzteIS2DTP}; },
         {Is2Date, Is2Line}},
        {"number of a wheelset without the counter",
         [](TScreenModel& s) { return std::set<const TControl*>{&s.RadsatzEdit3}; },
         {Number3}},
        {"number of the wheelset with the counter and its line",
         [](TScreenModel& s) { return std::set<const TControl*>{&s.RadsatzEdit5}; },
         {Number5, WheelsetLine}},
        {"wheelset with the counter and its line",
         [](TScreenModel& s) { return std::set<const TControl*>{&s.Rads1Btn}; },
         {Llz, WheelsetLine}},
        {"a diameter out of range that is not written does not stop the write",
         [](TScreenModel& s) { return std::set<const TControl*>{&s.WagenEdit}; },
         {Wagen},
         "650"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh simulator, so values stored by an earlier case cannot show up.
        Start(WagonFile("sample"));
        ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
        Record r;
        r.diameter = c.diameter;
        r.Enter(*core);
        // Only the given controls and the lines that follow from them are written, and the read
        // afterwards must succeed.
        const TWriteOutcome outcome = WriteRecord(*core, c.given(core->Record.Screen));
        EXPECT_TRUE(outcome.Written);
        EXPECT_TRUE(outcome.ReadAgain);
        const json state = sim->ReadState();
        const std::vector<Row> rows = Rows(core->Record.Screen, r);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].stored(state), c.rows.count(i) > 0) << "row " << i;
    }
}

TEST_F(WriteTest, WriteRecordTellsWhetherTheReadAfterTheWriteReadEverything)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    core->Record.Screen.BesitzerEdit.SetText("Nordbahn AG");
    EditChange(core->Record, core->Record.Screen.BesitzerEdit);
    // The write stores the keeper; the read after it finds the logbook silent.
    sim->SetFaults({"no-reply:code=00E0"});
    const TWriteOutcome outcome =
        WriteRecord(*core, std::set<const TControl*>{&core->Record.Screen.BesitzerEdit});
    EXPECT_TRUE(outcome.Written);
    // The keeper was written, but the read after it failed, so ReadAgain is false while Written
    // stays true.
    EXPECT_FALSE(outcome.ReadAgain);
    EXPECT_EQ(sim->ReadState()["record"]["Halter"], Pad("Nordbahn AG", 30));
}

// The window's question before a write: the values that change, each with the counter's value;
// "No" sends nothing and keeps the edits; after the write the counter has the values on screen.
TEST_F(WriteTest, TheQuestionListsWhatChangesAndNoSendsNothing)
{
    Start(WagonFile("sample"));
    TScreenModel& s = core->Record.Screen;
    // Constructed on the screen before the read; WriteChanges compares the screen against the
    // values it records.
    TCounterValuesWatcher counter(s);
    ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    EXPECT_TRUE(WriteChanges(s, counter).empty()) << "nothing changed after a read";
    const std::string halter = s.BesitzerEdit.Text();
    // FieldValueText gives a field's value as the question shows it, looked up by control name.
    const std::string il = FieldValueText(s, *FindRecordFieldByControl("LetzteILDTP"));
    const std::string llz = FieldValueText(s, *FindRecordFieldByControl("Rads1Btn"));
    // Makes sure that pressing wheelset 5 is a real change.
    ASSERT_NE(llz, "5");

    s.BesitzerEdit.SetText("Nordbahn AG");
    EditChange(core->Record, s.BesitzerEdit);
    s.LetzteILDTP.SetDateTime(LocalDateTimeOf(Day(2026, 5, 12)));
    LetzteDTPChange(core->Record, s.LetzteILDTP);
    WheelsetButtonClick(core->Record, s.RadsBtn(5));

    const std::vector<TWriteChange> changes = WriteChanges(s, counter);
    // Three changes, the keeper first.
    ASSERT_EQ(changes.size(), 3U);
    auto caption = [](const char* control) {
        return std::string(FindRecordFieldByControl(control)->Caption);
    };
    EXPECT_EQ(changes[0].Caption, caption("BesitzerEdit"));
    EXPECT_EQ(changes[0].Before, halter);
    EXPECT_EQ(changes[0].After, "Nordbahn AG");
    const std::string text = WriteQuestionText(changes);
    EXPECT_EQ(text.rfind("3 Werte werden geschrieben:\r", 0), 0U) << text;
    for (const auto& [control, before, after] :
         {std::tuple{"BesitzerEdit", halter, std::string("Nordbahn AG")},
          std::tuple{"LetzteILDTP", il, std::string("12.05.2026")},
          std::tuple{"Rads1Btn", llz, std::string("5")}})
        EXPECT_NE(text.find("\r" + caption(control) + ": „" + before + "“ → „" + after + "“"),
                  std::string::npos)
            << control << " in\n"
            << text;
    EXPECT_NE(text.find("Jetzt in den Zähler schreiben?"), std::string::npos);

    int asked = 0;
    // The question returns false: nothing is sent, and no handshake request (000C) reaches the
    // simulator.
    EXPECT_FALSE(DatenSchreibenExecute(*core, [&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sim->RequestCount("000C"), 0) << "no handshake: nothing written";
    EXPECT_TRUE(core->Record.IsGeandert) << "the edits stay unsaved";
    EXPECT_EQ(s.BesitzerEdit.Text(), "Nordbahn AG");

    EXPECT_TRUE(DatenSchreibenExecute(*core, [&] {
        ++asked;
        return true;
    }));
    EXPECT_EQ(asked, 2) << "asked once per write";
    EXPECT_EQ(sim->ReadState()["record"]["Halter"], Pad("Nordbahn AG", 30));
    // After the write, the watcher holds the written values, so nothing is left to list.
    EXPECT_TRUE(WriteChanges(s, counter).empty()) << "the counter now has what the screen shows";
    // An empty change list gives the no-change text.
    EXPECT_EQ(WriteQuestionText({}).rfind("Es wurde kein Wert geändert.", 0), 0U);
}

// "Abbrechen" during a write: the message line says what reached the counter; nothing at all
// when it came before the first value.
TEST_F(WriteTest, ACancelledWriteSaysWhatReachedTheCounter)
{
    // The same write is cancelled once before anything is sent and once after the first value has
    // gone out.
    for (const bool afterFirstValue : {false, true}) {
        SCOPED_TRACE(afterFirstValue ? "after the first value" : "before the first value");
        Start(WagonFile("sample"));
        ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
        TScreenModel& s = core->Record.Screen;
        s.BesitzerEdit.SetText("Nordbahn AG");
        EditChange(core->Record, s.BesitzerEdit);
        s.RadEdit.SetText("880");
        EditChange(core->Record, s.RadEdit);
        // Asks for the cancel at the first sent frame, or in the second pass at the first frame
        // after a write request has gone out.
        core->Counter.Link.SetFrameObserver([this, afterFirstValue](bool sent, const Bytes&) {
            if (sent && (!afterFirstValue || core->Counter.Link.WriteRequestsSent() > 0))
                core->Counter.CancelRequested = true;
        });
        // A cancel surfaces as EOperationCancelled, not as a false result.
        EXPECT_THROW(DatenSchreibenExecute(*core), EOperationCancelled);
        // The observer is removed before the next pass starts a new simulator.
        core->Counter.Link.SetFrameObserver(nullptr);
        const std::string text = s.SpacePanel.Text();
        if (afterFirstValue) {
            EXPECT_EQ(text.rfind("Schreiben abgebrochen. ", 0), 0U) << text;
            EXPECT_NE(text.find("Halter"), std::string::npos) << text;
            EXPECT_NE(text.find("Die übrigen Werte wurden nicht gesendet."), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "Schreiben abgebrochen. Es wurde nichts geschrieben.");
            // The keeper in the counter does not start with the new text, so nothing was written.
            EXPECT_EQ(sim->ReadState()["record"]["Halter"].get<std::string>().rfind("Nordbahn", 0),
                      std::string::npos);
        }
        core->Counter.CancelRequested = false;
    }
}
