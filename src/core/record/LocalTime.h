// The program's local (wall-clock) date and time, whole seconds: what the clock gives and the
// date pickers hold. Day numbers and texts of it are in Dates.h.
#pragma once

#include <chrono>

namespace odoline {

using LocalDateTime = std::chrono::local_time<std::chrono::seconds>;

}  // namespace odoline
