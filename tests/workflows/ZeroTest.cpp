/*
 * Tests the zeroing started by NullBtnClick against a simulated counter. FakeDialog plays the
 * user: it records each access code it was opened with and answers with typed texts and a button.
 * The ZeroTest fixture supplies the core, the simulator, the fake environment and the preset
 * store. Most tests call Start, often ReadCounter, and then NullBtnClick, in that order. Each test
 * then checks three things: what the simulator received and stored, what the screen shows, and
 * which result or exception came back. Faults are injected through CounterSimOptions, and port
 * errors go through RunCommandGuarded.
 */
#include "EditRules.h"
#include "ErrorModel.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "ZeroingWorkflow.h"

#include <optional>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;
using namespace std::chrono;

namespace {

// The zeroing dialog as a user fills it in: the two texts and the button that closes it.
// Ok runs the dialog's own check against the code it was given.
struct FakeDialog : INullstellungDialog {
    // The access code the user typed. It stays empty unless a test sets it, which is the right
    // entry when no ZUGANGSCODE is configured.
    std::string code;
    // Five characters, within the 8-character limit, so the default dialog passes the name check.
    std::string name = "Meier";
    TModalResult press = TModalResult::Ok;   // Ok: the "Ok" button; Cancel; Abort (Escape)
    std::vector<std::string> expectedCodes;  // the Zugangscode of each opening
    // Runs inside Execute after the dialog closes and before its result is computed. Tests use it
    // to act at the moment of confirmation, such as setting the cancel flag or moving the clock.
    std::function<void()> onConfirm;

    // Ok is not returned as is: NullstellungOkResult turns it into Abort on a wrong code or an
    // empty name. Cancel and Abort pass through unchanged. Both texts go back, so the workflow
    // sees what was typed even when the entry was refused.
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        expectedCodes.push_back(zugangscode);
        if (onConfirm)
            onConfirm();
        const TModalResult r =
            press == TModalResult::Ok ? NullstellungOkResult(code, zugangscode, name) : press;
        return {r, code, name};
    }
};

// The counter's "Bearbeiter" field as stored: padded to its 8 bytes.
std::string Pad(std::string name)
{
    // Pads with spaces and never truncates. "Meier" (5) becomes "Meier   " (8), while a longer
    // name keeps its length. resize counts bytes, so a name whose UTF-8 form is 8 bytes or more is
    // returned as it is.
    name.resize(std::max<std::size_t>(8, name.size()), ' ');
    return name;
}

// Builds a local date-time from calendar fields plus a time of day, so tests can set the fake
// clock to an exact second.
LocalDateTime At(int y, int m, int d, int hh, int mm, int ss)
{
    return LocalDateTime(local_days(year{y} / m / d)) + hours(hh) + minutes(mm) + seconds(ss);
}

class ZeroTest : public WorkflowFixture {
protected:
    // An empty optional leaves the key missing from the preset store. Any value, even an empty
    // string, is written, so "missing" and "empty" stay distinct cases.
    void SetCode(const std::optional<std::string>& code)
    {
        if (code)
            store.PresetText.SetValue("ZUGANGSCODE", *code);
    }
    // Checks four things: no request reached the simulator, the Bearbeiter text still holds
    // bearbeiterBefore, no operation status button is shown, and nothing slept. Callers pass
    // "--.--.----", which is what the screen holds when no counter was read.
    void ExpectNothingHappened(const char* bearbeiterBefore)
    {
        EXPECT_TRUE(sim->RequestCounts().empty()) << "nothing was sent";
        EXPECT_EQ(core->Record.Screen.BearbeiterText.Text(), bearbeiterBefore);
        EXPECT_FALSE(core->Record.Screen.ActionBtn.Visible()) << "no operation status";
        EXPECT_TRUE(env.sleeps.empty());
    }
    // One dialog per test, starting with an empty code, the name "Meier" and the Ok button.
    FakeDialog dialog;
};

}  // namespace

