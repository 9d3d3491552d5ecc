/*
 * Turns numbers into the program's texts: separators from a locale or the user's settings,
 * kilometre readings, rounding helpers, running time and wheelset readings. FormatNumber works on
 * the exact decimal expansion of the value, digit by digit, so its rounding never depends on
 * binary arithmetic. Increment and Group are its helpers, and the other formatters end in it.
 */
#include "record/NumberFormat.h"

#include "Environment.h"

#include "text/Codepage1252.h"
#include "text/TextNumbers.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace odoline {

namespace {

std::string WideCharToUtf8(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    // Only a single UTF-16 unit is converted; a null or wider character gives an empty text.
    if (code == 0 || code > 0xFFFF)
        return {};
    return Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code)));
}

// Adds one to a string of decimal digits; may grow it by a leading "1".
void Increment(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Every digit was a 9: "999" becomes "1000".
    digits.insert(digits.begin(), '1');
}

std::string Group(const std::string& integer, const std::string& separator)
{
    if (separator.empty())
        return integer;
    std::string out;
    const std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integer[i];
    }
    return out;
}

}  // namespace

TNumberSeparators NumberSeparatorsOf(const std::locale& locale)
{
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    TNumberSeparators s;
    s.decimal = WideCharToUtf8(punct.decimal_point());
    if (s.decimal.empty())
        s.decimal = ".";
    const std::string grouping = punct.grouping();
    // A first group size of 0 or CHAR_MAX, or no grouping at all, means no digit grouping; the
    // classic "C" locale is such a case.
    const bool groups = !grouping.empty() && grouping[0] > 0 && grouping[0] != CHAR_MAX;
    s.thousands = groups ? WideCharToUtf8(punct.thousands_sep()) : std::string();
    return s;
}

TNumberSeparators SystemNumberSeparators()
{
    // Windows: the user's regional settings; the C++ runtime there knows only "C".
    if (const auto user = UserNumberFormat())
        return TNumberSeparators{user->thousands, user->decimal};
    try {
        return NumberSeparatorsOf(std::locale(""));
    } catch (const std::runtime_error&) {
        return NumberSeparatorsOf(std::locale::classic());
    }
}

std::string FormatNumber(double value, const TNumberSeparators& separators)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    bool negative = std::signbit(value);
    value = std::fabs(value);

    // The exact decimal expansion: every float, and every sum of a float and an int,
    // has at most 149 decimals.
    std::array<char, 512> buf;
    // The largest finite double has 309 integer digits, so with the point and 160 decimals the
    // text takes at most 470 of the 512 characters, and it always has a point.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 160);
    const std::string text(buf.data(), res.ptr);
    const std::size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    const std::string fraction = text.substr(point + 1);
    integer.erase(0, integer.find_first_not_of('0'));  // "0" becomes empty

    // Keep 7 significant digits, but no more than one decimal.
    std::size_t e = integer.size();
    const std::string all = integer + fraction;
    // e counts the integer digits without leading zeros. Up to e = 6 this keeps every integer
    // digit plus one decimal; from e = 7 on it keeps seven digits.
    const std::size_t keep = std::min<std::size_t>(e + 1, 7);
    std::string kept = all.substr(0, keep);
    // all has 160 decimals, so all[keep] always exists. For 2.25, which is exact in binary, "22"
    // is kept, the next digit is '5', and the result is "2,3".
    if (all[keep] >= '5') {
        const std::size_t before = kept.size();
        Increment(kept);
        // A carry can add a digit and move the point: 0.96 keeps "9", rounds to "10", e grows from
        // 0 to 1, and the result is "1,0".
        e += kept.size() - before;
    }
    std::string intDigits = kept.substr(0, std::min(e, kept.size()));
    // Digits past the seventh become zeros: 123456789 keeps "1234568" and becomes "123.456.800,0".
    intDigits.resize(e, '0');
    const char decimalDigit = kept.size() > e ? kept[e] : '0';
    if (intDigits.empty())
        intDigits = "0";
    if (intDigits.find_first_not_of('0') == std::string::npos && decimalDigit == '0')
        negative = false;
    return (negative ? "-" : "") + Group(intDigits, separators.thousands) + separators.decimal + decimalDigit;
}

double RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    // fmod keeps the sign: for -2.5 the floor -3 is odd, so the result is -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<float> RoundToTenthHalfEven(float km)
{
    if (!std::isfinite(km))
        return std::nullopt;
    // A float's 24-bit significand times 10 needs at most four more bits, which fits in a double's
    // 53.
    const double tenths = static_cast<double>(km) * 10;  // exact
    if (std::fabs(tenths) >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<float>(RoundHalfEven(tenths) / 10);
}

std::string RunningTimeText(std::uint32_t minutes)
{
    char buf[32];
    // 61 minutes gives "    1:01"; more than five digits of hours widen the text.
    std::snprintf(buf, sizeof buf, "%5u:%2.2u", static_cast<unsigned>(minutes / 60),
                  static_cast<unsigned>(minutes % 60));
    return buf;
}

std::string WheelsetKilometresText(int wheelset, std::string_view wheelsetNumber, float km,
                                   std::string_view revisionText, const TNumberSeparators& separators)
{
    // Wheelsets 1 and 2 always show a number.
    if (wheelset >= 3 && wheelsetNumber.empty())
        return "-";
    const int revision = TryStrToInt(revisionText).value_or(0);
    return FormatNumber(static_cast<double>(km) + revision, separators);
}

}  // namespace odoline
