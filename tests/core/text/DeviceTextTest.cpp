/*
 * Tests the helpers for text read from a counter: cleaning out filler characters, finding the list
 * item that contains a text, and the fixed list of workshop codes.
 */
#include "text/DeviceText.h"

#include <gtest/gtest.h>

#include <set>

using namespace odoline;

// The rows judge each character by its code point modulo 256. Values below 32, 167 and 255 are
// removed, while DEL (127), ü and € are kept.
TEST(DeviceText, CleanRemovesFillerCharacters)
{
    struct Case {
        const char* text;
        const char* clean;
    };
    const Case cases[] = {
        {"31 80 4951 123-4", "31 80 4951 123-4"},
        {"ÿÿÿ", ""},  // erased memory (255)
        {"A\x01"
         "B\x1F"
         "C",
         "ABC"},                   // control characters
        {"§12§", "12"},            // 167
        {"Müller €", "Müller €"},  // ü and € stay
        {"a\x7F", "a\x7F"},
        {"Āx", "x"},    // U+0100: 256 modulo 256 is 0
        {"a–b", "ab"},  // U+2013: 0x13 modulo 256
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanDeviceText(c.text), c.clean) << c.text;
}

// Matching is case-sensitive and takes the first item containing the text, so "NB10" picks index 1
// although NB1027 contains it too. Empty text or an empty list gives -1.
TEST(DeviceText, FindItemContaining)
{
    const std::vector<std::string> items = {"-", "NB1012", "NB1027", "WK3011"};
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {
        {"NB1027", 2}, {"NB10", 1}, {"3011", 3}, {"-", 0}, {"ZZ", -1}, {"", -1}, {"nb1012", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindItemContaining(c.text, items), c.index) << c.text;
    EXPECT_EQ(FindItemContaining("x", {}), -1);
}

TEST(DeviceText, WorkshopCodes)
{
    const auto& codes = WorkshopCodes();
    ASSERT_EQ(codes.size(), 51U);
    EXPECT_EQ(codes[0], "-");
    const std::vector<std::string> items(codes.begin(), codes.end());
    std::set<std::string_view> seen;
    // Each code must be unique and one to six characters long. Since the first containing item
    // wins, no earlier code may contain a later one.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_TRUE(seen.insert(codes[i]).second) << codes[i];
        EXPECT_GE(codes[i].size(), 1U);
        EXPECT_LE(codes[i].size(), 6U);
        // Every code read back from a counter selects its own entry.
        EXPECT_EQ(FindItemContaining(codes[i], items), static_cast<int>(i)) << codes[i];
    }
}
