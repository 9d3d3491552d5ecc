/*
 * Turns file bytes into UTF-8 text and back, splits text into lines and joins them, and looks up
 * or sets "key=value" lines by a key whose ASCII letter case is ignored. What EncodeTextFile
 * writes reads back through DecodeTextFile as the characters the code page kept. FindKeyLine is
 * the single search beneath FindKeyValue, KeyValue and SetKeyLine.
 */
#include "text/TextLines.h"

#include "text/Codepage1252.h"

#include <algorithm>

namespace odoline {

namespace {

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The condition i + 1 < size stops before an odd trailing byte, so the little-endian bytes 41
    // 00 42 give just "A".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    // An odd last byte is not a character; it is dropped.
    return Utf16ToUtf8(units);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string DecodeTextFile(std::string_view bytes)
{
    // The UTF-8 mark is tested first, and the rest is returned without any check of its sequences.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return DecodeUtf16(bytes.substr(2), true);
    return Cp1252ToUtf8(bytes);
}

std::string EncodeTextFile(std::string_view utf8)
{
    std::string bytes = Utf8ToCp1252(utf8);
    const std::string_view b = bytes;
    // Bytes that begin like a mark would be read back as another encoding. So the text goes out as
    // UTF-8 behind a real mark, rebuilt from the code page bytes so that characters already turned
    // into "?" stay "?".
    if (b.substr(0, 3) == "\xEF\xBB\xBF" || b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF")
        return "\xEF\xBB\xBF" + Cp1252ToUtf8(bytes);  // what the code page kept, nothing more
    return bytes;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF counts as one break, while two CRs in a row give an empty line between them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A text that ends in a break leaves start at its end, so no empty line is added.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string LowerAsciiText(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, LowerAscii, LowerAscii);
}

int FindKeyLine(const std::vector<std::string>& lines, std::string_view key)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto eq = lines[i].find('=');
        // The key part is compared as it stands, with no trimming: "Key =1" does not match the key
        // "Key".
        if (eq != std::string::npos && SameTextAscii(std::string_view(lines[i]).substr(0, eq), key))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> FindKeyValue(const std::vector<std::string>& lines, std::string_view key)
{
    const int i = FindKeyLine(lines, key);
    if (i < 0)
        return std::nullopt;
    const auto& line = lines[static_cast<std::size_t>(i)];
    // Only the first "=" splits the line: "a=b=c" gives "b=c".
    return line.substr(line.find('=') + 1);
}

std::string KeyValue(const std::vector<std::string>& lines, std::string_view key)
{
    return FindKeyValue(lines, key).value_or(std::string());
}

void SetKeyLine(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    // The new line spells the key as passed, so replacing a line overwrites the letter case of the
    // key that stood there.
    std::string line = std::string(key) + "=" + std::string(value);
    const int i = FindKeyLine(lines, key);
    if (i >= 0)
        lines[static_cast<std::size_t>(i)] = std::move(line);
    else
        lines.push_back(std::move(line));
}

}  // namespace odoline
