#include "SetupCommand.h"

#include "settings/SetupRules.h"

namespace odoline {

void TSetupEditorCore::COMBtnClick()
{
    const std::string message = ApplyDiscoveryResult(search(), preset_.PresetText.Lines);
    env_.ShowMessage(message, "Odoline", TMessageIcon::Information);
}

bool TSetupEditorCore::SpeichernBtnClick()
{
    const TResult saved = preset_.Save();
    if (!saved.ok)
        env_.ShowMessage(saved.message, "Odoline", TMessageIcon::Error);
    return saved.ok;
}

std::string WrongSetupPasswordText(bool confirmed)
{
    return std::string(confirmed ? "Das Kennwort ist falsch." : "Es wurde kein Kennwort eingegeben.") +
           "\r\rDas Setup öffnet sich nur mit dem richtigen Kennwort. Jetzt wird nur das Lesegerät "
           "(Dongle) gesucht und sein Anschluss ins Setup eingetragen.";
}

void Setup1Click(TMainFormCore& core, TSetupEditorCore& editor, const TSetupUi& ui,
                 const std::string& serviceWord)
{
    // A click let through between two exchanges of a read, write or zeroing (they all lock
    // the read button) must not close the port under them.
    if (!core.Record.Screen.LesenBtn.Enabled())
        return;
    TSetupUi::Prompt prompt;
    if (!core.Context.MasterMode && ui.askPassword)
        prompt = ui.askPassword();

    TPresetStore& preset = core.Context.Preset;
    if (!preset.Reload(core.Context.Folders.UserDataDir + PresetFileName, true)) {
        if (!preset.LoadResult) {
            // Neither the editor nor a save may replace settings that could not be read.
            core.Context.Env.ShowMessage(preset.LoadResult.message, "Odoline", TMessageIcon::Error);
            return;
        }
        preset.PresetText.LoadDefaults();
    }

    // The search test-opens the adapter's port: ours must be closed meanwhile.
    core.Record.Screen.PortTimer.SetEnabled(false);
    core.Counter.Serial1.Close();
    core.UpdateStatusPicture();
    struct RestartPolling {
        TMainFormCore& core;
        ~RestartPolling() { core.Record.Screen.PortTimer.SetEnabled(true); }
    } restart{core};

    const TSetupAction action = DecideSetup(core.Context.MasterMode, prompt.entryText,
                                            prompt.confirmed ? prompt.entryText : std::string(),
                                            preset.PresetText.MasterKennwort(), serviceWord);
    if (action == TSetupAction::ShowEditor) {
        if (ui.showEditor)
            ui.showEditor();
    } else {
        if (!core.Context.MasterMode)
            core.Context.Env.ShowMessage(WrongSetupPasswordText(prompt.confirmed), "Setup",
                                         TMessageIcon::Warning);
        editor.COMBtnClick();
        editor.SpeichernBtnClick();
    }

    core.ApplyPreset();
}

}  // namespace odoline
