// Reading integers from text the way the program's settings and device texts are read:
// optional leading blanks, an optional sign, decimal digits, or hexadecimal after "$", "x"
// or "0x". Nothing else may follow: a trailing blank makes the text not a number.
#pragma once

#include <optional>
#include <string_view>

namespace odoline {

// The value, or nothing when the text is not a number or does not fit into 32 bits.
std::optional<int> TryStrToInt(std::string_view text);

inline int StrToIntDef(std::string_view text, int fallback) { return TryStrToInt(text).value_or(fallback); }

}  // namespace odoline
