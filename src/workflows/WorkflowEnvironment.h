// What the workflows need from their surroundings, in one small interface.
//
// The Qt window implements it with the real clock, the event loop and message boxes; tests
// use a fake clock so that "today", time stamps and durations are fixed; a headless run
// uses THeadlessEnvironment. Texts are UTF-8; a CR inside a message is a line break.
#pragma once

#include "record/LocalTime.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace odoline {

enum class TMessageIcon { Information, Warning, Error };

class IWorkflowEnvironment {
public:
    virtual ~IWorkflowEnvironment() = default;

    // The current local date and time.
    virtual LocalDateTime Now() = 0;
    // Milliseconds since an arbitrary start; wraps at 2^32 like the system tick count, so
    // durations are taken as unsigned differences.
    virtual std::uint32_t TickCountMs() = 0;
    // Blocks the thread; no window messages are processed meanwhile.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Lets the window system handle what is pending (repaint, timers, clicks), then returns.
    virtual void ProcessMessages() = 0;
    // Modal question with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // Modal message with an OK button. ownedByMainWindow false: a box of its own, without
    // owner window.
    virtual void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon,
                             bool ownedByMainWindow = true) = 0;
    // The short "operation finished" sound, played asynchronously.
    virtual void PlayResultSound() = 0;
    // Hourglass pointer on (true) and back to normal (false).
    virtual void SetBusyCursor(bool busy) = 0;
};

// Real clock and sleep, no window system: messages go to standard error, questions get
// a fixed answer. For running the workflows without a display.
class THeadlessEnvironment : public IWorkflowEnvironment {
public:
    explicit THeadlessEnvironment(bool answerYes = false) : answerYes_(answerYes) {}
    LocalDateTime Now() override;
    std::uint32_t TickCountMs() override;
    void Sleep(std::chrono::milliseconds duration) override;
    void ProcessMessages() override {}
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon,
                     bool ownedByMainWindow = true) override;
    void PlayResultSound() override {}
    void SetBusyCursor(bool) override {}

private:
    bool answerYes_;
};

// The local time of a system clock instant, using the system's time zone (localtime_r, localtime_s).
LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point tp);
// Milliseconds of the monotonic clock, wrapping at 2^32 like the system tick count.
std::uint32_t SteadyTickCountMs();

}  // namespace odoline
