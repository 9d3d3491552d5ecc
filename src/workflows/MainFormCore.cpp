/*
 * Holds the main window's state apart from Qt: the program context, the counter connection and the
 * record on screen. The connection hooks the device link so that each exchange lets the window
 * process messages, at most once per interval, and throws EOperationCancelled when a close was
 * asked for during a running operation. FormActivate sets up the port, caption, grid and colours
 * only once. ApplyPreset can run again and leaves the record marked unchanged.
 */
#include "MainFormCore.h"

#include "Environment.h"
#include "ErrorModel.h"
#include "OdolineVersion.h"

namespace odoline {

std::string ProgramVersion()
{
    // Where the executable carries a version resource (Windows), that is the version.
    if (const std::optional<std::string> resource = ExecutableFileVersion())
        return *resource;
    const std::string full = ODOLINE_VERSION_TEXT;
    std::string out;
    int dots = 0;
    for (char c : full) {
        if (c == '.' && ++dots == 3)
            break;
        out += c;
    }
    return out;
}

// Lets through Ctrl+C (3), backspace (8), Ctrl+V (22) and codes 32..126. Any other key is dropped
// before a field's own filter sees it.
bool MainFormKeyAllowed(char32_t ch) { return ch == 3 || ch == 8 || ch == 22 || (ch >= 32 && ch <= 126); }

TProgramContext::TProgramContext(IWorkflowEnvironment& env, TPresetStore& preset, TDataFolders folders,
                                 TPlatformConfig config)
    : Config(std::move(config)), Env(env), Preset(preset), Folders(std::move(folders)),
      Separators(SystemNumberSeparators())
{
}

// Link is built on Serial1, which relies on Serial1 being declared before Link so that it is
// constructed first.
TCounterConnection::TCounterConnection(const TPlatformConfig& config, IWorkflowEnvironment& env)
    : Serial1(config.PortDir), Link(Serial1, {}, config.Trace), env_(env)
{
    // The device link lets the window system breathe before every request and sleeps through
    // the environment, so tests run on a fake clock.
    TLinkHooks hooks;
    // The hooks hold this, so they stay valid only while the connection stays where it was built.
    hooks.processMessages = [this] { ProcessMessagesBetweenExchanges(); };
    hooks.sleep = [this](std::chrono::milliseconds ms) { env_.Sleep(ms); };
    Link.SetHooks(std::move(hooks));
}

void TCounterConnection::ProcessMessagesBetweenExchanges()
{
    // Called before every exchange, some hundred times a second in a logbook read: a
    // repaint each time would cost more than the line itself.
    const std::uint32_t now = env_.TickCountMs();
    // The subtraction is unsigned, so it stays right when the tick count wraps. The first call
    // always processes messages.
    if (!messagesProcessed_ || now - lastMessagesMs_ >= ExchangeMessagesIntervalMs) {
        messagesProcessed_ = true;
        lastMessagesMs_ = now;
        env_.ProcessMessages();
    }
    // Checked after the messages, so a close handled just now stops this exchange. Outside an
    // operation, a pending request throws nothing.
    if (CancelRequested && OperationRunning)
        throw EOperationCancelled();
}

// Counter reads Context.Config, so Context must be declared, and built, before Counter.
TMainFormCore::TMainFormCore(IWorkflowEnvironment& env, TPresetStore& preset, TDataFolders folders,
                             TPlatformConfig config)
    : Context(env, preset, std::move(folders), std::move(config)), Counter(Context.Config, env)
{
}

void TMainFormCore::ApplyPreset()
{
    // Master mode enables group boxes 1 to 10, the zeroing and write buttons, and makes the locked
    // fields writable. Otherwise all of these are disabled or read-only.
    Context.Preset.Reload(Context.Folders.UserDataDir + PresetFileName, true);
    const TPresetText& p = Context.Preset.PresetText;

    Context.MasterMode = p.MasterMode();
    for (int n = 1; n <= 10; ++n)
        Record.Screen.GroupBox(n).SetEnabled(Context.MasterMode);
    Record.Screen.NullBtn.SetEnabled(Context.MasterMode);
    Record.Screen.SchreibenBtn.SetEnabled(Context.MasterMode);

    // Each field flagged LockedInViewMode is assumed to be a TEdit by this cast.
    for (const TRecordField& field : RecordFieldTable)
        if (field.LockedInViewMode)
            static_cast<TEdit&>(Record.Screen.FieldControl(field)).SetReadOnly(!Context.MasterMode);

    // The port's name and baud rate change here, but the port is not reopened in this method.
    Counter.Com = p.PortInUse();
    Counter.Serial1.SetPortName(PortName(Counter.Com));
    Counter.Serial1.SetBaudRate(TComPortSettings::DefaultBaudRate);
    Record.Screen.StatusBtn.SetText("COM " + std::to_string(Counter.Com));

    Context.ShowBildTasten = p.ShowBildTasten();
    Record.IsGeandert = false;
}

bool TMainFormCore::FormActivate()
{
    // Later activations do nothing and return false.
    if (activated_)
        return false;
    activated_ = true;

    Counter.Com = Context.Preset.PresetText.PortInUse();
    Counter.Serial1.SetPortName(PortName(Counter.Com));
    Counter.Serial1.SetBaudRate(TComPortSettings::DefaultBaudRate);
    // Whether Open succeeded shows only in the status picture that follows.
    Counter.Serial1.Open();
    UpdateStatusPicture();

    Context.Version = ProgramVersion();
    Record.Screen.Caption.SetText("Odoline - V" + Context.Version);
    Record.Screen.StatusBtn.SetText("COM " + std::to_string(Counter.Com));
    Record.Screen.LetzteIS2DTP.SetDateTime(Context.Env.Now());

    auto& grid = Record.Screen.FahrtenGrid;
    // Row 0 carries the five headings, and the widths pair with them in order: "Wagennr" 140,
    // "Index" 64, and so on.
    grid.SetColCount(5);
    const char* heads[] = {"Wagennr", "Index", "Kilometerstand", "Tageskilometer", "Datum"};
    const int widths[] = {140, 64, 108, 108, 80};
    std::vector<std::string> header(heads, heads + 5);
    grid.SetRow(0, header);
    for (int c = 0; c < 5; ++c)
        grid.SetColWidth(c, widths[c]);

    ApplyColourScheme();

    // The action button is hidden and blanked until an operation shows it.
    Record.Screen.ActionBtn.SetVisible(false);
    Record.Screen.ActionBtn.SetText(" ");
    Record.Screen.ActionBtn.SetImageIndex(0);
    return true;
}

void TMainFormCore::ApplyColourScheme()
{
    auto& s = Record.Screen;
    s.Form.SetColor(GreyColour(224));
    s.WartungGroupBox.SetColor(GreyColour(224));
    s.WartungGroupBox.SetFontColor(GreyColour(65));
    // Only group boxes 1 to 8 take the dark font, although ApplyPreset enables ten.
    for (int n = 1; n <= 8; ++n)
        s.GroupBox(n).SetFontColor(GreyColour(25));
    s.BatteryStatusGauge.SetColor(GreyColour(224));
    s.BatteryStatusGauge.SetFontColor(GreyColour(25));
    for (TControl* c : std::initializer_list<TControl*>{
             &s.StaticText1, &s.StaticText2, &s.StaticText3, &s.StaticText4, &s.StaticText5, &s.StaticText6,
             &s.StaticText71, &s.StaticText72, &s.StaticText73, &s.StaticText74, &s.StaticText75,
             &s.StaticText76, &s.StaticText77, &s.StaticText78, &s.StaticText12, &s.StaticText13,
             &s.StaticText80, &s.NullBtn})
        c->SetFontColor(GreyColour(65));
    s.FahrtenGroupBox.SetColor(GreyColour(208));
    s.FahrtenGroupBox.SetFontColor(GreyColour(65));
    s.FahrtenGrid.SetFixedColor(GreyColour(200));
    s.FahrtenGrid.SetColor(GreyColour(255));
    s.FahrtenGrid.SetFontColor(GreyColour(100));
}

void TMainFormCore::PortTimerTimer()
{
    // Closing and opening on each tick retries the port, so a port that was lost opens again once
    // it is available.
    Counter.Serial1.Close();
    Counter.Serial1.Open();
    UpdateStatusPicture();
}

void TMainFormCore::UpdateStatusPicture()
{
    Record.Screen.StatusBtn.SetImageIndex(Counter.Serial1.Connected() ? TScreenModel::PicPortOpen
                                                                      : TScreenModel::PicPortClosed);
}

void TMainFormCore::TimerTimer()
{
    // Guards against the handler being entered again while it runs.
    if (timerBusy_)
        return;
    timerBusy_ = true;
    auto& action = Record.Screen.ActionBtn;
    if (action.Visible()) {
        const std::string& caption = action.Text();
        // Only a finished caption containing "Fehler" or "Ok" hides the button. While the button
        // shows, the timer is set to 1000 ms.
        if (caption.find("Fehler") != std::string::npos || caption.find("Ok") != std::string::npos)
            action.SetVisible(false);
        Record.Screen.Timer.SetIntervalMs(1000);
    }
    timerBusy_ = false;
}

void TMainFormCore::FormClose()
{
    // The port is closed only when it is connected. The read logbook and maintenance data are
    // dropped.
    if (Counter.Serial1.Connected())
        Counter.Serial1.Close();
    Record.Fahrtenbuch.clear();
    Record.Wartungsdaten.clear();
}

}  // namespace odoline
