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

// UTF-8 text to the bytes of a text file as the program writes its files: code page 1252
// ("?" for what it cannot hold), no byte-order mark. Only when those bytes would begin like
// a byte-order mark (EF BB BF, FF FE or FE FF: a text that begins with "ï»¿", "ÿþ" or "þÿ")
// and so read back in another encoding, the same characters are written in UTF-8 behind a
// UTF-8 byte-order mark, which DecodeTextFile reads back unchanged.
std::string EncodeTextFile(std::string_view utf8);

// Splits at CR LF, CR or LF. A line break at the very end starts no further line, so
// "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF, the last one too.
std::string JoinLines(const std::vector<std::string>& lines);

// Letter case ignored for A-Z only (keys are plain ASCII).
bool SameTextAscii(std::string_view a, std::string_view b);
// A-Z as a-z, every other byte as it is: what a search that ignores letter case compares.
std::string LowerAsciiText(std::string_view text);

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
