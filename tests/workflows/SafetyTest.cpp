// What keeps a counter from harm and the user from being misled: a write goes only to the
// counter whose record is on screen, nothing unseen is written, and a read never leaves a
// value of an earlier wagon looking read.
#include "EditRules.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "WriteWorkflow.h"
#include "record/Dates.h"

#include <functional>
#include <map>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;

namespace {

// Turns a year, month and day into the day number that `DayNumber` computes, so the expected dates
// below can be written as plain numbers.
int Day(int y, int m, int d) { return DayNumber({y, m, d}); }

// The sample wagon with another value in every field and reading: nothing of it can be
// mistaken for the sample wagon's.
json OtherWagon()
{
    // Starting from the sample keeps every key the simulator expects. Only the values are
    // replaced, so every field still exists but none can match the sample's.
    json w = LoadWagon("sample");
    w["serialNumber"] = "LZ200555";
    w["kilometres"] = 1234.5;
    w["lastTripDate"] = "02.12.26";
    w["batteryDate"] = "01.06.26";
    w["batteryUsage"] = 1.0;
    w["runningTime"] = 600;
    w["maxSpeed"] = 88;
    w["maxTemperature"] = 31;
    w["wheelDiameter"] = 850;
    w["zeroingTime"] = {{"date", "01.02.26"}, {"weekday", 7}, {"time", "10:20:30"}};
    json& r = w["record"];
    r["Halter"] = "Nordbahn Logistik AG";
    r["Wagennummer"] = "318054471120";
    r["IL-Datum"] = "11.11.25";
    r["IS1-Datum"] = "12.12.23";
    r["IS2-Datum"] = "13.01.20";
    r["IL-Werkstatt"] = "D-5501";
    r["IS1-Werkstatt"] = "D-5502";
    r["IS2-Werkstatt"] = "D-5503";
    for (int n = 1; n <= 6; ++n) {
        r["Radsatznummer" + std::to_string(n)] = "RS 25 3000" + std::to_string(n);
        r["DifferenzRadsatz" + std::to_string(n) + "/km"] = std::to_string(500 + n);
    }
    r["RadsatznummerLLZ"] = "5";
    r["Bearbeiter"] = "Kunze";
    json& logbook = w["logbook"];
    // The new array is built from the sample's first two entries before it replaces the logbook,
    // which leaves this wagon with a two-entry logbook.
    logbook = json::array({logbook[0], logbook[1]});
    return w;
}

// A counter whose record memory was erased: every byte 0xFF.
json ErasedWagon()
{
    json w = LoadWagon("sample");
    // Each record field becomes a run of the erased character, one per character of the original
    // value, so every field keeps its length in characters.
    for (auto& [key, value] : w["record"].items()) {
        std::string erased;
        for (const char c : value.get<std::string>())
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)  // one per character
                erased += "ÿ";
        value = erased;
    }
    return w;
}

// What a value control shows, as the user reads it.
std::string Shown(const TControl& c)
{
    // A date picker whose display format contains no 'd' is showing a marker rather than a date,
    // so the format text itself is what the user sees. Otherwise its date is formatted. Gauges
    // show their position and speed buttons show down or up.
    switch (c.Kind()) {
    case TControlKind::DatePicker: {
        const auto& p = static_cast<const TDatePicker&>(c);
        return p.DisplayFormat().find('d') == std::string::npos ? p.DisplayFormat()
                                                                : FormatShortDate(DayNumberOf(p.DateTime()));
    }
    case TControlKind::Gauge:
        return std::to_string(static_cast<const TGauge&>(c).Position());
    case TControlKind::SpeedButton:
        return static_cast<const TSpeedButton&>(c).Down() ? "down" : "up";
    default:
        return c.Text();
    }
}

// These placeholders say that nothing was read. Both wagons may show them, so they cannot be
// compared with the first wagon's values.
bool IsNoValue(const std::string& shown)
{
    return shown == "-" || shown == "--:--:--" || shown == PickerFormatFailed || shown == "0";
}

// Declared ahead because `SafetyTest` names it as its parameter type, while `TSafetyCase` needs
// `SafetyTest` for its run function.
struct TSafetyCase;