TEST(ZeroingEntry, OkButtonAndLengthLimits)
{
    struct Case {
        const char* code;
        const char* expected;
        const char* name;
        TModalResult result;
    };
    const Case cases[] = {
        {"", "", "Meier", TModalResult::Ok},  // no ZUGANGSCODE: an empty code is right
        {"", "", "", TModalResult::Abort},    // a name is needed
        {"Ab12", "Ab12", "Meier", TModalResult::Ok},
        {"ab12", "Ab12", "Meier", TModalResult::Abort},  // letter case counts
        {"Ab1", "Ab12", "Meier", TModalResult::Abort},
        {"Ab12 ", "Ab12", "Meier", TModalResult::Abort},
        {"Ab12", "", "Meier", TModalResult::Abort},
    };
    // Each row is checked on its own. For example, "Ab12 " against "Ab12" aborts because the
    // trailing space counts, and the empty name aborts even though the codes match.
    for (const auto& c : cases)
        EXPECT_EQ(NullstellungOkResult(c.code, c.expected, c.name), c.result)
            << c.code << "/" << c.expected << "/" << c.name;

    // An empty optional means the name is accepted; otherwise the refusal text comes back.
    // "Mustermann" has 10 characters, two over the limit.
    EXPECT_EQ(NullstellungLengthRefusal("Meier123"), std::nullopt);
    EXPECT_EQ(NullstellungLengthRefusal("Müllerin"), std::nullopt) << "characters, not bytes";
    EXPECT_EQ(NullstellungLengthRefusal("Mustermann"),
              "Der Name des Bearbeiters darf höchstens 8 Zeichen lang sein.");
    // The access code is compared whole: a longer configured code can be typed in full.
    EXPECT_EQ(ZugangscodeTypingLimit(""), 4U);
    // The limit never drops below 4 and grows to the configured code's length: empty and "Ab12"
    // give 4, "Ab12345" gives 7.
    EXPECT_EQ(ZugangscodeTypingLimit("Ab12"), 4U);
    EXPECT_EQ(ZugangscodeTypingLimit("Ab12345"), 7U);
    // A typed code that starts with the configured one but is longer is still wrong.
    EXPECT_EQ(NullstellungOkResult("Ab123", "Ab12", "Meier"), TModalResult::Abort) << "no prefix match";
}

