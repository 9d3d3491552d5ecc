/*
 * Converts system-clock instants to local calendar time and provides the headless environment:
 * real clock, monotonic tick count and blocking sleep, with questions and messages printed to
 * standard error instead of shown in boxes. Each question is echoed with the answer fixed at
 * construction and returns that answer.
 */
#include "WorkflowEnvironment.h"

#include "text/TerminalText.h"

#include <ctime>
#include <iostream>
#include <thread>

namespace odoline {

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point tp)
{
    using namespace std::chrono;
    // to_time_t drops the sub-second part, so the result has whole-second precision.
    const std::time_t t = system_clock::to_time_t(tp);
    std::tm tm{};
#ifdef _WIN32
    // Both branches fill tm from the system time zone; only the argument order differs.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_mon 0 becomes month 1.
    const local_days date = local_days(year(tm.tm_year + 1900) / month(static_cast<unsigned>(tm.tm_mon + 1)) /
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
    return LocalDateTime(date) + hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec);
}

LocalDateTime THeadlessEnvironment::Now() { return ToLocalDateTime(std::chrono::system_clock::now()); }

std::uint32_t SteadyTickCountMs()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps and durations must be taken as unsigned
    // differences.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t THeadlessEnvironment::TickCountMs() { return SteadyTickCountMs(); }

void THeadlessEnvironment::Sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

bool THeadlessEnvironment::AskYesNo(const std::string& text, const std::string& caption)
{
    std::string line = text;
    // CRs become newlines so a multi-line text prints as separate lines.
    for (auto& c : line)
        if (c == '\r')
            c = '\n';
    std::cerr << caption << ": " << TerminalText(line, true) << (answerYes_ ? " -> Ja\n" : " -> Nein\n");
    return answerYes_;
}

void THeadlessEnvironment::ShowMessage(const std::string& text, const std::string& caption, TMessageIcon,
                                       bool)
{
    std::string line = text;
    for (auto& c : line)
        if (c == '\r')
            c = '\n';
    // Messages name serial and wagon numbers and file names: nothing of them reaches the
    // terminal raw.
    std::cerr << caption << ": " << TerminalText(line, true) << '\n';
}

}  // namespace odoline
