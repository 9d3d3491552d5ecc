// The battery estimate shown by the gauge after a read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace odoline {

// Gauge bar colours by index, as the platform's colour value $BBGGRR (red to green).
inline constexpr std::array<std::uint32_t, 10> BatteryColours = {
    0x0040FF, 0x00FFFF, 0x00FFEF, 0x00FFCF, 0x00FFAF, 0x00FF8F, 0x00FF6F, 0x00FF4F, 0x00FF2F, 0x00FF0F,
};

// Below this percentage the gauge's background turns to the failure colour.
inline constexpr int BatteryLowPercent = 10;

// Estimated charge 0..99 from the battery's age and the counter's usage value.
// The age counts a month as 30 and a year as 365 days between the battery date
// (converted with the system date conversion; 30.12.1899 when it is no date) and today;
// every 25.5 days cost one percentage point, and the usage is subtracted. A usage that
// is not a number gives 0.
int EstimateBatteryPercent(std::string_view batteryDateText, float usage, int todayDay);

// Index into BatteryColours: Percent / 10 rounded (a half to the even neighbour) minus 1,
// limited to 0..9.
int BatteryColourIndex(int percent);
std::uint32_t BatteryColour(int percent);

}  // namespace odoline
