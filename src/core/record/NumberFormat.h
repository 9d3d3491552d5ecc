// Numbers as the program shows and exports them.
#pragma once

#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace odoline {

// Separators of the number format, as UTF-8 texts. An empty thousands separator means
// no grouping. The defaults are the German ones.
struct TNumberSeparators {
    std::string thousands = ".";
    std::string decimal = ",";
    bool operator==(const TNumberSeparators&) const = default;
};

// The separators of a C++ locale (its numpunct facet); no thousands separator when the
// locale does not group digits.
TNumberSeparators NumberSeparatorsOf(const std::locale& locale);
// The separators of the user's regional settings on Windows; elsewhere of the user's locale
// from the environment (LC_ALL, LC_NUMERIC, LANG), or of the "C" locale when that names no
// installed locale.
TNumberSeparators SystemNumberSeparators();

// The number format of kilometre readings: the value rounded to 7 significant digits,
// but to no more than one decimal, then written with thousands separators and exactly
// one decimal ("12.345,6"). Rounding works on the exact binary value; an exact half
// rounds away from zero (12.25 -> "12,3"). From 1,000,000 on, the 7 significant digits
// leave no decimal: 1234567.8 -> "1.234.568,0"; from 10,000,000 on the digits beyond
// the seventh are written as zeros: 12345678 -> "12.345.680,0". A result of zero has no
// sign. NaN and infinities are written "NAN", "INF", "-INF".
std::string FormatNumber(double value, const TNumberSeparators& separators);

// A whole number rounded to the nearest integer, an exact half to the even neighbour.
double RoundHalfEven(double value);

// A logbook reading rounded to one decimal, an exact half to the even neighbour
// (12.25 -> 12.2, 12.75 -> 12.8). Nothing when the value is not finite or too large to
// round (|km * 10| >= 2^63).
std::optional<float> RoundToTenthHalfEven(float km);

// The running time: a count of minutes as "%5u:%2.2u" hours and minutes ("    2:05").
std::string RunningTimeText(std::uint32_t minutes);

// The "Kilometerstand" of wheelset n (1..6): the counter's kilometres plus the
// wheelset's revision value (a whole number; 0 when the text is not one), in the number
// format. Wheelsets 3 to 6 show "-" while their wheelset number text is empty.
std::string WheelsetKilometresText(int wheelset, std::string_view wheelsetNumber, float km,
                                   std::string_view revisionText, const TNumberSeparators& separators);

}  // namespace odoline
