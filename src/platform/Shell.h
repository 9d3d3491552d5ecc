// Services of the desktop shell that the windows use. Each returns false where this system
// offers no such service to the program; the windows then use Qt's own.
#pragma once

namespace odoline {

// Starts the system sound alias "SystemAsterisk" and returns at once.
bool PlayAsteriskSound();

}  // namespace odoline
