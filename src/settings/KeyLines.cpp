/*
 * Finds, reads and sets key=value lines held as a vector of strings, and splits raw text into such
 * lines. FindKeyValue and SetKeyLine both go through FindKeyLine, so every lookup uses the same
 * first-match comparison that ignores ASCII case.
 */
#include "settings/KeyLines.h"

namespace odoline {

namespace {

bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII a to z are folded, so "Port" matches "PORT" but "ä" and "Ä" stay different.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::size_t> FindKeyLine(const std::vector<std::string>& lines, std::string_view key)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Keys are not trimmed, so the key of "Port =x" is "Port " and does not match "Port".
        const std::size_t eq = lines[i].find('=');
        if (eq != std::string::npos && SameKey(std::string_view(lines[i]).substr(0, eq), key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> FindKeyValue(const std::vector<std::string>& lines, std::string_view key)
{
    const auto i = FindKeyLine(lines, key);
    if (!i)
        return std::nullopt;
    // The find cannot miss here, because FindKeyLine only returns lines holding '='; "Port=a=b"
    // gives "a=b".
    return lines[*i].substr(lines[*i].find('=') + 1);
}

void SetKeyLine(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    std::string line = std::string(key) + "=" + std::string(value);
    // Only the first match is replaced; later lines with the same key stay as they are.
    if (const auto i = FindKeyLine(lines, key))
        lines[*i] = std::move(line);
    else
        lines.push_back(std::move(line));
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR followed by LF is one break: "a\r\nb" gives {"a","b"}, while "a\n\nb" gives
        // {"a","","b"}.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // After a trailing break, start equals text.size(), so no empty line is added.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace odoline
