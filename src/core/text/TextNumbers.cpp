/*
 * Parses a whole text into a 32-bit int in one pass: blanks, sign, base prefix, then digits.
 * Digits accumulate in 64 bits, so overflow is caught before the final range check.
 */
#include "text/TextNumbers.h"

#include <cstdint>

namespace odoline {

std::optional<int> TryStrToInt(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text of only blanks, a sign or a prefix has no digits and is rejected, as is an empty
    // text.
    if (i >= s.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Hexadecimal may fill all 32 bits (as a two's complement value); decimal may not.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL))
            return std::nullopt;
    }
    // Hexadecimal above 0x7FFFFFFF reads as two's complement: "$FFFFFFFF" gives 0xFFFFFFFF -
    // 0x100000000 = -1.
    if (base == 16 && value > 0x7FFFFFFF)
        value -= 0x100000000LL;
    if (negative)
        value = -value;
    // Decimal "-2147483648" passes: the digit loop allows its magnitude 0x80000000, and it fits
    // once negated.
    if (value > 0x7FFFFFFF || value < -0x80000000LL)
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace odoline