// The using-declarations make the fixture's protected members public, so the case lambdas in the
// table, which are not members, can reach them.
class SafetyTest : public WorkflowFixture, public ::testing::WithParamInterface<TSafetyCase> {
public:
    // The cases of the table below run on this fixture.
    using WorkflowFixture::core;
    using WorkflowFixture::env;
    using WorkflowFixture::ExportFile;
    using WorkflowFixture::ExportFiles;
    using WorkflowFixture::sim;
    using WorkflowFixture::Start;

    // The counter on the line is replaced by another one, as when the user walks to the next
    // wagon: the program's port now leads to it.
    void PutOnTheLine(const json& wagon, std::vector<std::string> faults = {})
    {
        // The first simulator must stop cleanly before the new counter's port is linked under the
        // path the program opens.
        ASSERT_EQ(sim->Stop(), 0);
        other = std::make_unique<CounterSim>(wagon, CounterSimOptions{3, false, {}, std::move(faults), {}});
        std::filesystem::create_symlink(other->SlavePath(), sim->LinkPath());
        // Firing the port timer makes the program reconnect at once, so the next click talks to
        // the new counter.
        core->PortTimerTimer();
        ASSERT_TRUE(core->Counter.Serial1.Connected()) << core->Counter.Serial1.LastOpenError();
    }

    // Each record value control is keyed by its address, so a snapshot only matches controls on
    // the same screen.
    std::map<const TControl*, std::string> Snapshot()
    {
        std::map<const TControl*, std::string> shown;
        for (const TControl* c : RecordValueControls(core->Record.Screen))
            shown[c] = Shown(*c);
        return shown;
    }

    // After a read of another wagon that did not get everything: nothing of the first wagon
    // is left, and only values this read got show the read colour.
    void ExpectNothingOf(const std::map<const TControl*, std::string>& first)
    {
        // Each control is checked against the value it showed after the first wagon's read.
        for (const auto& [c, before] : first) {
            // A speed button always shows a state, so comparing it would not show whether anything
            // was left over.
            if (c->Kind() == TControlKind::SpeedButton)
                continue;  // the radio group always has a button down; its state tells
            const std::string now = Shown(*c);
            // Placeholders are skipped, since a value that was never read may show the same marker
            // as before.
            if (!IsNoValue(now)) {
                EXPECT_NE(now, before) << c->Name() << " still shows the first wagon's value";
            }
            // The read colour may appear only on a control whose value this read actually got.
            if (c->Color() == ColourOk) {
                EXPECT_EQ(c->ValueState(), TValueState::Read) << c->Name();
            }
        }
        // None of the six wheelset buttons may count as read after the failed read.
        for (int n = 1; n <= 6; ++n)
            EXPECT_NE(core->Record.Screen.RadsBtn(n).ValueState(), TValueState::Read) << "wheelset buttons";
        // Rows from index 1 on are searched for that number; row 0 is not checked.
        const auto& grid = core->Record.Screen.FahrtenGrid;
        for (int r = 1; r < grid.RowCount(); ++r)
            for (const std::string& cell : grid.Row(r))
                EXPECT_EQ(cell.find("338047952183"), std::string::npos) << "logbook row " << r;
    }

    // Stays null until `PutOnTheLine` is called; `TearDown` releases it.
    std::unique_ptr<CounterSim> other;  // the counter put on the line later

protected:
    // The fixture's own teardown runs before the replacement simulator is released.
    void TearDown() override
    {
        WorkflowFixture::TearDown();
        other.reset();
    }
};

