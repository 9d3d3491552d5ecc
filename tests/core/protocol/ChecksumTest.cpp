/*
 * Pins the checksum's lookup table at sixteen leading entries and two others, and pins
 * CalcChecksum on fixed inputs; these are literal values, so a changed table or algorithm fails
 * here.
 */
#include "protocol/Checksum.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace odoline;

namespace {

std::uint8_t Crc(std::string_view s)
{
    // Reads the characters as unsigned bytes in place, so a string_view with an explicit length
    // can carry zero bytes.
    return CalcChecksum(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

}  // namespace

TEST(Checksum, TableMatchesKnownEntries)
{
    const std::uint8_t head[16] = {0x00, 0x40, 0x80, 0xC0, 0x83, 0xC3, 0x03, 0x43,
                                   0x85, 0xC5, 0x05, 0x45, 0x06, 0x46, 0x86, 0xC6};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ChecksumTable[i], head[i]) << "entry " << i;
    EXPECT_EQ(ChecksumTable[128], 0xC1);
    EXPECT_EQ(ChecksumTable[255], 0xBE);
}

TEST(Checksum, CheckValues)
{
    EXPECT_EQ(Crc(""), 0xFF);
    EXPECT_EQ(Crc("abc"), 0xDB);
    EXPECT_EQ(Crc("123456789"), 0xF2);
    // 0x3F is the checksum byte the firmware request frame carries after the code bytes 0x00 0xC0.
    EXPECT_EQ(Crc(std::string_view("\x00\xC0", 2)), 0x3F);
    EXPECT_EQ(Crc(std::string_view("\x00\x0C", 2)), 0x59);
    EXPECT_EQ(Crc("Ok"), 0x59);
}
