// The one result type of file and system operations, and the one text for a system error
// number. See ErrorModel.h in the workflows for where results and exceptions belong.
#pragma once

#include <string>
#include <utility>

namespace odoline {

// A short German text for a system error number (errno here, GetLastError on Windows),
// for messages to the user. The one such function of the program.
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
    // A failure whose message is the system's text for err.
    static TResult FromOsError(int err) { return {false, err, OsErrorText(err)}; }
};

}  // namespace odoline
