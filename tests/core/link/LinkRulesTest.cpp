// The link's rules that need no counter: payload decoding, the argument checks, and a
// closed port. The commands on the line are in LinkTest.cpp.
#include "link/LinkIR232.h"

#include <gtest/gtest.h>

using namespace odoline;

// `GetUIntLE` reads `n` bytes from a 1-based position, least significant byte first. A count of
// zero or less gives 0.
TEST(PayloadHelpers, GetUIntLE)
{
    const Bytes p{0x01, 0x02, 0x03, 0x04, 0xFF};
    EXPECT_EQ(GetUIntLE(p, 1, 1), 0x01U);
    EXPECT_EQ(GetUIntLE(p, 1, 2), 0x0201U);
    EXPECT_EQ(GetUIntLE(p, 2, 3), 0x040302U);
    EXPECT_EQ(GetUIntLE(p, 1, 4), 0x04030201U);
    EXPECT_EQ(GetUIntLE(p, 1, 0), 0U);
    EXPECT_EQ(GetUIntLE(p, 1, -1), 0U);
    // Only byte 5 (0xFF) exists. The missing byte 6 counts as 0, so 0xFF | 0x00 << 8 = 0xFF.
    EXPECT_EQ(GetUIntLE(p, 5, 2), 0xFFU);  // past the end counts as 0
}

TEST(PayloadHelpers, GetSingleLE)
{
    // The four bytes at the 1-based position are read as a little-endian IEEE single: 0x41480000
    // is 12.5. In the second call, position 2 skips the leading 0xAA.
    EXPECT_FLOAT_EQ(GetSingleLE(Bytes{0x00, 0x00, 0x48, 0x41}, 1), 12.5F);
    EXPECT_FLOAT_EQ(GetSingleLE(Bytes{0xAA, 0x00, 0x00, 0x80, 0x3F}, 2), 1.0F);
}

TEST(PayloadHelpers, PadRightAndTrimRightSpaces)
{
    EXPECT_EQ(PadRight("1", 2), "1 ");
    // `PadRight` pads to a number of characters and never shortens: "abcdef" stays at six
    // characters against a width of 3.
    EXPECT_EQ(PadRight("ä", 3), "ä  ");  // counts characters, not bytes
    EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
    EXPECT_EQ(TrimRightSpaces(Bytes{'a', 'b', ' ', ' '}), "ab");
    EXPECT_EQ(TrimRightSpaces(Bytes{'a', ' ', 'b', ' '}), "a b");
    // `TrimRightSpaces` removes trailing blanks only. An inner NUL survives, and the bytes are
    // turned from the code page into UTF-8, so 0xFF becomes "ÿ".
    EXPECT_EQ(TrimRightSpaces(Bytes{'a', 0x00, ' '}), std::string("a\0", 2));
    EXPECT_EQ(TrimRightSpaces(Bytes{0xFF, ' '}), "ÿ");
    EXPECT_EQ(TrimRightSpaces(Bytes{' ', ' '}), "");
}

TEST(PayloadHelpers, Decoders)
{
    EXPECT_EQ(DecodeShortDate({12, 8, 23}), "12.08.23");
    EXPECT_EQ(DecodeShortDate({1, 1, 0}), "01.01.00");
    // 0x6417 equals 12 << 11 | 8 << 7 | 23, which gives the same "12.08.23" as the three separate
    // bytes above.
    EXPECT_EQ(DecodePackedDate(0x6417), "12.08.23");
    // The seven bytes are 8, 12, 25, 1, 14, 30 and 15. The text shows day, month, year, hour and
    // minute, and leaves out the 1 and the seconds.
    EXPECT_EQ(DecodeZeroingTime({0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F}), "08.12.25-14:30");
    EXPECT_EQ(DecodeWheelDiameter({0x89, 0x03}), "905");
    // Two little-endian bytes read as unsigned: 0x0389 is 905, and 0xFFFF is 65535, not −1.
    EXPECT_EQ(DecodeWheelDiameter({0xFF, 0xFF}), "65535");
    const Bytes logEntry{0x00, 0x00, 0x48, 0x41, 0x17, 0x64};
    EXPECT_FLOAT_EQ(GetSingleLE(logEntry, 1), 12.5F);
    EXPECT_EQ(GetUIntLE(logEntry, 5, 2), 0x6417U);
}

