// The on-screen keyboard. Created once at start-up and reused; the keyboard itself
// (keys, entry line, history) lives here.
#pragma once

#include <QDialog>

namespace odoline {

class TTastaturForm : public QDialog {
    Q_OBJECT
public:
    explicit TTastaturForm(QWidget* parent = nullptr);
};

}  // namespace odoline
