/*
 * Sets up the keyboard dialog as a tool window that stays above others.
 */
#include "keyboard/TastaturForm.h"

namespace odoline {

TTastaturForm::TTastaturForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TastaturForm"));
    setWindowTitle(QStringLiteral("Keyboard"));
}

}  // namespace odoline
