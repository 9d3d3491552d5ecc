// The check digit of 12-digit wagon numbers: which numbers get a hint and which are left alone.
#include "upkeep/CheckDigit.h"

#include <gtest/gtest.h>

namespace odoline {
namespace {

TEST(CheckDigit, TwelveDigitNumbersAreCheckedOthersAreLeftAlone)
{
    const struct {
        const char* number;
        bool wrong;
        const char* hint;
    } cases[] = {
        // Valid numbers, written in every way the field takes.
        {"338047952183", false, ""},
        {"318066501236", false, ""},
        {"218147230047", false, ""},
        {"618079930110", false, ""},
        {"33 80 4795 218-3", false, ""},
        {"33-80-4795-218-3", false, ""},
        {" 338047952183 ", false, ""},
        // One digit changed: anywhere, the check digit included.
        {"438047952183", true, "Prüfziffer passt nicht (erwartet: 1)"},
        {"338047952193", true, "Prüfziffer passt nicht (erwartet: 1)"},
        {"338047952184", true, "Prüfziffer passt nicht (erwartet: 3)"},
        {"33 80 4795 218-4", true, "Prüfziffer passt nicht (erwartet: 3)"},
        // Neighbours swapped.
        {"383047952183", true, "Prüfziffer passt nicht (erwartet: 9)"},
        {"338074952183", true, "Prüfziffer passt nicht (erwartet: 9)"},
        {"318066501263", true, "Prüfziffer passt nicht (erwartet: 9)"},
        // The rule cannot see a 0 and a 9 swapped: no hint, as for a fitting number.
        {"218090123454", false, ""},
        {"218900123454", false, ""},
        // Not 12 digits: not checked.
        {"", false, ""},
        {"33804795218", false, ""},
        {"3380479521830", false, ""},
        {"33804795218X", false, ""},
        {"D-338047952183", false, ""},
        {"33.80.4795.218-4", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(WagonCheckDigitWrong(c.number), c.wrong);
        EXPECT_EQ(WagonCheckDigitHint(c.number), c.hint);
    }
}

TEST(CheckDigit, ElevenDigitsGiveTheDigitThatCompletesThem)
{
    EXPECT_EQ(WagonCheckDigit("33804795218"), 3);
    EXPECT_EQ(WagonCheckDigit("61807993011"), 0);
    EXPECT_EQ(WagonCheckDigit("37 80 2798 012"), 7);
    EXPECT_EQ(WagonCheckDigit("3380479521"), std::nullopt);
}

}  // namespace
}  // namespace odoline
