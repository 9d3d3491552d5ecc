// The program's environment without its waits (the three seconds before the buttons come
// back, the five after a zeroing), answering every question itself: Yes unless told
// otherwise. The questions asked are kept.
#pragma once

#include "QtEnvironment.h"

#include <chrono>
#include <deque>
#include <string>
#include <vector>

class TAnsweringEnvironment : public odoline::TQtEnvironment {
public:
    void Sleep(std::chrono::milliseconds) override {}
    bool AskYesNo(const std::string& text, const std::string&) override
    {
        questions.push_back(text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> questions;
    std::deque<bool> answers;  // the next answers; Yes when empty
};
