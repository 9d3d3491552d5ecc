/*
 * Sets up the zeroing dialog as a tool window with its title and a starting size of 457 by 182.
 */
#include "mainwindow/NullstellungForm.h"

namespace odoline {

TNullstellungForm::TNullstellungForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("NullstellungForm"));
    setWindowTitle(QStringLiteral("Nullstellung"));
    resize(457, 182);
}

}  // namespace odoline
