// Small decisions of the read workflow that need no device and no window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace odoline {

// The counter's firmware is accepted from major version 2 on, or with minor version 8
// or later (1.8, 0.9 and every 2.x; not 1.7).
bool FirmwareAccepted(int major, int minor);

// The duration of an operation in whole seconds, an exact half to the even neighbour
// (2.5 s -> 2, 3.5 s -> 4). A negative duration counts as 0.
std::int64_t OperationSeconds(std::chrono::milliseconds elapsed);

// The result button's caption at the end of an operation: "Ok (3s)" or "Fehler (3s)". newDays:
// a read that took the known part of the logbook from the history and read only the entries
// after it: "Ok (1s, 23 neue Tage)" (only on success; a failed read says "Fehler" alone).
std::string OperationResultCaption(bool ok, std::chrono::milliseconds elapsed,
                                   std::optional<int> newDays = std::nullopt);

}  // namespace odoline
