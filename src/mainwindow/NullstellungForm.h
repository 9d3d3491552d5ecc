// The zeroing dialog. Created once at start-up, after the main window; the zeroing command
// fills it with its controls and rules.
#pragma once

#include <QDialog>

namespace odoline {

class TNullstellungForm : public QDialog {
    Q_OBJECT
public:
    explicit TNullstellungForm(QWidget* parent = nullptr);
};

}  // namespace odoline
