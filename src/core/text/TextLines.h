// Text files read as lines, and the "key=value" lookup shared by the preset file and
// Installation.ini. Texts are UTF-8 inside the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// File bytes to UTF-8: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark selects that
// encoding (the mark itself is dropped); without a mark the bytes are code page 1252.
std::string DecodeTextFile(std::string_view bytes);

// Splits at CR LF, CR or LF. A line break at the very end starts no further line, so
// "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF, the last one too.
std::string JoinLines(const std::vector<std::string>& lines);

// Letter case ignored for A-Z only (keys are plain ASCII).
bool SameTextAscii(std::string_view a, std::string_view b);

// Index of the first line whose text before its first "=" equals key (letter case ignored),
// or -1. A line without "=" never matches.
int FindKeyLine(const std::vector<std::string>& lines, std::string_view key);

// Everything after the first "=" of that line, unchanged; nothing when no line matches.
std::optional<std::string> FindKeyValue(const std::vector<std::string>& lines, std::string_view key);
// The same, empty when no line matches.
std::string KeyValue(const std::vector<std::string>& lines, std::string_view key);
// Replaces the first line of key by key + "=" + value, or appends that line when none matches.
void SetKeyLine(std::vector<std::string>& lines, std::string_view key, std::string_view value);

}  // namespace odoline
