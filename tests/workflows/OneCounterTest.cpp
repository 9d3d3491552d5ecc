// One counter from the first exchange to the last: two counters behind one adapter, which is
// moved from wagon A to wagon B before a chosen request of a read, a write or a zeroing, as
// when the user holds it to the next wagon too early. Every case ends as "Fehler" or refused
// (or, moved before the first request, as a whole operation on B); B keeps its state except
// what the history reports as possibly written to it, and the history of each counter tells
// what its state now is.
#include "EditRules.h"
#include "HistoryRecorder.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "WriteWorkflow.h"
#include "ZeroingWorkflow.h"
#include "record/Dates.h"
#include "record/WagonRecord.h"

#include <functional>
#include <optional>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;

namespace {

constexpr const char* WagonOfA = "338047952183";
constexpr const char* WagonOfB = "318054471120";
constexpr const char* NewWagonOfA = "338047950000";

// A sample wagon with a short logbook: the reads are quick.
json WagonA()
{
    json w = LoadWagon("sample");
    json& logbook = w["logbook"];
    logbook = json::array({logbook[0], logbook[1]});
    return w;
}

// Another wagon: another value in every field.
json WagonB()
{
    json w = WagonA();
    w["serialNumber"] = "LZ200555";
    w["kilometres"] = 1234.5;
    w["runningTime"] = 600;
    w["wheelDiameter"] = 850;
    w["wheelsetLine"] = "   RS 25 30001-5";
    w["inspectionLine"] = "  IS2 13.01.20";
    w["zeroingTime"] = {{"date", "01.02.26"}, {"weekday", 7}, {"time", "10:20:30"}};
    json& r = w["record"];
    r["Halter"] = "Nordbahn Logistik AG";
    r["Wagennummer"] = WagonOfB;
    r["IL-Datum"] = "11.11.25";
    r["IS2-Datum"] = "13.01.20";
    r["IL-Werkstatt"] = "D-5501";
    for (int n = 1; n <= 6; ++n)
        r["Radsatznummer" + std::to_string(n)] = "RS 25 3000" + std::to_string(n);
    r["RadsatznummerLLZ"] = "5";
    r["Bearbeiter"] = "Kunze";
    return w;
}

std::string CodeOf(const Bytes& frame)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", frame.at(1), frame.at(2));
    return text;
}

std::string TrimRight(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The part of a counter's state that a history line with this key stands for.
json& Field(json& state, const std::string& key)
{
    if (key == "RadDMR")
        return state["wheelDiameter"];
    if (key == "IS2-Zeile")
        return state["inspectionLine"];
    if (key == "Radsatzzeile")
        return state["wheelsetLine"];
    return state["record"][std::string(FindRecordField(key)->Device)];
}

bool Holds(const json& field, const std::string& key, const std::string& value)
{
    if (key == "RadDMR")
        return std::to_string(field.get<int>()) == value;
    return TrimRight(field.get<std::string>()) == TrimRight(value);
}

// The counter's state must be what it was, except what its entries in the history say was
// written to it or zeroed: a value confirmed is there, one sent without confirmation may be.
void ExpectStateAsTheHistorySays(const char* who, json before, json after,
                                 const std::vector<THistoryOperation>& ops)
{
    SCOPED_TRACE(who);
    before.erase("requests");
    after.erase("requests");
    json expected = before;
    for (const THistoryOperation& op : ops) {
        switch (op.Kind) {
        case THistoryKind::Read:
            break;
        case THistoryKind::Write:
            for (const char* key : {"record", "wheelDiameter", "inspectionLine", "wheelsetLine"})
                expected[key] = after[key];
            break;
        case THistoryKind::WriteBroken:
            for (const std::string& line : op.Record) {
                const std::string key = line.substr(0, line.find(';')),
                                  value = line.substr(line.find(';') + 1);
                EXPECT_TRUE(Holds(Field(after, key), key, value)) << "confirmed: " << line;
                Field(expected, key) = Field(after, key);
            }
            for (const std::string& line : op.Unconfirmed) {
                const std::string key = line.substr(0, line.find(';'));
                Field(expected, key) = Field(after, key);
            }
            break;
        case THistoryKind::Zeroing:
        case THistoryKind::ZeroingUnconfirmed:
            for (const char* key : {"kilometres", "runningTime", "zeroingTime", "logbook"})
                expected[key] = after[key];
            expected["record"]["Bearbeiter"] = after["record"]["Bearbeiter"];
            if (op.Kind == THistoryKind::Zeroing) {
                EXPECT_EQ(after["kilometres"], 0.0);
                EXPECT_EQ(TrimRight(after["record"]["Bearbeiter"]), op.Operator);
            }
            break;
        }
    }
    EXPECT_EQ(after, expected);
}

enum class TOperation { Read, Write, Zeroing };
enum class TOutcome {
    Fehler,              // the operation says "Fehler"
    Refused,             // "Fehler" before anything was sent
    WholeOnB,            // moved before the first request: one operation on B, "Ok"
    WrittenNotReadAgain  // the write is complete on A; the read after it met B
};

// Where the adapter is moved: before the request at this index (from 0) of the operation's
// requests as a run without moving sends them.
using TMovePoint = std::function<std::size_t(const std::vector<std::string>& codes)>;

// The n-th (from 1) request with this code; offset moves from there.
TMovePoint Nth(const char* code, int n, int offset = 0)
{
    return [code, n, offset](const std::vector<std::string>& codes) {
        int seen = 0;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code && ++seen == n)
                return static_cast<std::size_t>(static_cast<long>(i) + offset);
        ADD_FAILURE() << "no request " << code << " #" << n;
        return codes.size();
    };
}
TMovePoint Last(const char* code, int offset = 0)
{
    return [code, offset](const std::vector<std::string>& codes) {
        for (std::size_t i = codes.size(); i-- > 0;)
            if (codes[i] == code)
                return static_cast<std::size_t>(static_cast<long>(i) + offset);
        ADD_FAILURE() << "no request " << code;
        return codes.size();
    };
}
TMovePoint First()
{
    return [](const std::vector<std::string>&) { return std::size_t{0}; };
}

