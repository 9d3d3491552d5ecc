// The field table of the counter's record memory: every field's name, length in bytes
// (code page 1252 text, padded with blanks) and address. The fields lie back to back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace odoline {

struct TZusatzdaten {
    const char* Name;
    std::uint16_t Len;
    std::uint16_t Addr;
};

inline constexpr std::array<TZusatzdaten, 22> Zusatzdaten = {{
    {"Halter", 30, 0x4000},
    {"IL-Datum", 8, 0x401E},
    {"IL-Werkstatt", 6, 0x4026},
    {"IS1-Datum", 8, 0x402C},
    {"IS1-Werkstatt", 6, 0x4034},
    {"IS2-Datum", 8, 0x403A},
    {"IS2-Werkstatt", 6, 0x4042},
    {"Radsatznummer1", 16, 0x4048},
    {"Radsatznummer2", 16, 0x4058},
    {"Radsatznummer3", 16, 0x4068},
    {"Radsatznummer4", 16, 0x4078},
    {"Radsatznummer5", 16, 0x4088},
    {"Radsatznummer6", 16, 0x4098},
    {"DifferenzRadsatz1/km", 8, 0x40A8},
    {"DifferenzRadsatz2/km", 8, 0x40B0},
    {"DifferenzRadsatz3/km", 8, 0x40B8},
    {"DifferenzRadsatz4/km", 8, 0x40C0},
    {"DifferenzRadsatz5/km", 8, 0x40C8},
    {"DifferenzRadsatz6/km", 8, 0x40D0},
    {"RadsatznummerLLZ", 2, 0x40D8},
    {"Wagennummer", 16, 0x40DA},
    {"Bearbeiter", 8, 0x40EA},
}};

// The record memory: from the first field to the end of the last one (0x4000..0x40F1).
inline constexpr std::uint16_t RecordMemoryStart = Zusatzdaten.front().Addr;
inline constexpr std::size_t RecordMemorySize =
    Zusatzdaten.back().Addr + Zusatzdaten.back().Len - RecordMemoryStart;

// The first table entry whose name equals name exactly, or nullptr.
const TZusatzdaten* FindZusatzdaten(std::string_view name);

// The entry, and the length, of a field named in the source; a wrong name does not compile.
consteval const TZusatzdaten* ZusatzdatenEntry(std::string_view name)
{
    for (const auto& entry : Zusatzdaten)
        if (name == entry.Name)
            return &entry;
    throw "no such record field";
}
consteval std::uint16_t ZusatzdatenLen(std::string_view name) { return ZusatzdatenEntry(name)->Len; }

}  // namespace odoline
