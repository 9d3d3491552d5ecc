// Key=value lines as the preset and "Installation.ini" hold them: a line's key is its text
// before the first "=" (a line without "=" has none), compared ignoring letter case; its value
// is everything after that "=", unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// Index of the first line whose key equals key, ignoring letter case (ASCII).
std::optional<std::size_t> FindKeyLine(const std::vector<std::string>& lines, std::string_view key);

// The value of the first matching line; nothing when no line has the key.
std::optional<std::string> FindKeyValue(const std::vector<std::string>& lines, std::string_view key);

// Replaces the first matching line by key + "=" + value, or appends that line when none matches.
void SetKeyLine(std::vector<std::string>& lines, std::string_view key, std::string_view value);

// Splits text into lines at CR LF, LF or a lone CR; a line end at the very end adds no line.
std::vector<std::string> SplitTextLines(std::string_view text);

}  // namespace odoline