// `PrintTo` lets GoogleTest print a case by its name instead of its bytes.
struct TSafetyCase {
    const char* name;
    std::function<void(SafetyTest&)> run;
    friend void PrintTo(const TSafetyCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<TSafetyCase> SafetyCases = {
    {"write without a read is refused and sends nothing",
     [](SafetyTest& t) {
         // No read has happened, so the write has no record of this counter to check against.
         t.Start(WagonFile("sample"));
         t.core->Record.Screen.BesitzerEdit.SetText("Irgendwer");
         EditChange(t.core->Record, t.core->Record.Screen.BesitzerEdit);
         EXPECT_FALSE(DatenSchreibenExecute(*t.core));
         ASSERT_EQ(t.env.messages.size(), 1U);
         EXPECT_EQ(t.env.messages[0].text, NoRecordReadMessage);
         // A refused write must not reach the counter at all, not even to ask for its serial
         // number.
         EXPECT_TRUE(t.sim->RequestCounts().empty()) << "the counter saw no request";
         // The edit stays pending so that the user does not lose it.
         EXPECT_TRUE(t.core->Record.IsGeandert);
     }},
    {"record of wagon A is not written into wagon B",
     [](SafetyTest& t) {
         t.Start(WagonFile("sample"));
         ASSERT_TRUE(DatenLesenClick(*t.core));
         t.core->Record.Screen.BesitzerEdit.SetText("Neuer Halter");
         EditChange(t.core->Record, t.core->Record.Screen.BesitzerEdit);
         // The record on screen now belongs to LZ190417 while LZ200555 is on the line.
         t.PutOnTheLine(OtherWagon());
         json before = t.other->ReadState();
         // The request log is removed so the comparison below covers only the counter's stored
         // data.
         before.erase("requests");
         EXPECT_FALSE(DatenSchreibenExecute(*t.core));
         ASSERT_EQ(t.env.messages.size(), 1U);
         EXPECT_NE(t.env.messages[0].text.find("Seriennummer LZ200555"), std::string::npos)
             << t.env.messages[0].text;
         EXPECT_NE(t.env.messages[0].text.find("Seriennummer LZ190417"), std::string::npos);
         json after = t.other->ReadState();
         // The serial number check is the only request, and it is enough to refuse the write.
         EXPECT_EQ(after["requests"], json({{"000E", 1}})) << "only the serial number was asked for";
         after.erase("requests");
         EXPECT_EQ(after, before) << "wagon B is unchanged";
         EXPECT_EQ(t.core->Record.Screen.ActionBtn.Text().rfind("Fehler (", 0), 0U);
         EXPECT_TRUE(t.core->Record.IsGeandert) << "the edit was not sent";
     }},
    {"erased record is read with its logbook and written once the dates are picked",
     [](SafetyTest& t) {
         t.Start(ErasedWagon());
         auto& s = t.core->Record.Screen;
         EXPECT_TRUE(DatenLesenClick(*t.core)) << "every value was read; the dates are unreadable";
         const auto files = t.ExportFiles();
         ASSERT_EQ(files.size(), 2U) << "the logbook is exported too";
         // The second export file is the one that holds the maintenance dates.
         const std::string maintenance = t.ExportFile(files[1]);
         for (const char* line :
              {"LetzteIL;unlesbar\r\n", "LetzteIS1;unlesbar\r\n", "LetzteIS2;unlesbar\r\n"})
             EXPECT_NE(maintenance.find(line), std::string::npos) << line;
         // An unreadable date is marked failed and shows the failure format rather than a date.
         EXPECT_EQ(s.LetzteILDTP.ValueState(), TValueState::Failed);
         EXPECT_EQ(s.LetzteILDTP.DisplayFormat(), PickerFormatFailed);

         // Each unseen value blocks the write, named, until the user gives one.
         EXPECT_FALSE(DatenSchreibenExecute(*t.core));
         ASSERT_EQ(t.env.messages.size(), 1U);
         // The first blocking value is named in the message, so the user knows which picker to
         // set.
         EXPECT_EQ(t.env.messages[0].text.rfind("„Letzte IL“ enthält keinen gelesenen Wert.", 0), 0U);
         const int days[] = {Day(2026, 5, 12), EmptyDate, Day(2025, 11, 3)};
         TDatePicker* pickers[] = {&s.LetzteILDTP, &s.LetzteIS1DTP, &s.LetzteIS2DTP};
         for (int i = 0; i < 3; ++i) {
             pickers[i]->SetDateTime(LocalDateTimeOf(days[i]));
             LetzteDTPChange(t.core->Record, *pickers[i]);
         }
         // With the dates set, the next blocker is the wheelset with counter, and still nothing
         // has been written.
         EXPECT_FALSE(DatenSchreibenExecute(*t.core));
         ASSERT_EQ(t.env.messages.size(), 2U);
         EXPECT_EQ(t.env.messages[1].text.rfind("„Radsatz mit Zähler“", 0), 0U) << t.env.messages[1].text;
         EXPECT_EQ(t.sim->RequestCount("4001"), 0) << "nothing written so far";
         // Choosing wheelset 3 is what gets stored as "3 " in `RadsatznummerLLZ`.
         WheelsetButtonClick(t.core->Record, s.Rads3Btn);
         s.RadsatzEdit3.SetText("RS 25 30001-3");  // the wheelset line of an empty number never reads back
         EditChange(t.core->Record, s.RadsatzEdit3);

         // This time the write succeeds, and it is confirmed by reading the values back.
         EXPECT_TRUE(DatenSchreibenExecute(*t.core));
         EXPECT_EQ(s.SpacePanel.Text(), "Alle Werte geschrieben und bestätigt.");
         const json state = t.sim->ReadState();
         EXPECT_EQ(state["record"]["IL-Datum"], "12.05.26");
         EXPECT_EQ(state["record"]["IS1-Datum"], "01.01.60");
         EXPECT_EQ(state["record"]["RadsatznummerLLZ"], "3 ");
         EXPECT_EQ(DayNumberOf(s.LetzteILDTP.DateTime()), Day(2026, 5, 12)) << "the re-read shows it";
         EXPECT_EQ(s.LetzteILDTP.ValueState(), TValueState::Read);
         EXPECT_EQ(s.LetzteIS1DTP.DisplayFormat(), PickerFormatEmpty);
     }},
    {"second read with the firmware silent leaves nothing of the first",
     [](SafetyTest& t) {
         t.Start(WagonFile("sample"));
         ASSERT_TRUE(DatenLesenClick(*t.core));
         const auto first = t.Snapshot();
         // Only requests with code 00C0 go unanswered, so the read fails partway.
         t.sim->SetFaults({"no-reply:code=00C0"});
         EXPECT_FALSE(DatenLesenClick(*t.core));
         t.ExpectNothingOf(first);
         // With the serial number cleared, nothing ties the screen to this counter, so the write
         // below must be refused.
         EXPECT_TRUE(t.core->Counter.RecordSerial.empty());
         EXPECT_EQ(t.core->Record.Screen.SpacePanel.Text(),
                   "Keine Exportdateien geschrieben.\rDer Zähler antwortet nicht: Lesegerät an den Zähler "
                   "halten und neu lesen.");
         EXPECT_FALSE(DatenSchreibenExecute(*t.core)) << "nothing on screen is this counter's";
     }},
    {"adapter pulled while reading another wagon leaves nothing of the first",
     [](SafetyTest& t) {
         t.Start(WagonFile("sample"));
         ASSERT_TRUE(DatenLesenClick(*t.core));
         const auto first = t.Snapshot();
         // The new counter hangs up at address 4058, so only what was read before that point may
         // show.
         t.PutOnTheLine(OtherWagon(), {"hangup:addr=4058"});
         EXPECT_FALSE(DatenLesenClick(*t.core));
         t.ExpectNothingOf(first);
         // The owner was read before the fault, so it shows the second wagon's value in the read
         // colour, while the kilometres show "-".
         EXPECT_EQ(t.core->Record.Screen.BesitzerEdit.Text(), "Nordbahn Logistik AG")
             << "read before the fault";
         EXPECT_EQ(t.core->Record.Screen.BesitzerEdit.Color(), ColourOk);
         EXPECT_EQ(t.core->Record.Screen.KMText.Text(), "-");
     }},
};

}  // namespace

// Each table entry runs its body on a fresh fixture instance.
TEST_P(SafetyTest, Case) { GetParam().run(*this); }

// One test is created per entry of `SafetyCases`, named by `NameOfCase`.
INSTANTIATE_TEST_SUITE_P(SafetyTest, SafetyTest, ::testing::ValuesIn(SafetyCases), NameOfCase());