struct TMoveCase {
    const char* name;
    TOperation operation;
    TMovePoint at;
    TOutcome outcome;
    const char* panel;  // the beginning of the message line afterwards
    friend void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.name; }
};

constexpr const char* ReadMixed = "Fehler: Während des Lesens wurde ein anderer Zähler erreicht";
constexpr const char* WriteStopped = "Angehalten: anderer Zähler am Lesegerät (Seriennummer LZ200555)";

const std::vector<TMoveCase> MoveCases = {
    {"read moved before its first request", TOperation::Read, First(), TOutcome::WholeOnB,
     "Exportdateien gespeichert in"},
    {"read moved after the serial number", TOperation::Read, Nth("00C0", 1), TOutcome::Fehler, ReadMixed},
    {"read moved in the record", TOperation::Read, Nth("4058", 1), TOutcome::Fehler, ReadMixed},
    {"read moved before the wagon number", TOperation::Read, Nth("40DA", 1), TOutcome::Fehler, ReadMixed},
    {"read moved in the readings", TOperation::Read, Nth("0005", 1), TOutcome::Fehler, ReadMixed},
    {"read moved in the logbook", TOperation::Read, Nth("00E0", 1), TOutcome::Fehler, ReadMixed},
    {"read moved before its last request", TOperation::Read, Last("000E"), TOutcome::Fehler, ReadMixed},

    {"write moved before its first request", TOperation::Write, First(), TOutcome::Refused,
     "Nichts geschrieben"},
    {"write moved before the first value", TOperation::Write, Nth("000C", 1), TOutcome::Fehler, WriteStopped},
    {"write moved before the keeper is sent", TOperation::Write, Nth("4001", 1), TOutcome::Fehler,
     WriteStopped},
    {"write moved before the keeper is read back", TOperation::Write, Nth("4000", 1), TOutcome::Fehler,
     WriteStopped},
    {"write moved right after the keeper", TOperation::Write, Nth("000E", 2), TOutcome::Fehler, WriteStopped},
    {"write moved before the wagon number is sent", TOperation::Write, Nth("40DB", 1), TOutcome::Fehler,
     WriteStopped},
    {"write moved right after the wagon number", TOperation::Write, Nth("000E", 3), TOutcome::Fehler,
     WriteStopped},
    {"write moved at the wheelset line", TOperation::Write, Nth("0014", 1), TOutcome::Fehler, WriteStopped},
    {"write moved at the diameter", TOperation::Write, Nth("0011", 1), TOutcome::Fehler, WriteStopped},
    {"write moved before its last check", TOperation::Write, Nth("00C0", 1, -3), TOutcome::Fehler,
     WriteStopped},
    {"write moved before the read after it", TOperation::Write, Nth("00C0", 1, -1),
     TOutcome::WrittenNotReadAgain, "Alle Werte geschrieben und bestätigt; das Nachlesen war unvollständig."},
    {"write moved in the read after it", TOperation::Write, Nth("00E0", 1), TOutcome::WrittenNotReadAgain,
     "Alle Werte geschrieben und bestätigt; das Nachlesen war unvollständig."},

    {"zeroing moved before its first request", TOperation::Zeroing, First(), TOutcome::Refused,
     "Keine Nullstellung: anderer Zähler am Lesegerät"},
    {"zeroing moved before the name is sent", TOperation::Zeroing, Nth("40EB", 1), TOutcome::Fehler,
     "Fehler: keine Nullstellung"},
    {"zeroing moved right before the zeroing command", TOperation::Zeroing, Nth("0015", 1, -3),
     TOutcome::Fehler, "Fehler: keine Nullstellung"},
    {"zeroing moved at the zeroing command", TOperation::Zeroing, Nth("0015", 1), TOutcome::Fehler,
     "Fehler: Nullstellung nicht bestätigt"},
    {"zeroing moved in the read-backs", TOperation::Zeroing, Nth("0009", 1), TOutcome::Fehler,
     "Fehler: Nullstellung nicht bestätigt"},
    {"zeroing moved before its last check", TOperation::Zeroing, Last("000E"), TOutcome::Fehler,
     "Fehler: Nullstellung nicht bestätigt"},
};

