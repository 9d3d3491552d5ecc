/*
 * Computes the Luhn check digit of a wagon number after stripping blanks and hyphens.
 * WagonCheckDigitWrong compares that digit with the twelfth digit, and WagonCheckDigitHint words
 * the mismatch.
 */
#include "upkeep/CheckDigit.h"

namespace odoline {

namespace {

// The digits of text without blanks and hyphens; nothing when anything else is in it.
std::optional<std::string> PlainDigits(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ' ' && c != '-')
            return std::nullopt;
    }
    return digits;
}

}  // namespace

std::optional<int> WagonCheckDigit(std::string_view text)
{
    const std::optional<std::string> digits = PlainDigits(text);
    if (!digits || (digits->size() != 11 && digits->size() != 12))
        return std::nullopt;
    int sum = 0;
    for (std::size_t i = 0; i < 11; ++i) {
        const int product = ((*digits)[i] - '0') * (i % 2 == 0 ? 2 : 1);
        sum += product / 10 + product % 10;
    }
    // Example: for 12345678901 the digit sums are 2, 2, 6, 4, 1, 6, 5, 8, 9, 0, 2, total 45, so
    // the check digit is (10 - 5) % 10 = 5. The outer % 10 turns a sum ending in 0 into 0 rather
    // than 10.
    return (10 - sum % 10) % 10;
}

bool WagonCheckDigitWrong(std::string_view text)
{
    const std::optional<std::string> digits = PlainDigits(text);
    if (!digits || digits->size() != 12)
        return false;
    return WagonCheckDigit(*digits) != digits->back() - '0';
}

std::string WagonCheckDigitHint(std::string_view text)
{
    if (!WagonCheckDigitWrong(text))
        return {};
    // WagonCheckDigitWrong returned true, so text holds 12 digits and WagonCheckDigit has a value
    // to dereference.
    return "Prüfziffer passt nicht (erwartet: " + std::to_string(*WagonCheckDigit(text)) + ")";
}

}  // namespace odoline
