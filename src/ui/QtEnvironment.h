// The workflow environment of the running program: real clock, Qt's event loop, message
// boxes with German buttons on the main window.
#pragma once

#include "WorkflowEnvironment.h"

#include <QString>

class QWidget;

namespace odoline {

// A message text of the program uses single CR as line break; Qt wants LF.
QString MessageText(const std::string& text);

class TQtEnvironment : public IWorkflowEnvironment {
public:
    explicit TQtEnvironment(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    void SetMainWindow(QWidget* w) { mainWindow_ = w; }

    LocalDateTime Now() override;
    std::uint32_t TickCountMs() override;
    void Sleep(std::chrono::milliseconds duration) override;
    void ProcessMessages() override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon,
                     bool ownedByMainWindow = true) override;
    void PlayResultSound() override;
    void SetBusyCursor(bool busy) override;

private:
    QWidget* mainWindow_;
    bool busy_ = false;
};

}  // namespace odoline