TEST_F(ZeroTest, ZeroingOnMonday8December2025)
{
    // A full read first, so the record holds a logbook of more than 300 lines and the screen shows
    // read values for the zeroing to replace.
    Start(WagonFile("sample"));
    ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    ASSERT_GT(core->Record.Fahrtenbuch.size(), 300U);
    // Set before the zeroing so the last check can show the zeroing leaves it alone.
    core->Record.IsGeandert = true;
    // A fresh environment drops the sleeps, sounds and messages of the read, so later checks count
    // only the zeroing. The clock is fixed so the stored zeroing time can be compared exactly.
    env = TFakeEnvironment();
    env.now = At(2025, 12, 8, 14, 30, 15);
    WatchCommandLock();

    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);
    // One opening, given the empty string because no ZUGANGSCODE was set.
    EXPECT_EQ(dialog.expectedCodes, std::vector<std::string>{""}) << "no ZUGANGSCODE: the empty code";

    const json state = sim->ReadState();
    // The weekday counts Monday as 1; the midnight test below shows Sunday as 7.
    EXPECT_EQ(state["zeroingTime"], json({{"date", "08.12.25"}, {"weekday", 1}, {"time", "14:30:15"}}));
    EXPECT_EQ(state["record"]["Bearbeiter"], "Meier   ");
    const Bytes payload = {0x00, 0x15, 0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F};
    // Finds a sent frame three bytes longer than the payload, with the payload starting at its
    // second byte. The bytes around the payload are not compared.
    const auto zeroing = std::find_if(sentFrames.begin(), sentFrames.end(), [&](const Bytes& f) {
        return f.size() == payload.size() + 3 && std::equal(payload.begin(), payload.end(), f.begin() + 1);
    });
    EXPECT_NE(zeroing, sentFrames.end()) << "request 00 15 08 0C 19 01 0E 1E 0F";
    EXPECT_EQ(framesWhileUnlocked, 0) << "no other device command could start during the zeroing";

    auto& s = core->Record.Screen;
    EXPECT_EQ(s.BearbeiterText.Text(), "Meier");
    EXPECT_EQ(s.BearbeiterText.Color(), ColourOk);
    // Only two rows remain, and the second has five empty cells.
    EXPECT_EQ(s.FahrtenGrid.RowCount(), 2);
    EXPECT_EQ(s.FahrtenGrid.Row(1), std::vector<std::string>(5)) << "no day of the old logbook is left";
    EXPECT_TRUE(core->Record.Fahrtenbuch.empty());
    EXPECT_EQ(s.FahrtenStatus.Text(), "-");
    EXPECT_EQ(s.KMText.Text(), "0,0");
    EXPECT_EQ(s.KMText.Color(), ColourOk);
    EXPECT_EQ(s.LaufzeitText.Text(), "0");
    EXPECT_EQ(s.LaufzeitText.Color(), ColourOk);
    EXPECT_EQ(s.MaxSpeedText.Text(), "103");
    EXPECT_EQ(s.MaxTempText.Text(), "47");
    // Taken from the counter's stored last trip, not from the clock.
    EXPECT_EQ(s.KMDateText.Text(), "11.12.26") << "the counter's own last trip replaces today's date";
    EXPECT_EQ(s.NullDatumText.Text(), "08.12.25");
    EXPECT_EQ(s.NullZeitText.Text(), "14:30") << "read back from the counter, not left from the read";
    EXPECT_EQ(s.RadsKMText1.Text(), "152.340,0") << "0 km plus the revision value";
    EXPECT_EQ(s.RadsKMText5.Text(), "0,0");

    // The 5000 ms wait after the zeroing command. The action button then reports it as "Ok (5s)".
    EXPECT_NE(std::find(env.sleeps.begin(), env.sleeps.end(), milliseconds(5000)), env.sleeps.end());
    EXPECT_EQ(s.ActionBtn.Text(), "Ok (5s)");
    EXPECT_EQ(env.sounds, 1);
    EXPECT_TRUE(s.PortTimer.Enabled());
    EXPECT_TRUE(s.LesenBtn.Enabled());
    EXPECT_TRUE(s.SchreibenBtn.Enabled());
    EXPECT_TRUE(s.NullBtn.Enabled());
    EXPECT_TRUE(core->Record.IsGeandert) << "the zeroing leaves the edit flag alone";
}

TEST_F(ZeroTest, TheDialogNamesTheCounterAsRead)
{
    Start(WagonFile("sample"));
    // Before any read, the text names whatever counter is on the reader.
    EXPECT_EQ(ZeroingCounterText(*core), "In diesem Programmlauf wurde noch kein Zähler gelesen. Genullt "
                                         "wird der Zähler am Lesegerät.");
    ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    auto& s = core->Record.Screen;
    const std::string serial = s.SerienNrText.Text();
    ASSERT_FALSE(serial.empty());
    // After a read, the wagon number and serial are joined by " · ".
    EXPECT_EQ(ZeroingCounterText(*core), "Wagen " + s.WagenEdit.Text() + " · Seriennummer " + serial);
    // Typed over, the wagon number is no longer the counter's.
    s.WagenEdit.SetText("99 99");
    // EditChange marks the wagon number as edited, so the dialog no longer treats it as the
    // counter's own.
    EditChange(core->Record, s.WagenEdit);
    EXPECT_EQ(ZeroingCounterText(*core), "Wagennummer geändert, nicht geschrieben · Seriennummer " + serial);
}

