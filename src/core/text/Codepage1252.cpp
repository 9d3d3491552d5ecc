/*
 * Converts between the program's UTF-8 texts, Windows-1252 bytes and UTF-16 code units, always
 * passing through code points. NextCodePoint decodes UTF-8 one sequence at a time and AppendUtf8
 * encodes. The two byte mappings use the kHigh table for 0x80..0x9F, and every other byte equals
 * its code point. Malformed input never stops a conversion: it yields U+FFFD, which the code page
 * path then writes as "?".
 */
#include "text/Codepage1252.h"

#include <array>

namespace odoline {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToCodePoint(std::uint8_t b) { return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b; }

// Code points outside the directly mapped ranges are found by a linear scan of the 32 table
// entries. The result is -1 when the code page has no byte for cp, which Utf8ToCp1252 turns into
// "?".
int CodePointToByte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Decodes one code point at pos; advances pos. Returns U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& pos)
{
    const auto b0 = static_cast<std::uint8_t>(s[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else
        return 0xFFFD;
    // When a continuation byte is missing or wrong, pos is left on it, so the next call decodes
    // that byte afresh instead of swallowing it.
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size())
            return 0xFFFD;
        const auto b = static_cast<std::uint8_t>(s[pos]);
        if ((b & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    // Rejects overlong forms, indexed by the number of continuation bytes: C0 80 decodes to 0,
    // below the two-byte minimum 0x80, and gives U+FFFD. Values past U+10FFFF and surrogate halves
    // are rejected too.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

// cp is at most U+10FFFF from every caller here: code page bytes map below U+10000, and a UTF-16
// surrogate pair reaches at most U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    // Each code point becomes exactly one byte and takes at least one UTF-8 byte, so the input
    // size bounds the output.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const int b = CodePointToByte(NextCodePoint(utf8, pos));
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

std::vector<std::uint8_t> Utf8ToCp1252Bytes(std::string_view utf8)
{
    const std::string s = Utf8ToCp1252(utf8);
    return {s.begin(), s.end()};
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes from 0x80 up take two or three UTF-8 bytes, so this reservation is only an estimate.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes)
        AppendUtf8(out, ByteToCodePoint(static_cast<std::uint8_t>(c)));
    return out;
}

std::string Cp1252ToUtf8(const std::vector<std::uint8_t>& bytes)
{
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, pos);
        // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D, and its low
        // ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one joins into one code point and consumes both
        // units; any other surrogate becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    // Each malformed sequence counts as one character, matching the single U+FFFD the other
    // conversions produce for it.
    for (std::size_t pos = 0; pos < utf8.size(); ++n)
        NextCodePoint(utf8, pos);
    return n;
}

}  // namespace odoline
