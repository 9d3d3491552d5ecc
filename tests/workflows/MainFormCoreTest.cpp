/*
 * Tests the main-window core that the fixture builds over a pseudo-terminal port: applying the
 * setup preset, the first activation, port polling, the result timer and the key filter. Most
 * tests first write a preset file with WritePreset, then call ApplyPreset before FormActivate, and
 * then check the screen model, the context and the counter's serial port. SetUp must succeed in
 * opening the pty before MakeCore gets that port's configuration.
 */
#include "MainFormCore.h"
#include "CoreFixture.h"
#include "OdolineVersion.h"
#include "support/PtyPort.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace odoline;
using odoline::test::TPtyPort;

namespace {

class MainFormCoreTest : public odoline::test::CoreFixture {
protected:
    void SetUp() override
    {
        // If the pty could not be created, the test stops here, so no core is ever built over a
        // port that does not exist.
        ASSERT_TRUE(port.Ok());
        MakeCore(port.Config());
    }

    TPtyPort port;
};

}  // namespace

TEST_F(MainFormCoreTest, ApplyPresetInBothModes)
{
    struct Case {
        const char* master;
        bool masterMode;
    };
    // The third case, "MASTER=1 " with a trailing space, expects read-only mode, so only the exact
    // text switches master mode on.
    for (const Case c : {Case{"MASTER=1", true}, Case{"MASTER=0", false}, Case{"MASTER=1 ", false}}) {
        WritePreset({"[Setup]", "COMPORT=7", c.master, "BILDTASTEN=JA"});
        // The changed flag is set and the read button disabled first, so each pass can check that
        // ApplyPreset clears the flag and leaves the read button as it was.
        core->Record.IsGeandert = true;
        core->Record.Screen.LesenBtn.SetEnabled(false);
        core->ApplyPreset();
        auto& s = core->Record.Screen;
        EXPECT_EQ(core->Context.MasterMode, c.masterMode) << c.master;
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(s.GroupBox(n).Enabled(), c.masterMode) << c.master << " GroupBox" << n;
        EXPECT_EQ(s.NullBtn.Enabled(), c.masterMode);
        EXPECT_EQ(s.SchreibenBtn.Enabled(), c.masterMode);
        EXPECT_FALSE(s.LesenBtn.Enabled()) << "the read button is not touched";
        for (TEdit* e : {&s.BesitzerEdit, &s.WagenEdit, &s.RadsatzEdit1, &s.RadsatzEdit6, &s.RadEdit})
            EXPECT_EQ(e->ReadOnly(), !c.masterMode) << e->Name();
        EXPECT_FALSE(s.RadsRevEdit1.ReadOnly()) << "offsets are not switched";
        EXPECT_EQ(core->Counter.Com, 7);
        EXPECT_EQ(core->Counter.Serial1.Port(), "COM7");
        EXPECT_EQ(core->Counter.Serial1.BaudRate(), 19200);
        EXPECT_FALSE(core->Counter.Serial1.Connected()) << "ApplyPreset does not open the port";
        EXPECT_EQ(s.StatusBtn.Text(), "COM 7");
        EXPECT_TRUE(core->Context.ShowBildTasten);
        EXPECT_FALSE(core->Record.IsGeandert);
    }
}

// The port is the one the setup's default text offers (and the adapter's udev rule gives).
TEST_F(MainFormCoreTest, NoPresetFileMeansReadOnlyCom3KeyboardOff)
{
    // No preset was written, so ApplyPreset uses its defaults: read-only mode, COM 3 and no image
    // keys.
    core->ApplyPreset();
    EXPECT_FALSE(core->Context.MasterMode);
    EXPECT_EQ(core->Counter.Com, 3);
    EXPECT_EQ(core->Record.Screen.StatusBtn.Text(), "COM 3");
    TPresetText defaults;
    defaults.LoadDefaults();
    EXPECT_EQ(defaults.ComPort(), core->Counter.Com) << "the tool bar and the setup agree";
    EXPECT_FALSE(core->Context.ShowBildTasten);
}