TEST(ClosedPort, EveryCommandFailsAtOnceWithoutSending)
{
    TComPort port;  // never opened
    int calls = 0;
    // The first hook counts message processing and the second counts waits. A count of zero at the
    // end shows that a port that is not open fails before the link prepares any request.
    TLinkIR232 link(port, {[&] { ++calls; }, [&](std::chrono::milliseconds) { ++calls; }, {}});
    int a = 0, b = 0;
    float f = 0;
    std::string s;
    std::uint32_t u = 0;
    Bytes data;
    EXPECT_FALSE(link.ReadFirmwareVersion(a, b));
    EXPECT_FALSE(link.ReadKilometres(f));
    EXPECT_FALSE(link.ReadLogEntry(0, f, s));
    EXPECT_FALSE(link.ReadRunningTime(u));
    EXPECT_FALSE(link.Handshake());
    EXPECT_FALSE(link.WriteWheelDiameter("905"));
    EXPECT_FALSE(link.WriteWheelsetLine("   2"));
    // The zeroing argument has 17 characters: date, a ninth character (a digit here), then the
    // time.
    EXPECT_FALSE(link.ZeroCounter("08.12.25114:30:15"));
    EXPECT_FALSE(link.ReadField("Halter", s));
    EXPECT_FALSE(link.WriteField("RadsatznummerLLZ", "1"));
    EXPECT_FALSE(link.ReceiveFrame(data));
    EXPECT_EQ(calls, 0) << "nothing may be sent or waited for";
}

TEST(RecordMemory, RangeErrorsBeforeAnythingIsSent)
{
    TComPort port;
    TLinkIR232 link(port);
    Bytes data(2, 0x20);
    struct Case {
        std::uint16_t addr;
        int count;
        const char* read;
        const char* write;
    };
    // The messages are compared byte for byte. The address texts of the read and the write differ
    // in their spaces, so each side keeps its own.
    const Case cases[] = {
        {0x4000, 0, "N is out of range ( 1..64 )", "N is out of range ( 1..64 )"},
        {0x4000, 65, "N is out of range ( 1..64 )", "N is out of range ( 1..64 )"},
        {255, 2, "Address out of range ( 256..65535 )", "Address out of range (256..65535)"},
        {65535, 2, "Address out of range ( 256..65535 )", "Address out of range (256..65535)"},
        {0x4001, 2, "Address should be a multiple of 2", "Address should be a multiple of 2"},
    };
    for (const auto& c : cases) {
        // The write gets a buffer of exactly `count` bytes. A negative count is clamped to 0 so
        // the vector size stays valid.
        Bytes sized(static_cast<std::size_t>(std::max(c.count, 0)), 0x20);
        try {
            link.ReadBlock(c.addr, data, c.count);
            ADD_FAILURE() << "ReadBlock accepted " << c.addr << "/" << c.count;
        } catch (const ERangeError& e) {
            EXPECT_STREQ(e.what(), c.read);
        }
        try {
            link.WriteBlock(c.addr, sized, c.count);
            ADD_FAILURE() << "WriteBlock accepted " << c.addr << "/" << c.count;
        } catch (const ERangeError& e) {
            EXPECT_STREQ(e.what(), c.write);
        }
    }
}

TEST(Commands, ArgumentErrors)
{
    TComPort port;
    TLinkIR232 link(port);
    EXPECT_THROW(link.WriteWheelDiameter("65536"), ERangeError);
    EXPECT_THROW(link.WriteWheelDiameter("-1"), ERangeError);
    // Bad zeroing text makes the call return false instead of throwing, unlike the out-of-range
    // diameter above.
    EXPECT_FALSE(link.ZeroCounter("08.12.25 14:30:15"));  // ninth character blank
    EXPECT_FALSE(link.ZeroCounter("08.12.25114:30:1"));   // too short
}