// A cancel stops a zeroing before the counter is told to zero; from the zeroing command on
// the operation says that "Abbrechen" may no longer cut it short.
TEST_F(ZeroTest, ACancelBeforeTheZeroingCommandZeroesNothing)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(ReadCounter(*core, TReadSender::LesenBtn));
    TCounterConnection& counter = core->Counter;

    // Asked for as the dialog closes: nothing is zeroed.
    dialog.onConfirm = [&] { counter.CancelRequested = true; };
    EXPECT_THROW(NullBtnClick(*core, dialog), EOperationCancelled);
    EXPECT_EQ(sim->RequestCount("0015"), 0) << "not zeroed";
    EXPECT_FALSE(counter.OperationRunning);
    EXPECT_TRUE(counter.Progress.Cancellable);
    // Reset by hand, since the second zeroing would otherwise start already cancelled.
    counter.CancelRequested = false;

    // The wait after the zeroing command is past the point of no return.
    dialog.onConfirm = nullptr;
    std::optional<bool> cancellableInTheWait;
    env.onSleep = [&](std::chrono::milliseconds d) {
        if (d == std::chrono::milliseconds(5000))
            cancellableInTheWait = counter.Progress.Cancellable;
    };
    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);
    EXPECT_EQ(sim->RequestCount("0015"), 1);
    EXPECT_EQ(cancellableInTheWait, false);
    EXPECT_EQ(counter.Progress.Done, counter.Progress.Total);
}

TEST_F(ZeroTest, DateWeekdayAndTimeComeFromTheMomentOfConfirmation)
{
    Start(WagonFile("sample"));
    // Confirmed a second before midnight on Sunday; every request frame takes a second.
    dialog.onConfirm = [this] { env.now = At(2025, 12, 7, 23, 59, 59); };
    TLinkHooks hooks;
    // Routes the link's sleeps through the fake environment so they are recorded like all others.
    hooks.sleep = [this](milliseconds ms) { env.Sleep(ms); };
    hooks.frameObserver = [this](bool sent, const Bytes&) {
        if (sent)
            env.Advance(seconds(1));
    };
    // Replaces the link's hooks for the rest of this test.
    core->Counter.Link.SetHooks(std::move(hooks));

    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);
    EXPECT_EQ(sim->ReadState()["zeroingTime"],
              json({{"date", "07.12.25"}, {"weekday", 7}, {"time", "23:59:59"}}));
    // The screen shows the zeroing time the counter holds now, read back.
    EXPECT_EQ(core->Record.Screen.NullDatumText.Text(), "07.12.25");
    // The screen shows hours and minutes only.
    EXPECT_EQ(core->Record.Screen.NullZeitText.Text(), "23:59");
}

namespace {

struct TAccessCodeAndNameCase {
    const char* name;
    std::optional<std::string> zugangscode;  // nothing: the key is missing
    const char* code;
    const char* editor;
    TModalResult press;
    TZeroingResult result;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TAccessCodeAndNameCase& c, std::ostream* os) { *os << c.name; }
};

// Wrong letter case, an empty code while one is set, and an empty name all end as NotRun. So do
// Cancel and Escape, even with correct entries.
const std::vector<TAccessCodeAndNameCase> AccessCodeAndNameCases = {
    {"missing key accepts the empty code", std::nullopt, "", "Meier", TModalResult::Ok, TZeroingResult::Ok},
    {"right code", "Ab12", "Ab12", "Meier", TModalResult::Ok, TZeroingResult::Ok},
    {"code in other letter case", "Ab12", "ab12", "Meier", TModalResult::Ok, TZeroingResult::NotRun},
    {"empty code with a code set", "Ab12", "", "Meier", TModalResult::Ok, TZeroingResult::NotRun},
    {"no name", "Ab12", "Ab12", "", TModalResult::Ok, TZeroingResult::NotRun},
    {"Abbruch", "Ab12", "Ab12", "Meier", TModalResult::Cancel, TZeroingResult::NotRun},
    {"Escape", "Ab12", "Ab12", "Meier", TModalResult::Abort, TZeroingResult::NotRun},
};

class AccessCodeAndName : public ZeroTest, public ::testing::WithParamInterface<TAccessCodeAndNameCase> {};

}  // namespace

