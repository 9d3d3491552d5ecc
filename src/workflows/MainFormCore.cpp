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

bool MainFormKeyAllowed(char32_t ch) { return ch == 3 || ch == 8 || ch == 22 || (ch >= 32 && ch <= 126); }

TMainFormCore::TMainFormCore(IWorkflowEnvironment& env, TPresetStore& preset, TDataFolders folders,
                             TPlatformConfig config)
    : Config(std::move(config)), Serial1(Config.PortDir), Link(Serial1, {}, Config.Trace), Env(env),
      Preset(preset), Folders(std::move(folders)), Separators(SystemNumberSeparators())
{
    // Creation: the device link lets the window system breathe before every request and
    // sleeps through the environment, so tests run on a fake clock.
    TLinkHooks hooks;
    hooks.processMessages = [this] { ProcessMessagesBetweenExchanges(); };
    hooks.sleep = [this](std::chrono::milliseconds ms) { Env.Sleep(ms); };
    Link.SetHooks(std::move(hooks));
}

void TMainFormCore::ProcessMessagesBetweenExchanges()
{
    // Called before every exchange, some hundred times a second in a logbook read: a
    // repaint each time would cost more than the line itself.
    const std::uint32_t now = Env.TickCountMs();
    if (!messagesProcessed_ || now - lastMessagesMs_ >= ExchangeMessagesIntervalMs) {
        messagesProcessed_ = true;
        lastMessagesMs_ = now;
        Env.ProcessMessages();
    }
    if (CancelRequested && OperationRunning)
        throw EOperationCancelled();
}

void TMainFormCore::ApplyPreset()
{
    Preset.Reload(Folders.UserDataDir + PresetFileName, true);
    const TPresetText& p = Preset.PresetText;

    MasterMode = p.MasterMode();
    for (int n = 1; n <= 10; ++n)
        Screen.GroupBox(n).SetEnabled(MasterMode);
    Screen.NullBtn.SetEnabled(MasterMode);
    Screen.SchreibenBtn.SetEnabled(MasterMode);

    for (const TRecordField& field : RecordFieldTable)
        if (field.LockedInViewMode)
            static_cast<TEdit&>(Screen.FieldControl(field)).SetReadOnly(!MasterMode);

    Com = p.ComPort();
    Serial1.SetPortName(PortName(Com));
    Serial1.SetBaudRate(TComPortSettings::DefaultBaudRate);
    Screen.StatusBtn.SetText("COM " + std::to_string(Com));

    ShowBildTasten = p.ShowBildTasten();
    IsGeandert = false;
}

bool TMainFormCore::FormActivate()
{
    if (activated_)
        return false;
    activated_ = true;

    Com = Preset.PresetText.ComPort();
    Serial1.SetPortName(PortName(Com));
    Serial1.SetBaudRate(TComPortSettings::DefaultBaudRate);
    Serial1.Open();
    UpdateStatusPicture();

    Version = ProgramVersion();
    Screen.Caption.SetText("Odoline - V" + Version);
    Screen.StatusBtn.SetText("COM " + std::to_string(Com));
    Screen.LetzteIS2DTP.SetDateTime(Env.Now());

    auto& grid = Screen.FahrtenGrid;
    grid.SetColCount(5);
    const char* heads[] = {"Wagennr", "Index", "Kilometerstand", "Tageskilometer", "Datum"};
    const int widths[] = {140, 64, 108, 108, 80};
    std::vector<std::string> header(heads, heads + 5);
    grid.SetRow(0, header);
    for (int c = 0; c < 5; ++c)
        grid.SetColWidth(c, widths[c]);

    ApplyColourScheme();

    Screen.ActionBtn.SetVisible(false);
    Screen.ActionBtn.SetText(" ");
    Screen.ActionBtn.SetImageIndex(0);
    return true;
}

void TMainFormCore::ApplyColourScheme()
{
    auto& s = Screen;
    s.Form.SetColor(GreyColour(224));
    s.WartungGroupBox.SetColor(GreyColour(224));
    s.WartungGroupBox.SetFontColor(GreyColour(65));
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
    Serial1.Close();
    Serial1.Open();
    UpdateStatusPicture();
}

void TMainFormCore::UpdateStatusPicture()
{
    Screen.StatusBtn.SetImageIndex(Serial1.Connected() ? TScreenModel::PicPortOpen
                                                       : TScreenModel::PicPortClosed);
}

void TMainFormCore::TimerTimer()
{
    if (timerBusy_)
        return;
    timerBusy_ = true;
    auto& action = Screen.ActionBtn;
    if (action.Visible()) {
        const std::string& caption = action.Text();
        if (caption.find("Fehler") != std::string::npos || caption.find("Ok") != std::string::npos)
            action.SetVisible(false);
        Screen.Timer.SetIntervalMs(1000);
    }
    timerBusy_ = false;
}

void TMainFormCore::FormClose()
{
    if (Serial1.Connected())
        Serial1.Close();
    Fahrtenbuch.clear();
    Wartungsdaten.clear();
}

}  // namespace odoline
