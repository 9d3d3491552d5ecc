// The command table. That the link's requests and the counter's replies have these lengths
// is checked on the line in tests/core/link (LinkOnSimulator.EveryCommandMatchesTheTable).
#include "protocol/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace odoline;

TEST(CommandTable, CodesAndNamesAreUniqueAndFound)
{
    std::set<std::uint16_t> codes;
    std::set<std::string> names;
    // Each entry is checked on its own: found again by its code, outside the block range, and with
    // a reply length that matches its write flag.
    for (const TCommand& c : Commands) {
        codes.insert(c.Code);
        names.insert(c.Name);
        // FindCommand must return the address of this very table entry, so a second entry with the
        // same code would fail here.
        EXPECT_EQ(FindCommand(c.Code), &c) << c.Name;
        EXPECT_FALSE(IsBlockCode(c.Code)) << c.Name << ": a block address";
        // A write is never answered; everything else is.
        EXPECT_EQ(c.Write, c.ReplyLength == 0) << c.Name;
    }
    // The sets drop duplicates, so equal sizes mean no two entries share a code or a name.
    EXPECT_EQ(codes.size(), Commands.size());
    EXPECT_EQ(names.size(), Commands.size());
    // Codes absent from the table give nullptr, not a nearby entry.
    EXPECT_EQ(FindCommand(0x0002), nullptr);
    EXPECT_EQ(FindCommand(0x4000), nullptr);
}

TEST(CommandTable, KnownLengths)
{
    struct Case {
        const TCommand& command;
        std::uint16_t code;
        int argument, reply;
    };
    // Argument and reply lengths in bytes as the table must hold them; a write has a reply length
    // of 0.
    const Case cases[] = {
        {cmd::Firmware, 0x00C0, 0, 2},           {cmd::Kilometres, 0x0005, 0, 4},
        {cmd::WheelsetLine, 0x0004, 0, 21},      {cmd::InspectionLine, 0x0007, 0, 14},
        {cmd::SerialNumber, 0x000E, 0, 8},       {cmd::ZeroingTime, 0x0019, 0, 7},
        {cmd::LogEntry, 0x00E0, 2, 6},           {cmd::Handshake, 0x000C, 0, 2},
        {cmd::WriteWheelsetLine, 0x0014, 21, 0}, {cmd::WriteInspectionLine, 0x0017, 14, 0},
        {cmd::WriteWheelDiameter, 0x0011, 2, 0}, {cmd::Zeroing, 0x0015, 7, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command.Code, c.code) << c.command.Name;
        EXPECT_EQ(c.command.ArgumentLength, c.argument) << c.command.Name;
        EXPECT_EQ(c.command.ReplyLength, c.reply) << c.command.Name;
    }
    // A line written is read back by the matching read.
    EXPECT_EQ(cmd::WriteWheelsetLine.ArgumentLength, cmd::WheelsetLine.ReplyLength);
    EXPECT_EQ(cmd::WriteInspectionLine.ArgumentLength, cmd::InspectionLine.ReplyLength);
    EXPECT_EQ(cmd::WriteWheelDiameter.ArgumentLength, cmd::WheelDiameter.ReplyLength);
}

TEST(CommandTable, BlockCodes)
{
    // A block read uses the block address itself and a block write uses the address plus one, so
    // 0x40D8 reads and 0x40D9 writes.
    EXPECT_EQ(BlockReadCode(0x40D8), 0x40D8);
    EXPECT_EQ(BlockWriteCode(0x40D8), 0x40D9);
    // The write code of the last block is 0xFFFF, the top of the 16-bit code range.
    EXPECT_EQ(BlockWriteCode(LastBlockAddress), 0xFFFF);
    // BlockAddress maps both the read and the write code back to the same address.
    EXPECT_EQ(BlockAddress(0x40D9), 0x40D8);
    EXPECT_EQ(BlockAddress(0x40D8), 0x40D8);
    // Block codes start at 0x0100; 0x00FF still counts as a command code.
    EXPECT_TRUE(IsBlockCode(0x0100));
    EXPECT_FALSE(IsBlockCode(0x00FF));
    EXPECT_TRUE(IsBlockWriteCode(0x0101));
    EXPECT_FALSE(IsBlockWriteCode(0x0100));
    // 0x0011 is odd but lies below the block range, so the low bit alone does not make a block
    // write.
    EXPECT_FALSE(IsBlockWriteCode(0x0011)) << "a command, not a block";
}