TEST_P(AccessCodeAndName, DecideWhetherTheZeroingRuns)
{
    const TAccessCodeAndNameCase& c = GetParam();
    Start(WagonFile("sample"));
    // The first case passes an empty optional, so the key stays missing and the empty code is
    // accepted.
    SetCode(c.zugangscode);
    dialog.code = c.code;
    dialog.name = c.editor;
    dialog.press = c.press;
    EXPECT_EQ(NullBtnClick(*core, dialog), c.result);
    // Refusals are silent: a refused entry gives NotRun without a message box.
    EXPECT_TRUE(env.messages.empty()) << "no message tells which entry was wrong";
    if (c.result == TZeroingResult::NotRun) {
        ExpectNothingHappened("--.--.----");
    } else {
        EXPECT_EQ(sim->RequestCount("0015"), 1);
        // The simulator stores the name padded, so the comparison goes through Pad.
        EXPECT_EQ(sim->ReadState()["record"]["Bearbeiter"], Pad(c.editor));
    }
}

// NameOfCase gives each generated test the case's name.
INSTANTIATE_TEST_SUITE_P(ZeroTest, AccessCodeAndName, ::testing::ValuesIn(AccessCodeAndNameCases),
                         NameOfCase());

TEST_F(ZeroTest, AccessCodeIsLookedUpAtEveryZeroing)
{
    Start(WagonFile("sample"));
    SetCode("Ab12");
    dialog.code = "Ab12";
    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);
    store.PresetText.SetValue("ZUGANGSCODE", "Zz99");
    // The key changed after the first zeroing, so "Ab12" no longer matches. The recorded openings
    // show the code was read anew for each one.
    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::NotRun);
    EXPECT_EQ(dialog.expectedCodes, (std::vector<std::string>{"Ab12", "Zz99"}));
}

namespace {

struct TOverlongEntryCase {
    const char* name;
    const char* zugangscode;
    const char* code;
    const char* editor;
    TZeroingResult result;
    const char* message;
    // Test output names the case, not its bytes.
    friend void PrintTo(const TOverlongEntryCase& c, std::ostream* os) { *os << c.name; }
};

// A five-character code is accepted because the typing limit follows the configured code.
// "Mustermann" is refused with a two-part message joined by '\r'. A null message marks a case that
// succeeds.
const std::vector<TOverlongEntryCase> OverlongEntryCases = {
    {"access code of five characters", "12345", "12345", "Meier", TZeroingResult::Ok, nullptr},
    {"name too long", "", "", "Mustermann", TZeroingResult::Refused,
     "Der Name des Bearbeiters darf höchstens 8 Zeichen lang sein.\rEs wurde nichts an den Zähler "
     "gesendet."},
    {"name of eight characters with an umlaut", "", "", "Müllerin", TZeroingResult::Ok,
     nullptr},  // 8 characters, 9 bytes of UTF-8
};

class OverlongEntry : public ZeroTest, public ::testing::WithParamInterface<TOverlongEntryCase> {};

}  // namespace

