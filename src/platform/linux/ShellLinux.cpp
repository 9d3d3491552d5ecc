// POSIX: no shell of the system's own; the windows beep through Qt.
#include "Shell.h"

namespace odoline {

bool PlayAsteriskSound() { return false; }

}  // namespace odoline
