/*
 * Decides whether the firmware is accepted and builds the result caption from the elapsed time.
 */
#include "record/ReadRules.h"

namespace odoline {

bool FirmwareAccepted(int major, int minor) { return major >= 2 || minor >= 8; }

std::int64_t OperationSeconds(std::chrono::milliseconds elapsed)
{
    const std::int64_t ms = elapsed.count() < 0 ? 0 : elapsed.count();
    std::int64_t seconds = ms / 1000;
    const std::int64_t rest = ms % 1000;
    // 4500 ms gives 4, 4501 ms gives 5, and 5500 ms gives 6.
    if (rest > 500 || (rest == 500 && seconds % 2 != 0))
        ++seconds;
    return seconds;
}

std::string OperationResultCaption(bool ok, std::chrono::milliseconds elapsed, std::optional<int> newDays)
{
    std::string caption = (ok ? "Ok (" : "Fehler (") + std::to_string(OperationSeconds(elapsed)) + "s";
    // newDays is dropped on failure; 1 takes the singular.
    if (ok && newDays)
        caption += ", " + std::to_string(*newDays) + (*newDays == 1 ? " neuer Tag" : " neue Tage");
    return caption + ")";
}

}  // namespace odoline
