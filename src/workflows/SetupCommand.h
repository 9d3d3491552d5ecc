// The setup command of the main window: password prompt, preset editor or adapter search.
//
// The windows it opens (the keyboard prompt, the setup editor) come in through TSetupUi, so
// the command's decisions run without a display in tests.
#pragma once

#include "MainFormCore.h"
#include "settings/Discovery.h"

#include <functional>
#include <string>

namespace odoline {

// The setup editor's two commands below its window.
class TSetupEditorCore {
public:
    // config: where the adapter search looks (port folder, device tree).
    TSetupEditorCore(TPresetStore& preset, IWorkflowEnvironment& env, TPlatformConfig config)
        : search([config = std::move(config)] { return DiscoverAdapter(config); }), preset_(preset), env_(env)
    {
    }
    // "Dongle/COM Port suchen": searches, sets COMPORT when exactly one adapter was found,
    // and shows the outcome.
    void COMBtnClick();
    // "Speichern": writes the preset file. On failure the user is told why, the plain text
    // stays, and false is returned (the editor stays open).
    bool SpeichernBtnClick();

    // The search; defaults to this computer's devices in the configured folders.
    std::function<TDiscoveryResult()> search;

private:
    TPresetStore& preset_;
    IWorkflowEnvironment& env_;
};

struct TSetupUi {
    struct Prompt {
        bool confirmed = false;
        std::string entryText;  // what stood in the entry line when the keyboard closed
    };
    // The password prompt on the on-screen keyboard (masked).
    std::function<Prompt()> askPassword;
    // Shows the setup editor modally; the editor's buttons do their own work.
    std::function<void()> showEditor;
};

// What the setup says before the adapter search that follows a wrong or cancelled password.
std::string WrongSetupPasswordText(bool confirmed);

// Setup1Click: in read-only mode the password prompt; then the preset is reloaded (or the
// default text put in place), port polling stopped and the port closed, and either the
// editor is shown or (after a wrong or cancelled password, said so) the adapter search runs
// and the preset is saved; finally the preset is
// applied and port polling started again. serviceWord: empty when switched off. Does nothing
// while a device operation runs.
void Setup1Click(TMainFormCore& core, TSetupEditorCore& editor, const TSetupUi& ui,
                 const std::string& serviceWord);

}  // namespace odoline
