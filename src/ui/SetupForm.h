// The setup editor "Setup Editor": the preset text in a plain editor, the adapter search,
// cancel and save. Created once at start-up, last of the four long-lived windows; shown
// modally by the setup command.
#pragma once

#include "QtEnvironment.h"
#include "SetupCommand.h"
#include "settings/Preset.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace odoline {

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    TSetupForm(TPresetStore& preset, TPlatformConfig config, QWidget* parent = nullptr);
    TPresetStore& Preset() noexcept { return preset_; }
    TSetupEditorCore& Core() noexcept { return core_; }

    // Shows the current preset text and runs the editor modally. Accepted after a save,
    // rejected after "Abbruch" or Escape.
    int ShowModal();

    QPlainTextEdit* Memo() const noexcept { return memo_; }
    QToolButton* COMBtn() const noexcept { return comBtn_; }
    QToolButton* AbbruchBtn() const noexcept { return abbruchBtn_; }
    QToolButton* SpeichernBtn() const noexcept { return speichernBtn_; }

public slots:
    void COMBtnClick();
    void AbbruchBtnClick();
    void SpeichernBtnClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowPresetText();

    TPresetStore& preset_;
    TQtEnvironment env_;
    TSetupEditorCore core_;
    QPlainTextEdit* memo_ = nullptr;
    QToolButton* comBtn_ = nullptr;
    QToolButton* abbruchBtn_ = nullptr;
    QToolButton* speichernBtn_ = nullptr;
    bool showing_ = false;
};

}  // namespace odoline
