/*
 * Checks the battery estimate and the colour bands that belong to it. EstimateBatteryPercent takes
 * the battery date text, a usage figure and today's day number. Every case is therefore pinned to
 * 5 March 2025 instead of the clock.
 */
#include "record/Battery.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

#include <limits>

using namespace odoline;

TEST(Battery, EstimatedPercent)
{
    const int today = DayNumber({2025, 3, 5});
    struct Case {
        const char* date;
        float usage;
        int percent;
    };
    // The rows keep the result within 0..99. A date in the future or a negative usage still gives
    // 99. A usage of 100 or more, NaN, or a date that is missing or invalid gives 0. Age lowers
    // the value by 14 points after 365 days and by 71 after 1825 days.
    const Case cases[] = {
        {"05.03.24", 0.0F, 86},  // one year: 365 days, 14 points
        {"05.03.26", 0.0F, 99},  // a year ahead: never above 99
        {"05.03.25", 95.5F, 4},
        {"05.03.25", 0.0F, 99},
        {"05.03.25", 100.0F, 0},
        {"05.03.25", 150.0F, 0},
        {"05.03.25", -50.0F, 99},
        {"31.01.25", 10.0F, 89},  // months count 30 days: 60 - 26 = 34 days, 1 point
        {"05.03.20", 0.0F, 29},   // 1825 days, 71 points
        {"05.03.74", 0.0F, 99},   // two-digit window: 2074
        {"no date", 0.0F, 0},
        {"", 0.0F, 0},
        {"31.02.24", 0.0F, 0},
        {"05.03.25", std::numeric_limits<float>::quiet_NaN(), 0},
        {"05.03.25", 1e30F, 0},
        {"05.03.25", -1e30F, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimateBatteryPercent(c.date, c.usage, today), c.percent) << c.date << " " << c.usage;
}

TEST(Battery, ColourBands)
{
    struct Case {
        int first, last, index;
    };
    const Case bands[] = {{0, 14, 0},  {15, 25, 1}, {26, 34, 2}, {35, 45, 3}, {46, 54, 4},
                          {55, 65, 5}, {66, 74, 6}, {75, 85, 7}, {86, 94, 8}, {95, 99, 9}};
    // Each percent from 0 to 99 is checked against both the band index and the matching entry of
    // the colour table.
    for (const auto& b : bands)
        for (int p = b.first; p <= b.last; ++p) {
            EXPECT_EQ(BatteryColourIndex(p), b.index) << p;
            EXPECT_EQ(BatteryColour(p), BatteryColours[static_cast<std::size_t>(b.index)]) << p;
        }
    // 100 lies past the last band and still maps to index 9.
    EXPECT_EQ(BatteryColourIndex(100), 9);
    EXPECT_EQ(BatteryColour(86), 0x00FF2FU);
    EXPECT_EQ(BatteryColour(4), 0x0040FFU);
    EXPECT_EQ(BatteryColours[1], 0x00FFFFU);
}