struct Dialog : INullstellungDialog {
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        return {NullstellungOkResult(zugangscode, zugangscode, "Meier"), zugangscode, "Meier"};
    }
};

class OneCounter : public WorkflowFixture, public ::testing::WithParamInterface<TMoveCase> {
protected:
    // Wagon A on the line, wagon B behind the same adapter; the read before a write or a
    // zeroing is done; the operation's requests are counted, and the adapter moved before the
    // one at index moveAt. Returns the operation's result.
    bool Run(TOperation operation, std::optional<std::size_t> moveAt)
    {
        sim = std::make_unique<CounterSim>(WagonA(), CounterSimSecond{WagonB(), std::nullopt});
        Connect();
        startA = sim->ReadState();  // as the counters hold them: texts padded
        startB = sim->ReadSecondState();
        if (operation != TOperation::Read) {
            EXPECT_TRUE(DatenLesenClick(*core));
            EnterNewRecord();
        }
        codes.clear();
        moved = false;
        core->Counter.Link.SetFrameObserver([this, moveAt](bool sent, const Bytes& frame) {
            if (!sent)
                return;
            if (moveAt && codes.size() == *moveAt && !moved) {
                sim->MoveAdapter();
                moved = true;
            }
            codes.push_back(CodeOf(frame));
        });
        switch (operation) {
        case TOperation::Read:
            return DatenLesenClick(*core);
        case TOperation::Write:
            outcome = WriteRecord(*core, std::nullopt);
            return outcome.Written;
        case TOperation::Zeroing:
            return NullBtnClick(*core, dialog) == TZeroingResult::Ok;
        }
        return false;
    }

    // New values for A that differ from B's: a keeper, a wagon number, a date, a wheelset number.
    void EnterNewRecord()
    {
        TScreenModel& s = core->Record.Screen;
        auto edit = [this](TControl& c, const std::string& text) {
            c.SetText(text);
            EditChange(core->Record, c);
        };
        edit(s.BesitzerEdit, "Neuer Halter GmbH");
        edit(s.WagenEdit, NewWagonOfA);
        s.LetzteILDTP.SetDateTime(LocalDateTimeOf(DayNumber({2026, 12, 1})));
        LetzteDTPChange(core->Record, s.LetzteILDTP);
        edit(s.RadsatzEdit(2), "RS 99 00002-2");
    }

    // Every entry of the history with this serial number.
    std::vector<THistoryOperation> EntriesOf(const std::string& serial)
    {
        THistoryDatabase db;
        std::vector<THistoryOperation> all;
        if (!db.Open(HistoryDatabasePath(folders)))
            return all;
        std::vector<TWagonSummary> wagons;
        EXPECT_TRUE(db.Wagons(wagons));
        for (const TWagonSummary& w : wagons) {
            // Filed under a wagon number either counter had, or under A's serial number when
            // it is not known which of its two wagon numbers A has now.
            EXPECT_TRUE(w.Wagon == WagonOfA || w.Wagon == NewWagonOfA || w.Wagon == WagonOfB ||
                        w.Wagon == "LLZ LZ190417")
                << w.Wagon;
            std::vector<THistoryOperation> ops;
            EXPECT_TRUE(db.Operations(w.Wagon, ops));
            for (THistoryOperation& op : ops)
                if (op.Serial == serial)
                    all.push_back(std::move(op));
        }
        return all;
    }

    std::vector<std::string> codes;
    json startA, startB;
    bool moved = false;
    TWriteOutcome outcome;
    Dialog dialog;
};

}  // namespace

