// Services of the desktop shell that the windows use. Each returns false where this system
// offers no such service to the program; the windows then use Qt's own.
#pragma once

#include <string>

namespace odoline {

// Opens the folder in the file explorer (Windows: ShellExecuteW with the verb "explore",
// shown normally). True when the request was handed over; its outcome is not examined.
bool ExploreFolder(const std::string& folder);

// Starts the system sound alias "SystemAsterisk" and returns at once.
bool PlayAsteriskSound();

}  // namespace odoline
