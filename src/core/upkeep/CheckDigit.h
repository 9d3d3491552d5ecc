// The check digit of a 12-digit wagon number: the Luhn rule over the first 11 digits (from
// the left, each digit in turn times 2 and times 1, the digits of the products added up; the
// check digit makes the sum a multiple of 10). Blanks and hyphens are only for reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace odoline {

// The check digit (0..9) of the first 11 digits of text; nothing when text, without blanks and
// hyphens, is not 11 or 12 digits.
std::optional<int> WagonCheckDigit(std::string_view text);

// Whether text is a 12-digit wagon number whose last digit is not its check digit. A number
// of another length, or with other characters, is not checked: false.
bool WagonCheckDigitWrong(std::string_view text);

// The hint the window and odoline-cli show for such a number, e.g. "Prüfziffer passt nicht
// (erwartet: 3)"; empty when the number fits or is not checked.
std::string WagonCheckDigitHint(std::string_view text);

}  // namespace odoline
