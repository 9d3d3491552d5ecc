// The error model of the program, from the port up to the window.
//
// - A counter that fails (no reply, bad checksum, refused handshake, a read-back that
//   differs) is a result: the link's commands return false, the workflows return false
//   (or TZeroingResult::Failed) and mark the controls that failed. Never an exception.
// - A fault of the port itself (adapter pulled out, driver refused) is the one exception
//   type, EComPortError (ComPort.h). The workflows finish their steps on it (buttons, port
//   timer, status) and let it go on; it is caught at the workflow boundary: by
//   CatchPortFault below for the window, by odoline-cli's own handler for the command line.
//   It never unwinds through Qt.
// - Argument checks (ERangeError, EConvertError in link/LinkIR232.h, std::out_of_range in
//   the screen model) are programming errors: not caught on purpose; the application's
//   last-resort handler shows them.
// - A missing APPDATA or USERPROFILE at start-up is EEnvironmentMissing, fatal, handled by
//   the programs' main().
// - File and system operations return TResult (Result.h): ok, the system's error number
//   and a German message for the user. They never throw for file errors.
// - A system error number becomes text in one place (Result.h): OsErrorText, the German
//   text of file operations' messages, and SystemErrorText, the system's own text that
//   port faults (EComPortError, TComPort::LastOpenError) and keyboard history warnings keep.
// - A refused entry (a value typed or given that breaks its field's rule) is not an error of
//   the program: the check returns std::optional<std::string>, the German reason or nothing,
//   and nothing is sent.
// - The user closing the window during a device operation stops it at its next exchange:
//   EOperationCancelled, thrown between two exchanges, passes every workflow (a cut-short read
//   keeps no export file) and ends quietly at the command boundary.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace odoline {

class EComPortError;

class EOperationCancelled : public std::runtime_error {
public:
    EOperationCancelled() : std::runtime_error("Vorgang abgebrochen") {}
};

// What the user is told about a fault: a German message that says what happened and what
// to do, and the technical text (the call and the system's reason) for the box's details.
struct TFaultReport {
    std::string message;
    std::string details;
};

// The German report of a port fault on the port named port ("COM3").
TFaultReport PortFaultReport(const EComPortError& e, std::string_view port);

// The command boundary of the window: runs a device command (read, write, zeroing). Nothing
// that it throws goes further: a port fault, or any other error, goes to report (the
// window's error box); a cancelled operation ends quietly. Returns false when the command
// ended by an exception, true otherwise (whatever the command's own result).
bool RunCommandGuarded(const std::function<void()>& command, std::string_view port,
                       const std::function<void(const TFaultReport& report)>& report);

}  // namespace odoline
