// The frame checksum: reflected CRC-8, polynomial 0x83 (reflected 0xC1), start 0xFF,
// no final XOR.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace odoline {

constexpr std::array<std::uint8_t, 256> MakeChecksumTable()
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1U) ? (c >> 1) ^ 0xC1U : c >> 1;
        table[i] = static_cast<std::uint8_t>(c);
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 256> ChecksumTable = MakeChecksumTable();

constexpr std::uint8_t CalcChecksum(std::span<const std::uint8_t> payload)
{
    std::uint8_t crc = 0xFF;
    for (std::uint8_t b : payload)
        crc = ChecksumTable[crc ^ b];
    return crc;
}

}  // namespace odoline
