/*
 * Checks number texts and read rules. This covers FormatNumber with given separators, separators
 * taken from a locale's numpunct facet, and half-to-even rounding of logbook readings and
 * durations. It also covers running-time and wheelset texts, the firmware check and the result
 * caption. Punct gives a locale fixed punctuation, so the separator lookup is checked without the
 * machine's own settings.
 */
#include "record/NumberFormat.h"
#include "record/ReadRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace odoline;

namespace {

const TNumberSeparators German{".", ","};

// A locale whose number punctuation is given, as a system locale would give it.
class Punct : public std::numpunct<wchar_t> {
public:
    Punct(wchar_t thousands, wchar_t decimal, std::string grouping)
        : thousands_(thousands), decimal_(decimal), grouping_(std::move(grouping))
    {
    }

protected:
    wchar_t do_thousands_sep() const override { return thousands_; }
    wchar_t do_decimal_point() const override { return decimal_; }
    // Grouping follows numpunct: "\3" means groups of three, and empty means no grouping.
    std::string do_grouping() const override { return grouping_; }

private:
    wchar_t thousands_, decimal_;
    std::string grouping_;
};

}  // namespace

TEST(NumberFormat, SevenSignificantDigitsOneDecimal)
{
    struct Case {
        double value;
        const char* text;
    };
    // Values are rounded to seven significant digits and shown with one decimal. Below a million
    // the tenth is kept; from a million on, digits after the seventh become zeros, so 1234567.8
    // prints as 1.234.568,0. A negative value that rounds to zero loses its sign. NaN and the
    // infinities print as NAN, INF and -INF.
    const Case cases[] = {
        {12345.6F, "12.345,6"},
        {0.0, "0,0"},
        {-0.0, "0,0"},
        {120.0F, "120,0"},
        {905.0, "905,0"},
        {0.04F, "0,0"},
        {-0.04F, "0,0"},  // no "-0,0"
        {0.05F, "0,1"},
        {-1234.5F, "-1.234,5"},
        {12.25F, "12,3"},  // an exact half rounds away from zero here
        {12.75F, "12,8"},
        {999.95F, "1.000,0"},  // carry into a new thousands group
        {999999.94F, "999.999,9"},
        {1000000.0F, "1.000.000,0"},  // from here on the seventh digit is the last
        {1234567.8F, "1.234.568,0"},
        {9999999.5, "10.000.000,0"},
        {12345678.0F, "12.345.680,0"},
        {2.0999994277954102, "2,1"},  // 12.2f - 10.1f
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, German), c.text) << c.value;
}

TEST(NumberFormat, SeparatorsOfOtherLocales)
{
    // An empty thousands separator means no grouping. Separators may be multi-byte UTF-8 strings.
    EXPECT_EQ(FormatNumber(12345.6F, {"", "."}), "12345.6");
    EXPECT_EQ(FormatNumber(1234567.8F, {",", "."}), "1,234,568.0");
    EXPECT_EQ(FormatNumber(12345.6F, {"\xE2\x80\xAF", ","}), "12\xE2\x80\xAF"
                                                             "345,6");  // narrow no-break space
}

TEST(NumberFormat, SeparatorsFromLocale)
{
    // The locale takes ownership of the facet passed with new. Wide punctuation comes back as
    // UTF-8, and an empty grouping gives an empty thousands separator even if one is set.
    const std::locale german(std::locale::classic(), new Punct(L'.', L',', "\3"));
    EXPECT_EQ(NumberSeparatorsOf(german), (TNumberSeparators{".", ","}));
    const std::locale french(std::locale::classic(), new Punct(L'\x202F', L',', "\3"));
    EXPECT_EQ(NumberSeparatorsOf(french), (TNumberSeparators{"\xE2\x80\xAF", ","}));
    const std::locale ungrouped(std::locale::classic(), new Punct(L'.', L',', ""));
    EXPECT_EQ(NumberSeparatorsOf(ungrouped), (TNumberSeparators{"", ","}));
    EXPECT_EQ(NumberSeparatorsOf(std::locale::classic()), (TNumberSeparators{"", "."}));
    EXPECT_FALSE(SystemNumberSeparators().decimal.empty());
}

