// The setup command without windows: the prompt and the editor are scripted, the adapter
// search is given its result, and the preset file on disk is checked.
#include "SetupCommand.h"
#include "CoreFixture.h"
#include "SerialDevices.h"
#include "settings/SetupRules.h"
#include "support/CounterSim.h"
#include "support/FakeSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace odoline;

namespace {

// Builds a core without ports and an editor core with a scripted adapter search, and scripts the
// setup UI's password prompt and editor; each scripted call counts itself, so a test can tell
// which path Setup1Click took.
class SetupCommandTest : public odoline::test::CoreFixture {
protected:
    void SetUp() override
    {
        MakeCore(NoPorts());
        editor = std::make_unique<TSetupEditorCore>(store, env, NoPorts());
        // The search returns whatever found holds when it is called, so a test can set found
        // before Run.
        editor->search = [this] {
            ++searches;
            return found;
        };
        // The prompt answer is the current prompt: whether it was confirmed, and the text typed.
        ui.askPassword = [this] {
            ++prompts;
            return prompt;
        };
        // When editorAction is set, it stands for what the user does while the editor is open.
        ui.showEditor = [this] {
            ++editors;
            if (editorAction)
                editorAction();
        };
    }
    std::string PresetPath() const { return folders.UserDataDir + PresetFileName; }
    // Reads the preset file back through a fresh store and gives an empty list when the reload
    // fails, for example when no file exists.
    std::vector<std::string> PresetOnDisk()
    {
        TPresetStore s;
        if (!s.Reload(PresetPath(), true))
            return {};
        return s.PresetText.Lines;
    }
    // ApplyPreset runs first so the core starts from the preset on disk before the setup command
    // decides anything.
    void Run(const std::string& serviceWord = std::string(DefaultServiceWord))
    {
        core->ApplyPreset();
        Setup1Click(*core, *editor, ui, serviceWord);
    }
    static TDiscoveryResult Found(int count, int port, std::string report)
    {
        TDiscoveryResult r;
        r.Count = count;
        r.Port = port;
        r.Report = std::move(report);
        return r;
    }

    std::unique_ptr<TSetupEditorCore> editor;
    TSetupUi ui;
    TSetupUi::Prompt prompt;
    // By default the search finds no adapter.
    TDiscoveryResult found = Found(0, 0, "Es wurde kein Dongle gefunden!");
    std::function<void()> editorAction;
    int prompts = 0, editors = 0, searches = 0;
};

}  // namespace

