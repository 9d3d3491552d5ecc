/*
 * Builds the setup editor's dialog frame: named, titled, sized, and kept above other windows, with
 * the preset store held by reference.
 */
#include "settings/SetupForm.h"

namespace odoline {

TSetupForm::TSetupForm(TPresetStore& preset, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      preset_(preset)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Setup Editor"));
    resize(482, 384);
}

}  // namespace odoline
