// A workflow environment for tests: a fake clock that only moves when the workflow sleeps
// (or the test advances it), recorded messages and scripted answers.
#pragma once

#include "WorkflowEnvironment.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace odoline::test {

class TFakeEnvironment : public IWorkflowEnvironment {
public:
    struct Message {
        std::string text;
        std::string caption;
        TMessageIcon icon;
        bool ownedByMainWindow;
    };

    // 8 December 2025, 14:30:15 unless the test sets another moment.
    LocalDateTime now = LocalDateTime(std::chrono::local_days(std::chrono::year{2025} / 12 / 8)) +
                        std::chrono::hours(14) + std::chrono::minutes(30) + std::chrono::seconds(15);
    std::uint32_t ticks = 1000000;
    std::vector<std::chrono::milliseconds> sleeps;
    int processMessagesCalls = 0;
    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // next answers to AskYesNo; No when empty
    int sounds = 0;
    bool busy = false;
    std::function<void(std::chrono::milliseconds)> onSleep;  // called at every sleep, after it

    void Advance(std::chrono::milliseconds d)
    {
        ticks += static_cast<std::uint32_t>(d.count());
        now += std::chrono::duration_cast<std::chrono::seconds>(d);
    }

    LocalDateTime Now() override { return now; }
    std::uint32_t TickCountMs() override { return ticks; }
    void Sleep(std::chrono::milliseconds d) override
    {
        sleeps.push_back(d);
        Advance(d);
        if (onSleep)
            onSleep(d);
    }
    void ProcessMessages() override { ++processMessagesCalls; }
    bool AskYesNo(const std::string& text, const std::string&) override
    {
        questions.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon,
                     bool ownedByMainWindow = true) override
    {
        messages.push_back({text, caption, icon, ownedByMainWindow});
    }
    void PlayResultSound() override { ++sounds; }
    void SetBusyCursor(bool on) override { busy = on; }
};

}  // namespace odoline::test
