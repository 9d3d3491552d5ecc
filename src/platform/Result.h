// The one result type of file and system operations, and the one text for a system error
// number. See ErrorModel.h in the workflows for where results and exceptions belong.
#pragma once

#include <string>
#include <utility>

namespace odoline {

// The texts for a system error number (errno here, GetLastError on Windows); nothing else in
// the program turns one into text.
// The system's own text, kept where the operating system speaks for itself: port faults
// (a pulled adapter, a port that is not there) and the keyboard history warnings.
std::string SystemErrorText(int err);
// A short German text for the file operations' messages to the user; errors without a
// German text of their own read "Systemfehler <n>: " and the system's text.
std::string OsErrorText(int err);

// Outcome of a file or system operation. Not ok: message is a German text for the user,
// osError the system's error number behind it (0 when the failure has none).
struct TResult {
    bool ok = true;
    int osError = 0;
    std::string message;

    explicit operator bool() const noexcept { return ok; }

    static TResult Success() { return {}; }
    static TResult Failure(std::string message, int osError = 0)
    {
        return {false, osError, std::move(message)};
    }
    // A failure whose message is the German text for err.
    static TResult FromOsError(int err) { return {false, err, OsErrorText(err)}; }
    // The same with the system's own text.
    static TResult FromSystemError(int err) { return {false, err, SystemErrorText(err)}; }
};

}  // namespace odoline