TEST_F(MainFormCoreTest, FirstActivationOpensPortAndSetsTheWindowUp)
{
    // The device must exist before activation; otherwise FormActivate cannot open COM4 and the
    // status shows the closed picture.
    ASSERT_TRUE(port.Plug(4));
    WritePreset({"COMPORT=4"});
    core->ApplyPreset();
    // The button is made visible so the test can show that activation hides it and blanks its
    // caption to a single space.
    core->Record.Screen.ActionBtn.SetVisible(true);
    ASSERT_TRUE(core->FormActivate());
    auto& s = core->Record.Screen;
    EXPECT_TRUE(core->Counter.Serial1.Connected());
    EXPECT_EQ(s.StatusBtn.ImageIndex(), TScreenModel::PicPortOpen);
    EXPECT_EQ(s.Caption.Text(), "Odoline - V" + core->Context.Version);
    EXPECT_EQ(core->Context.Version, ODOLINE_VERSION_TEXT);
    EXPECT_EQ(s.LetzteIS2DTP.DateTime(), env.now);
    EXPECT_EQ(s.FahrtenGrid.Row(0),
              (std::vector<std::string>{"Wagennr", "Index", "Kilometerstand", "Tageskilometer", "Datum"}));
    EXPECT_EQ(s.FahrtenGrid.ColWidth(0), 140);
    EXPECT_EQ(s.FahrtenGrid.ColWidth(4), 80);
    EXPECT_EQ(s.Form.Color(), GreyColour(224));
    EXPECT_EQ(s.FahrtenGroupBox.Color(), GreyColour(208));
    EXPECT_EQ(s.GroupBox8.FontColor(), GreyColour(25));
    EXPECT_EQ(s.GroupBox9.FontColor(), ColourNavy);
    EXPECT_EQ(s.FahrtenGrid.FontColor(), GreyColour(100));
    EXPECT_FALSE(s.ActionBtn.Visible());
    EXPECT_EQ(s.ActionBtn.Text(), " ");
    // Only once.
    s.Caption.SetText("x");
    // A second activation returns false and changes nothing, so the caption set to "x" survives.
    EXPECT_FALSE(core->FormActivate());
    EXPECT_EQ(s.Caption.Text(), "x");
    core->FormClose();
    EXPECT_FALSE(core->Counter.Serial1.Connected());
}

TEST_F(MainFormCoreTest, PortPollingFollowsTheAdapter)
{
    WritePreset({"COMPORT=5"});
    core->ApplyPreset();
    core->FormActivate();
    auto& status = core->Record.Screen.StatusBtn;
    EXPECT_EQ(status.ImageIndex(), TScreenModel::PicPortClosed);
    ASSERT_TRUE(port.Plug(5));
    // Each timer tick checks the adapter: it opens the port when the device is present and closes
    // it when the device is gone.
    core->PortTimerTimer();
    EXPECT_EQ(status.ImageIndex(), TScreenModel::PicPortOpen);
    core->PortTimerTimer();  // re-opened while present
    EXPECT_EQ(status.ImageIndex(), TScreenModel::PicPortOpen);
    port.Unplug(5);
    core->PortTimerTimer();
    EXPECT_EQ(status.ImageIndex(), TScreenModel::PicPortClosed);
    EXPECT_FALSE(core->Counter.Serial1.Connected());
}

TEST_F(MainFormCoreTest, ResultTimerHidesOnlyAFinishedResult)
{
    struct Case {
        const char* caption;
        bool staysVisible;
    };
    // Only a caption that starts with "Ok (" or "Fehler (" is hidden, and the check is
    // case-sensitive, so "ok (2s)" stays visible. In every case the tick sets the timer interval
    // back to 1000 ms.
    const Case cases[] = {
        {"Ok (2s)", false}, {"Fehler (4s)", false}, {"lesen", true}, {"schreiben", true}, {"ok (2s)", true}};
    for (const auto& c : cases) {
        auto& s = core->Record.Screen;
        s.ActionBtn.SetText(c.caption);
        s.ActionBtn.SetVisible(true);
        s.Timer.SetIntervalMs(10000);
        core->TimerTimer();
        EXPECT_EQ(s.ActionBtn.Visible(), c.staysVisible) << c.caption;
        EXPECT_EQ(s.Timer.IntervalMs(), 1000) << c.caption;
    }
}

TEST(MainFormKeyFilter, PassesControlCopyPasteBackspaceAndPrintableAscii)
{
    struct Case {
        char32_t ch;
        bool passes;
    };
    // Ctrl+C (3), Backspace (8), Ctrl+V (22) and printable ASCII from space to '~' pass. Every
    // other control character, DEL (127) and any character above ASCII, such as umlauts or the
    // euro sign, is rejected.
    const Case cases[] = {
        {3, true},          {8, true},          {22, true},   {' ', true},        {'a', true},
        {'~', true},        {13, false},        {27, false},  {24, false},        {1, false},
        {9, false},         {26, false},        {127, false}, {U'\u00E4', false}, {U'\u00DF', false},
        {U'\u20AC', false}, {U'\u00B0', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormKeyAllowed(c.ch), c.passes) << static_cast<unsigned>(c.ch);
}
