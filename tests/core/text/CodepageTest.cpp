/*
 * Tests the conversions between UTF-8, code page 1252 and UTF-16, and the text-to-integer parser
 * TryStrToInt. Each test is a table of inputs and expected results.
 */
#include "text/Codepage1252.h"
#include "text/TextNumbers.h"

#include <gtest/gtest.h>

using namespace odoline;

// Each row is converted in both directions, so every mapping listed must hold exactly both ways.
TEST(Codepage1252, ConvertsBothWays)
{
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"Halter", "Halter"},
        {"Grüße", "Gr\xFC\xDF"
                  "e"},  // Grüße
        {"€", "\x80"},   // euro sign
        {"Š", "\x8A"},   // S with caron
        {"™", "\x99"},   // trade mark
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(Cp1252ToUtf8(std::string_view(c.cp1252)), c.utf8);
    }
}

// Rows show that any character code page 1252 cannot hold, and any broken UTF-8 sequence, becomes
// a single '?'. The letters around it stay as they are.
TEST(Codepage1252, UnmappableAndMalformedBecomeQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252("a₼b"), "a?b");   // U+20BC
    EXPECT_EQ(Utf8ToCp1252("😀"), "?");         // emoji
    EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x?");    // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "?");  // overlong
}

// All 256 byte values, zero included, must come back unchanged after the trip to UTF-8 and back.
TEST(Codepage1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(std::string_view(all))), all);
}

TEST(Codepage1252, Utf16)
{
    EXPECT_EQ(Utf8ToUtf16("aä€"), (std::u16string{u'a', 0xE4, 0x20AC}));
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xE4, 0x20AC}), "aä€");
    // An emoji needs two UTF-16 units, and the round trip must keep it whole. Utf8Length counts
    // characters, not bytes: "aä€" is 1 + 2 + 3 = 6 bytes but gives 3.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("😀")), "😀");
    EXPECT_EQ(Utf8Length("aä€"), 3U);
}

// Rows show leading spaces are allowed but trailing ones are not. A sign is accepted, and hex may
// be written with $, x or 0x. Text outside the int range or only partly a number gives nullopt,
// while $FFFFFFFF comes back as -1.
TEST(TextNumbers, TryStrToInt)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int.
    const Case cases[] = {
        {"5", 5},
        {" 5", 5},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-3", -3},
        {"+7", 7},
        {"$A", 10},
        {"x1f", 31},
        {"0x10", 16},
        {"12", 12},
        {"0", 0},
        {"1a", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
}