TEST_P(OneCounter, TheOperationEndsAsFehlerAndTheHistoryTellsWhatEachCounterHolds)
{
    const TMoveCase& c = GetParam();
    // Where to move: the requests of the same operation without moving.
    ASSERT_TRUE(Run(c.operation, std::nullopt));
    const std::size_t at = c.at(codes);
    ASSERT_LT(at, codes.size());
    core.reset();
    sim.reset();
    env = TFakeEnvironment();
    std::filesystem::remove_all(root.Path());
    std::filesystem::create_directories(root.Path());

    const bool ok = Run(c.operation, at);
    ASSERT_TRUE(moved);
    const std::string panel = core->Record.Screen.SpacePanel.Text();
    EXPECT_EQ(panel.rfind(c.panel, 0), 0u) << panel;
    EXPECT_EQ(ok, c.outcome == TOutcome::WholeOnB || c.outcome == TOutcome::WrittenNotReadAgain);
    const bool okShown = c.outcome == TOutcome::WholeOnB || c.outcome == TOutcome::WrittenNotReadAgain;
    EXPECT_EQ(core->Record.Screen.ActionBtn.Text().rfind(okShown ? "Ok (" : "Fehler (", 0), 0u)
        << core->Record.Screen.ActionBtn.Text();
    if (c.operation == TOperation::Write) {
        EXPECT_FALSE(outcome.ReadAgain);
    }

    const json a = sim->ReadState(), b = sim->ReadSecondState();
    const auto entriesOfA = EntriesOf("LZ190417");
    const auto entriesOfB = EntriesOf("LZ200555");
    ExpectStateAsTheHistorySays("wagon A", startA, a, entriesOfA);
    ExpectStateAsTheHistorySays("wagon B", startB, b, entriesOfB);

    // Nothing of two counters looks read, is exported or recorded as a read.
    const auto reads = [](const std::vector<THistoryOperation>& ops) {
        return std::count_if(ops.begin(), ops.end(),
                             [](const auto& op) { return op.Kind == THistoryKind::Read; });
    };
    switch (c.operation) {
    case TOperation::Read:
        EXPECT_EQ(reads(entriesOfA), 0);
        EXPECT_EQ(reads(entriesOfB), c.outcome == TOutcome::WholeOnB ? 1 : 0);
        EXPECT_EQ(ExportFiles().size(), c.outcome == TOutcome::WholeOnB ? 2u : 0u);
        if (c.outcome == TOutcome::Fehler) {
            EXPECT_TRUE(core->Counter.RecordSerial.empty());
            for (const TControl* control : RecordValueControls(core->Record.Screen))
                EXPECT_NE(control->ValueState(), TValueState::Read) << control->Name();
        } else {
            EXPECT_EQ(core->Counter.RecordSerial, "LZ200555");
            EXPECT_EQ(core->Record.Screen.WagenEdit.Text(), WagonOfB);
        }
        break;
    case TOperation::Write:
        EXPECT_EQ(ExportFiles().size(), 2u) << "only the read before the write's";
        EXPECT_EQ(outcome.OtherCounter.has_value(),
                  !outcome.OtherUnconfirmed.empty() || c.outcome == TOutcome::Fehler);
        if (c.outcome == TOutcome::Refused) {
            EXPECT_EQ(b["requests"], json({{"000E", 1}})) << "B was only asked for its serial number";
        }
        break;
    case TOperation::Zeroing:
        if (c.outcome == TOutcome::Refused) {
            EXPECT_EQ(b["requests"], json({{"000E", 1}, {"40DA", 1}})) << "B was only asked who it is";
            ASSERT_EQ(env.messages.size(), 1u);
            EXPECT_NE(env.messages[0].text.find("Seriennummer LZ200555, Wagennummer 318054471120"),
                      std::string::npos)
                << env.messages[0].text;
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(OneCounterTest, OneCounter, ::testing::ValuesIn(MoveCases), NameOfCase());

// A counter with the serial number of wagon A but another wagon number is not A's counter.
TEST_F(WorkflowFixture, ASameSerialNumberWithAnotherWagonNumberIsRefusedNamingBoth)
{
    json twin = WagonB();
    twin["serialNumber"] = "LZ190417";
    sim = std::make_unique<CounterSim>(WagonA(), CounterSimSecond{twin, std::nullopt});
    Connect();
    const json start = sim->ReadSecondState();
    ASSERT_TRUE(DatenLesenClick(*core));
    core->Record.Screen.BesitzerEdit.SetText("Neuer Halter GmbH");
    EditChange(core->Record, core->Record.Screen.BesitzerEdit);
    sim->MoveAdapter();
    EXPECT_FALSE(DatenSchreibenExecute(*core));
    ASSERT_EQ(env.messages.size(), 1u);
    const std::string& text = env.messages[0].text;
    EXPECT_NE(text.find(WagonOfA), std::string::npos) << text;
    EXPECT_NE(text.find(WagonOfB), std::string::npos) << text;
    EXPECT_NE(text.find("Es wurde nichts geschrieben."), std::string::npos) << text;
    json after = sim->ReadSecondState();
    EXPECT_EQ(after["requests"], json({{"000E", 1}, {"40DA", 1}})) << "only asked who it is";
    ExpectStateAsTheHistorySays("the twin", start, after, {});
    EXPECT_TRUE(core->Record.IsGeandert) << "the edit was not sent";
}
