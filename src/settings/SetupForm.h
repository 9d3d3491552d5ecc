// The setup editor. Created once at start-up, last of the four long-lived windows; it shows
// and edits the preset text held by TPresetStore.
#pragma once

#include "settings/Preset.h"

#include <QDialog>

namespace odoline {

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(TPresetStore& preset, QWidget* parent = nullptr);
    TPresetStore& Preset() noexcept { return preset_; }

private:
    TPresetStore& preset_;
};

}  // namespace odoline
