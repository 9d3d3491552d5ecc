/*
 * Turns the battery date and the counter's usage value into a charge percentage, and maps that
 * percentage to a gauge colour.
 */
#include "record/Battery.h"

#include "record/Dates.h"

#include <algorithm>
#include <cmath>

namespace odoline {

int EstimateBatteryPercent(std::string_view batteryDateText, float usage, int todayDay)
{
    if (std::isnan(usage))
        return 0;
    const TCivilDate today = DateFromDayNumber(todayDay);
    const TCivilDate battery = DateFromDayNumber(TryStrToDate(batteryDateText, todayDay).value_or(0));
    // Example: battery 1.1.2024 and today 1.1.2025 give 365 days and used 3650 / 255 = 14; with
    // usage 5 the estimate is 81.
    const long long days = (today.month - battery.month) * 30LL + (today.year - battery.year) * 365LL +
                           (today.day - battery.day);
    const long long used = days * 10 / 255;  // truncated toward zero
    // Limit before truncating so that no usage value can overflow the conversion.
    const double percent =
        std::clamp(static_cast<double>(100 - used) - static_cast<double>(usage), -1.0, 99.0);
    return std::clamp(static_cast<int>(percent), 0, 99);
}

int BatteryColourIndex(int percent)
{
    int index = percent / 10;
    const int rest = percent % 10;
    if (rest > 5 || (rest == 5 && index % 2 != 0))
        ++index;
    // Example: 45 keeps index 4 (even) and gives colour 3, and 55 rounds up to 6 and gives colour
    // 5. Anything below 15 ends at 0.
    return std::clamp(index - 1, 0, 9);
}

std::uint32_t BatteryColour(int percent)
{
    // The index is limited to 0..9, so it always lies inside the ten-entry table.
    return BatteryColours[static_cast<std::size_t>(BatteryColourIndex(percent))];
}

}  // namespace odoline
