/*
 * Converts the history's time texts and YYYYMMDDhhmmss read numbers into day numbers and display
 * texts, and names operations the way the hints cite them.
 */
#include "upkeep/WagonBook.h"

#include "record/Dates.h"

#include <cstdio>

namespace odoline {

std::optional<int> HistoryDayOf(std::string_view at)
{
    // Needs at least 10 characters with dashes at index 4 and 7. Anything after the date, such as
    // the time, is ignored.
    if (at.size() < 10 || at[4] != '-' || at[7] != '-')
        return std::nullopt;
    int n[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = at[starts[i] + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            n[i] = n[i] * 10 + (c - '0');
        }
    return TryDayNumber(n[0], n[1], n[2]);
}

std::string HistoryTimeOfNumber(std::int64_t seen)
{
    if (seen <= 0)
        return {};
    // For example, 20261214093000 splits into date 20261214 and time 093000, giving "2026-12-14
    // 09:30:00".
    const std::int64_t date = seen / 1000000, time = seen % 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date / 10000),
                  static_cast<int>(date / 100 % 100), static_cast<int>(date % 100),
                  static_cast<int>(time / 10000), static_cast<int>(time / 100 % 100),
                  static_cast<int>(time % 100));
    return text;
}

std::string OperationName(THistoryKind kind, std::string_view at)
{
    return std::string(HistoryKindText(kind)) + " " + HistoryTimeText(at);
}

}  // namespace odoline