TEST(NumberFormat, LogbookReadingRoundsHalfToEven)
{
    struct Case {
        float km;
        float rounded;
        const char* text;
    };
    // Unlike FormatNumber, which shows 12.25 as 12,3, an exact half goes to even here: 12.25
    // becomes 12.2 and 0.25 becomes 0.2. 12.35 and 0.05 are not exact halves in float and round
    // up.
    const Case cases[] = {
        {12.25F, 12.2F, "12,2"},    {12.75F, 12.8F, "12,8"},           {12.35F, 12.4F, "12,4"},
        {-12.25F, -12.2F, "-12,2"}, {120.0F, 120.0F, "120,0"},         {0.05F, 0.1F, "0,1"},
        {0.25F, 0.2F, "0,2"},       {12345.75F, 12345.8F, "12.345,8"}, {12345.25F, 12345.2F, "12.345,2"},
    };
    for (const auto& c : cases) {
        const std::optional<float> r = RoundToTenthHalfEven(c.km);
        ASSERT_TRUE(r.has_value()) << c.km;
        EXPECT_EQ(*r, c.rounded) << c.km;
        EXPECT_EQ(FormatNumber(*r, German), c.text) << c.km;
    }
    // NaN, infinity and 1e30 give no value, while 1e17 still gets one.
    EXPECT_FALSE(RoundToTenthHalfEven(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(RoundToTenthHalfEven(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(RoundToTenthHalfEven(1e30F));
    EXPECT_TRUE(RoundToTenthHalfEven(1e17F));
}

TEST(NumberFormat, RoundHalfEven)
{
    struct Case {
        double value, rounded;
    };
    // Exact halves go to the even integer, negatives included. Values off the half round to the
    // nearest integer.
    const Case cases[] = {{2.5, 2},    {3.5, 4},    {-2.5, -2}, {-3.5, -4},
                          {1.4999, 1}, {1.5001, 2}, {0.5, 0},   {122.5, 122}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(NumberFormat, RunningTime)
{
    struct Case {
        std::uint32_t minutes;
        const char* text;
    };
    // Hours are right-aligned to five places and widen beyond that, and minutes always have two
    // digits. The largest 32-bit count, 4294967295 minutes, is 71582788 hours and 15 minutes.
    const Case cases[] = {
        {0, "    0:00"},
        {59, "    0:59"},
        {125, "    2:05"},
        {6000000, "100000:00"},
        {4294967295U, "71582788:15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunningTimeText(c.minutes), c.text) << c.minutes;
}

TEST(NumberFormat, WheelsetKilometres)
{
    struct Case {
        int wheelset;
        const char* number;
        float km;
        const char* revision;
        const char* text;
    };
    // The text is the kilometre reading plus the revision figure, and a revision that is not a
    // number counts as 0. Wheelsets 1 and 2 always print. From 3 on, an empty wheelset number
    // gives '-', while a blank one still prints. 1000 + 99999999 = 100000999 keeps seven
    // significant digits as 100.001.000,0.
    const Case cases[] = {
        {1, "", 1000.0F, "500", "1.500,0"},
        {2, "", 12345.6F, "abc", "12.345,6"},  // not a number counts as 0
        {2, "", 12345.6F, "", "12.345,6"},
        {1, "RS1", 100.5F, "-200", "-99,5"},
        {3, "", 1000.0F, "500", "-"},  // no wheelset number
        {3, "RS3", 1000.0F, "500", "1.500,0"},
        {6, " ", 1000.0F, "99999999", "100.001.000,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelsetKilometresText(c.wheelset, c.number, c.km, c.revision, German), c.text)
            << c.wheelset << " " << c.revision;
}

TEST(ReadRules, FirmwareCheck)
{
    struct Case {
        int major, minor;
        bool accepted;
    };
    // 1.7 and 0.7 are refused; 0.9, 1.8 and anything later is accepted.
    const Case cases[] = {{1, 7, false}, {1, 8, true}, {0, 9, true},  {2, 0, true},
                          {0, 7, false}, {3, 0, true}, {1, 255, true}};
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareAccepted(c.major, c.minor), c.accepted) << c.major << "." << c.minor;
}

TEST(ReadRules, OperationSecondsRoundHalfToEven)
{
    using std::chrono::milliseconds;
    struct Case {
        long long ms, seconds;
    };
    // Milliseconds become whole seconds with ties to even, so 2500 gives 2 and 3500 gives 4. A
    // negative duration gives 0.
    const Case cases[] = {{2500, 2}, {3500, 4}, {2499, 2}, {2501, 3},   {500, 0},
                          {1500, 2}, {0, 0},    {499, 0},  {60000, 60}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OperationSeconds(milliseconds(c.ms)), c.seconds) << c.ms;
    // The caption is Ok or Fehler followed by those seconds in brackets.
    EXPECT_EQ(OperationResultCaption(true, milliseconds(2500)), "Ok (2s)");
    EXPECT_EQ(OperationResultCaption(false, milliseconds(3500)), "Fehler (4s)");
}
