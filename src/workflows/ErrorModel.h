// The error model of the program, from the port up to the window.
//
// - A counter that fails (no reply, bad checksum, refused handshake, a read-back that
//   differs) is a result: the link's commands return false, the workflows return false
//   (or TZeroingResult::Failed) and mark the controls that failed. Never an exception.
// - A fault of the port itself (adapter pulled out, driver refused) is the one exception
//   type, EComPortError (ComPort.h), thrown when a request is sent; a fault while a reply is
//   read counts as no reply (the link's ReadInput). Where it goes:
//   - the read (ReadCounter) ends as "Fehler" on it: in the record part with the box of an
//     unexpected error, in the logbook without one; it never passes a port fault on;
//   - the write and the zeroing finish their steps on it (the value being written marked
//     failed, buttons, port timer, status) and let it go on to the command boundary:
//     RunCommandGuarded below for the window, odoline-cli's handler for the command line.
//   It never unwinds through Qt.
// - Argument checks (ERangeError, EConvertError in link/LinkIR232.h, std::out_of_range in
//   the screen model) are programming errors, caught only where every error is: by
//   RunCommandGuarded during a device command, else by the application's last-resort
//   handler (TOdolineApplication::notify), which shows them.
// - A missing APPDATA or USERPROFILE at start-up is EEnvironmentMissing, fatal, handled by
//   the programs' main().
// - File and system operations return TResult (Result.h): ok, the system's error number
//   and a German message for the user. They never throw for file errors. A failure kept to
//   be reported later is a TResult too (TPresetStore::LoadResult,
//   TDataFolders::InstallationIniResult).
// - A system error number becomes text in one place (Result.h): OsErrorText, the German
//   text of file operations' messages, and SystemErrorText, the system's own text that
//   port faults (EComPortError, TComPort::LastOpenError) and keyboard history warnings keep.
// - A refused entry (a value typed or given that breaks its field's rule, a record that may
//   not be written, a name too long) is not an error of the program: the check returns the
//   German reason or nothing (std::optional<std::string>; CheckFieldText also gives back the
//   text as typing makes it), and nothing is sent.
// - The history never fails an operation: RecordHistory reports a history it cannot write
//   once per run and goes on.
// - The user closing the window during a device operation stops it at its next exchange:
//   EOperationCancelled, thrown between two exchanges by the counter connection's link hook,
//   passes every workflow (a cut-short read keeps no export file; a zeroing that is done,
//   or a write whose values are all confirmed, is recorded in the history first) and ends
//   quietly at the command boundary.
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
