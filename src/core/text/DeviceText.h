// Texts read from the counter's record memory, and the workshop code list.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The text without the characters erased or padded memory leaves behind: every
// character whose code modulo 256 is below 32, 167 or 255 is removed; the rest keep
// their order. Text is UTF-8; a malformed sequence counts as U+FFFD (which stays).
std::string CleanDeviceText(std::string_view text);

// Index of the first item that contains text as a substring (letter case counts);
// -1 when none does. An empty text is contained in no item.
int FindItemContaining(std::string_view text, const std::vector<std::string>& items);

// The initial items of the three workshop combo boxes; the first, "-", is also their
// initial text.
inline constexpr std::size_t WorkshopCodeCount = 51;
const std::array<std::string_view, WorkshopCodeCount>& WorkshopCodes();

}  // namespace odoline
