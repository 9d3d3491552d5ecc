// POSIX: no shell of the system's own; the windows open folders and beep through Qt.
#include "Shell.h"

namespace odoline {

bool ExploreFolder(const std::string& /*folder*/) { return false; }
bool PlayAsteriskSound() { return false; }

}  // namespace odoline
