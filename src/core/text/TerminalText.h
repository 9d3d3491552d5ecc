// Texts for a terminal: what a counter or a file gave must never reach it raw.
#pragma once

#include <string>
#include <string_view>

namespace odoline {

// The text with every control character (C0, DEL and C1; the line feed kept when
// keepLineFeeds) as "?", so that nothing from a counter or an imported file can move the
// cursor, change colours or the window's title; a byte that is no UTF-8 shows as U+FFFD.
std::string TerminalText(std::string_view text, bool keepLineFeeds = false);

}  // namespace odoline