// Who gets the editor, and who gets the adapter search instead.
TEST_F(SetupCommandTest, PromptDecidesBetweenEditorAndSearch)
{
    // Each case gives the preset lines, the prompt answer, the service word passed to Setup1Click
    // and the expected counts of prompts, editors and searches.
    struct Case {
        const char* name;
        std::vector<std::string> preset;
        bool confirmed;
        const char* typed;
        std::string serviceWord;
        int prompts, editors, searches;
    };
    const std::vector<std::string> readOnly = {"MASTER=0", "MASTERKENNWORT=QTMR7"};
    // Traced through the table: master mode opens the editor without a prompt; a typed password
    // that matches exactly (case matters) opens the editor even when the prompt is cancelled; a
    // service word only counts when it is confirmed and not empty; an empty or missing password
    // key accepts empty input; every other answer leads to the adapter search.
    const Case cases[] = {
        {"master mode: no prompt", {"MASTER=1"}, false, "", "QUERBALKENZUG", 0, 1, 0},
        {"password confirmed", readOnly, true, "QTMR7", "QUERBALKENZUG", 1, 1, 0},
        {"password typed, cancelled", readOnly, false, "QTMR7", "QUERBALKENZUG", 1, 1, 0},
        {"password in other case", readOnly, true, "qtmr7", "QUERBALKENZUG", 1, 0, 1},
        {"service word confirmed", readOnly, true, "QUERBALKENZUG", "QUERBALKENZUG", 1, 1, 0},
        {"service word cancelled", readOnly, false, "QUERBALKENZUG", "QUERBALKENZUG", 1, 0, 1},
        {"service word switched off", readOnly, true, "QUERBALKENZUG", "", 1, 0, 1},
        {"service word from the ini", readOnly, true, "WERKSTATT", "WERKSTATT", 1, 1, 0},
        {"empty password, empty input", {"MASTER=0", "MASTERKENNWORT="}, false, "", "QUERBALKENZUG", 1, 1, 0},
        {"no password key, empty input", {"MASTER=0"}, true, "", "QUERBALKENZUG", 1, 1, 0},
        {"empty input, empty service word", readOnly, true, "", "", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePreset(c.preset);
        // The fixture lives across the loop, so the counters are reset for each case.
        prompts = editors = searches = 0;
        prompt = {c.confirmed, c.typed};
        Run(c.serviceWord);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(editors, c.editors);
        EXPECT_EQ(searches, c.searches);
        // Polling is switched back on after every path.
        EXPECT_TRUE(core->Record.Screen.PortTimer.Enabled()) << "polling runs again";
    }
}

TEST_F(SetupCommandTest, FirstSetupWithWrongPasswordWritesTheDefaultTextWithTheFoundPort)
{
    // A confirmed wrong password leads to the search, which here finds one adapter on port 12.
    prompt = {true, "falsch"};
    found = Found(1, 12, "COM12 Virtual IR-RS232\r");
    Run();
    // No preset file exists yet, so the default text is written with its COMPORT line (index 4)
    // set to the found port.
    std::vector<std::string> expected = DefaultPresetLines();
    expected[4] = "COMPORT=12";
    EXPECT_EQ(PresetOnDisk(), expected);
    ASSERT_EQ(env.messages.size(), 2U);
    EXPECT_EQ(env.messages[0].text, WrongSetupPasswordText(true)) << "said before the search";
    EXPECT_EQ(env.messages[0].text.rfind("Das Kennwort ist falsch.\r\r", 0), 0U);
    EXPECT_EQ(env.messages[1].text, "COM12 Virtual IR-RS232\r\rwurde ins Setup eingetragen.");
    // The saved preset is applied: the counter uses port 12, and the status button shows it.
    EXPECT_EQ(core->Counter.Com, 12) << "the preset was applied";
    EXPECT_EQ(core->Record.Screen.StatusBtn.Text(), "COM 12");
}

TEST_F(SetupCommandTest, TwoAdaptersLeaveComportButTheFileIsStillSaved)
{
    // With two adapters found, the preset's COMPORT=3 stays unchanged.
    WritePreset({"COMPORT=3", "MASTER=0", "MASTERKENNWORT=QTMR7"});
    prompt = {false, ""};
    found = Found(2, 7, "COM5 Virtual IR-RS232\rCOM7 Virtual IR-RS232\r");
    const auto before = std::filesystem::last_write_time(PresetPath());
    // Dating the file back an hour makes a rewrite with identical content show up as a later write
    // time.
    std::filesystem::last_write_time(PresetPath(), before - std::chrono::hours(1));
    Run();
    ASSERT_EQ(env.messages.size(), 2U);
    EXPECT_EQ(env.messages[0].text.rfind("Es wurde kein Kennwort eingegeben.\r\r", 0), 0U)
        << "a cancelled prompt";
    EXPECT_EQ(env.messages[1].text, "Es wurden mehrere Möglichkeiten gefunden:\rCOM5 Virtual IR-RS232\r"
                                    "COM7 Virtual IR-RS232\rBitte ein Dongle entfernen.");
    EXPECT_EQ(PresetOnDisk(), (std::vector<std::string>{"COMPORT=3", "MASTER=0", "MASTERKENNWORT=QTMR7"}));
    EXPECT_GT(std::filesystem::last_write_time(PresetPath()), before - std::chrono::hours(1))
        << "saved again";
}

TEST_F(SetupCommandTest, CancelledEditorKeepsEditsOnlyWithoutAFile)
{
    // With a file: ApplyPreset reloads it, the edit is gone.
    WritePreset({"COMPORT=4", "MASTER=1"});
    // The edit changes only the store in memory; nothing in the editor saves it.
    editorAction = [this] { store.PresetText.SetValue("COMPORT", "9"); };
    Run();
    // ApplyPreset reloads the file on the next run, so the port stays 4.
    EXPECT_EQ(core->Counter.Com, 4);

    // Without a file: the default text with the edit stays in force, unsaved.
    std::filesystem::remove(PresetPath());
    // Master mode is switched off directly so that this run goes through the prompt.
    core->Context.MasterMode = false;
    prompt = {true, "QTMR7"};
    Run();
    // With no file to reload, the in-memory edit of port 9 is applied.
    EXPECT_EQ(core->Counter.Com, 9);
    EXPECT_FALSE(std::filesystem::exists(PresetPath()));
    EXPECT_EQ(store.PresetText.Value("MASTERKENNWORT"), "QTMR7");
}

TEST_F(SetupCommandTest, FailedSaveIsReportedAndTheTextStaysPlain)
{
    prompt = {true, "falsch"};
    // Putting a directory at the file's path makes the save fail.
    std::filesystem::create_directory(PresetPath());  // a folder where the file should go
    Run();
    // The three messages are the wrong password, the search report and the save error.
    ASSERT_EQ(env.messages.size(), 3U);
    EXPECT_EQ(env.messages[2].icon, TMessageIcon::Error);
    EXPECT_NE(env.messages[2].text.find("kann nicht erstellt werden"), std::string::npos)
        << env.messages[2].text;
    EXPECT_EQ(store.PresetText.Lines, DefaultPresetLines()) << "the editor shows plain text";
}

// The search over a device tree in which the counter simulator is the adapter.
TEST(SetupDiscovery, FindsTheSimulatorAsAdapterUnlessItsPortIsHeld)
{
    // The simulator runs on port 7, and the device list reports it as COM7.
    odoline::test::CounterSim sim(odoline::test::WagonFile("sample"),
                                  odoline::test::CounterSimOptions{7, false, {}, {}, {}});
    FakeSystem sys;
    sys.DescribeUsb(sim.SlavePath(), "Virtual IR-RS232");
    const auto devices = ListSerialDevices(sim.PortDir().string(), sys.Sys().string());
    // The device listing ends with " USB", while the discovery report below leaves that part out.
    ASSERT_EQ(devices, std::vector<std::string>{"COM7 Virtual IR-RS232 USB"});
    TDiscoveryResult r = DiscoverAdapter(devices, PortChecker(sim.PortDir()));
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Port, 7);
    EXPECT_EQ(r.Report, "COM7 Virtual IR-RS232\r");

    // A second open handle on COM7 makes the port checker reject it, so the adapter is not
    // counted.
    TComPort held(sim.PortDir());
    held.SetPortName("COM7");
    held.Open();
    ASSERT_TRUE(held.Connected());
    r = DiscoverAdapter(devices, PortChecker(sim.PortDir()));
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(r.Report, "Es wurde kein Dongle gefunden!");
}

TEST_F(SetupCommandTest, NothingWhileADeviceOperationRuns)
{
    WritePreset({"MASTER=1"});
    core->ApplyPreset();
    core->Counter.Serial1.SetPortName("COM1");
    // Disabled buttons and a stopped port timer stand for a device operation that is still
    // running; Setup1Click must then do nothing at all.
    core->Record.Screen.LesenBtn.SetEnabled(false);  // a read, write or zeroing holds the buttons
    core->Record.Screen.PortTimer.SetEnabled(false);
    Setup1Click(*core, *editor, ui, "QUERBALKENZUG");
    EXPECT_EQ(prompts + editors + searches, 0);
    EXPECT_FALSE(core->Record.Screen.PortTimer.Enabled()) << "the operation's own state is left alone";
}
