/*
 * Removes filler characters from texts read from the counter's memory and finds the first combo
 * item that contains a text. It also holds the fixed list of workshop codes, which WorkshopCodes
 * returns by reference to one static array.
 */
#include "text/DeviceText.h"

#include "text/Codepage1252.h"

namespace odoline {

std::string CleanDeviceText(std::string_view text)
{
    // Work on 16-bit characters: the rule is about character codes, not UTF-8 bytes.
    const std::u16string wide = Utf8ToUtf16(text);
    std::u16string kept;
    kept.reserve(wide.size());
    for (char16_t c : wide) {
        // Only the low byte is tested, so a character above 255 whose low byte meets the rule is
        // dropped too: U+0100 has low byte 0 and is removed.
        const unsigned low = c % 256U;
        if (low < 32 || low == 167 || low == 255)
            continue;
        kept += c;
    }
    return Utf16ToUtf8(kept);
}

int FindItemContaining(std::string_view text, const std::vector<std::string>& items)
{
    // Without this check an empty text would match item 0, since every string contains the empty
    // string.
    if (text.empty())
        return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

const std::array<std::string_view, WorkshopCodeCount>& WorkshopCodes()
{
    static constexpr std::array<std::string_view, WorkshopCodeCount> codes = {
        "-",      "NB1012", "NB1027", "NB1043", "NB1058", "NB1061", "NM2104", "NM2117", "NM2136",
        "NM2152", "NM2189", "WK3011", "WK3024", "WK3039", "WK3047", "WK3075", "OS4102", "OS4118",
        "OS4123", "OS4150", "OS4166", "SD5007", "SD5031", "SD5042", "SD5069", "SD5093", "MT6110",
        "MT6125", "MT6148", "MT6172", "MT6184", "RH7016", "RH7033", "RH7054", "RH7081", "RH7097",
        "LS8120", "LS8137", "LS8141", "LS8159", "LS8176", "EV9003", "EV9028", "EV9046", "EV9062",
        "EV9085", "GW0114", "GW0132", "GW0157", "GW0171", "GW0198",
    };
    return codes;
}

}  // namespace odoline
