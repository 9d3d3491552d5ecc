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
#pragma once

#include <functional>
#include <string>

namespace odoline {

// The workflow boundary of the window: runs a device command (read, write, zeroing). A port
// fault that ends it goes to report (the window's error box, the same one that shows any
// other error) and no further. Returns false after such a fault, true otherwise (whatever
// the command's own result).
bool CatchPortFault(const std::function<void()>& command,
                    const std::function<void(const std::string& message)>& report);

}  // namespace odoline
