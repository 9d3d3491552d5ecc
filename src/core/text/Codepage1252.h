// The single-byte code page of the counter and of the program's files (Windows-1252).
// Texts inside the program are UTF-8; this is the one place where they cross over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// UTF-8 text to Windows-1252 bytes. A character the code page cannot hold, and every
// malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);
std::vector<std::uint8_t> Utf8ToCp1252Bytes(std::string_view utf8);

// Windows-1252 bytes to UTF-8. The five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 controls of the same value, as Windows does, so every byte round-trips.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(const std::vector<std::uint8_t>& bytes);

// UTF-8 to UTF-16 code units and back, for the routines that work on 16-bit characters.
// Malformed UTF-8 becomes U+FFFD; a lone surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace odoline