TEST_P(OverlongEntry, IsRefusedBeforeAnythingIsSent)
{
    const TOverlongEntryCase& c = GetParam();
    Start(WagonFile("sample"));
    // Always writes the key, even as an empty string.
    SetCode(std::string(c.zugangscode));
    dialog.code = c.code;
    dialog.name = c.editor;
    EXPECT_EQ(NullBtnClick(*core, dialog), c.result);
    if (c.message) {
        // Exactly one message box, captioned "Nullstellung", and nothing sent or changed.
        ASSERT_EQ(env.messages.size(), 1U);
        EXPECT_EQ(env.messages[0].text, c.message);
        EXPECT_EQ(env.messages[0].caption, "Nullstellung");
        ExpectNothingHappened("--.--.----");
    } else {
        EXPECT_EQ(sim->ReadState()["record"]["Bearbeiter"], Pad(c.editor));
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroTest, OverlongEntry, ::testing::ValuesIn(OverlongEntryCases), NameOfCase());

namespace {

struct TFailedZeroingCase {
    const char* name;
    std::vector<std::string> faults;
    long zeroRequests;
    bool waited;           // the 5 s wait and the read-backs ran
    const char* laufzeit;  // LaufzeitText afterwards
    TColor laufzeitColour;
    const char* km;          // KMText afterwards
    const char* failedText;  // the control shown as failed besides LaufzeitText, or nullptr
    // Test output names the case, not its bytes.
    friend void PrintTo(const TFailedZeroingCase& c, std::ostream* os) { *os << c.name; }
};

// Each case injects one simulator fault. When the Bearbeiter write to 40EA fails, no zeroing
// request is sent, nothing waits, and the running time stays "    0:05". When the zeroing is not
// confirmed, the request goes out three times and the kilometres keep their read value.
const std::vector<TFailedZeroingCase> FailedZeroingCases = {
    {"counter keeps a running time of 5", {"keep-running-time"}, 1, true, "-", ColourFailed, "0,0", nullptr},
    {"zeroing not confirmed",
     {"write-not-stored:code=0015"},
     3,
     true,
     "-",
     ColourFailed,
     "77.711,2",
     nullptr},
    {"Bearbeiter not writable",
     {"write-not-stored:addr=40EA"},
     0,
     false,
     "    0:05",
     ColourOk,
     "77.711,2",
     "BearbeiterText"},
    {"highest speed unanswered", {"no-reply:code=0009"}, 1, true, "0", ColourOk, "0,0", "MaxSpeedText"},
    {"zeroing time stored altered",
     {"write-altered:code=0015"},
     1,
     true,
     "0",
     ColourOk,
     "0,0",
     "NullDatumText"},
};

class FailedZeroing : public ZeroTest, public ::testing::WithParamInterface<TFailedZeroingCase> {};

}  // namespace

// Zeroings that go wrong: what the counter keeps, what the screen shows, and that the
// status always says "Fehler".
TEST_P(FailedZeroing, KeepsTheCounterAndSaysFehler)
{
    const TFailedZeroingCase& c = GetParam();
    json wagon = LoadWagon("sample");
    // A running time of 5 makes it visible whether the counter kept it.
    wagon["runningTime"] = 5;
    Start(wagon, CounterSimOptions{3, false, {}, c.faults, {}});
    ReadCounter(*core, TReadSender::LesenBtn);
    const std::size_t logbookLines = core->Record.Fahrtenbuch.size();
    // Drops the read's sleeps so only a wait from the zeroing is found.
    env.sleeps.clear();
    // A snapshot of the counter before the zeroing, compared below when no zeroing request was
    // sent.
    const json before = sim->ReadState();

    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Failed);
    auto& s = core->Record.Screen;
    // rfind from position 0 returning 0 is a prefix test, so any error count after "Fehler (" is
    // accepted.
    EXPECT_EQ(s.ActionBtn.Text().rfind("Fehler (", 0), 0U) << s.ActionBtn.Text();
    EXPECT_EQ(sim->RequestCount("0015"), c.zeroRequests);
    EXPECT_EQ(std::find(env.sleeps.begin(), env.sleeps.end(), milliseconds(5000)) != env.sleeps.end(),
              c.waited);
    EXPECT_EQ(s.LaufzeitText.Text(), c.laufzeit);
    EXPECT_EQ(s.LaufzeitText.Color(), c.laufzeitColour);
    EXPECT_EQ(s.KMText.Text(), c.km);
    if (c.failedText) {
        const TControl* failed = s.Find(c.failedText);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->Color(), ColourFailed);
    }
    EXPECT_TRUE(s.LesenBtn.Enabled());
    EXPECT_TRUE(s.NullBtn.Enabled());

    const json after = sim->ReadState();
    // With no zeroing request, the counter's stored data and the on-screen logbook must be exactly
    // as before.
    if (c.zeroRequests == 0) {
        // The counter is left as it was, and so is the logbook on screen.
        EXPECT_EQ(after["record"]["Bearbeiter"], before["record"]["Bearbeiter"]);
        EXPECT_EQ(after["kilometres"], before["kilometres"]);
        EXPECT_EQ(after["logbook"], before["logbook"]);
        EXPECT_EQ(after["zeroingTime"], before["zeroingTime"]);
        EXPECT_EQ(core->Record.Fahrtenbuch.size(), logbookLines);
        EXPECT_EQ(s.BearbeiterText.Text(), "Meier") << "the name given stays, in red";
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroTest, FailedZeroing, ::testing::ValuesIn(FailedZeroingCases), NameOfCase());

TEST_F(ZeroTest, PulledAdapterEndsTheStepsAndTheErrorComesAfterTheStatus)
{
    // The simulator hangs up on the zeroing request, as if the adapter were pulled.
    Start(WagonFile("sample"), CounterSimOptions{3, false, {}, {"hangup:code=0015"}, {}});
    const std::string speedBefore = core->Record.Screen.MaxSpeedText.Text();
    // The port error reaches the caller, but only after the status already says "Fehler", the
    // buttons are enabled again, and the port timer is running.
    EXPECT_THROW(NullBtnClick(*core, dialog), EComPortError);
    auto& s = core->Record.Screen;
    EXPECT_EQ(s.ActionBtn.Text().rfind("Fehler (", 0), 0U) << s.ActionBtn.Text();
    EXPECT_EQ(std::find(env.sleeps.begin(), env.sleeps.end(), milliseconds(5000)), env.sleeps.end())
        << "no wait and no read-back after the error";
    // Zeroed or not, the old readings are no longer the counter's: none is left looking read.
    EXPECT_NE(s.MaxSpeedText.Text(), speedBefore);
    // Each of these controls must be marked as not reached, whatever it showed before.
    for (const TControl* c :
         {static_cast<const TControl*>(&s.MaxSpeedText), static_cast<const TControl*>(&s.KMText),
          static_cast<const TControl*>(&s.LaufzeitText), static_cast<const TControl*>(&s.RadsKMText1),
          static_cast<const TControl*>(&s.NullZeitText)})
        EXPECT_EQ(c->ValueState(), TValueState::NotReached) << c->Name();
    EXPECT_TRUE(s.LesenBtn.Enabled());
    EXPECT_TRUE(s.SchreibenBtn.Enabled());
    EXPECT_TRUE(s.NullBtn.Enabled());
    EXPECT_TRUE(s.PortTimer.Enabled());
    EXPECT_FALSE(env.busy);
}

TEST_F(ZeroTest, PortFaultStopsAtTheCommandBoundaryAsAGermanMessage)
{
    Start(WagonFile("sample"), CounterSimOptions{3, false, {}, {"hangup:code=0015"}, {}});
    std::vector<TFaultReport> reported;
    const auto report = [&](const TFaultReport& r) { reported.push_back(r); };
    // The guard catches the port error and returns false. It reports one fault, with a German
    // message naming the port and the technical details prefixed by the port name.
    EXPECT_FALSE(RunCommandGuarded([&] { NullBtnClick(*core, dialog); }, "COM3", report));
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].message.rfind("Die Verbindung zum Lesegerät an COM3 wurde unterbrochen.", 0), 0U)
        << reported[0].message;
    EXPECT_EQ(reported[0].details.rfind("COM3: ", 0), 0U) << "the technical text: " << reported[0].details;
    EXPECT_EQ(core->Record.Screen.ActionBtn.Text().rfind("Fehler (", 0), 0U)
        << core->Record.Screen.ActionBtn.Text();

    // Without a fault the command's own result stands, and nothing is reported; any other
    // error is reported too, a cancelled operation is not.
    reported.clear();
    // A command that returns normally gives true and reports nothing.
    EXPECT_TRUE(RunCommandGuarded([] {}, "COM3", report));
    EXPECT_TRUE(reported.empty());
    // A cancellation gives false but is not reported.
    EXPECT_FALSE(RunCommandGuarded([] { throw EOperationCancelled(); }, "COM3", report));
    EXPECT_TRUE(reported.empty());
    // Any other exception is reported, with its what() text as the details.
    EXPECT_FALSE(RunCommandGuarded([] { throw std::logic_error("kaputt"); }, "COM3", report));
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].details, "kaputt");
}
