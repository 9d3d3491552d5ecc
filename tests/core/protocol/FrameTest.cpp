// The frames on the line. The builders are checked against literal bytes, never against
// themselves, so a fault in the shared builder cannot hide behind a test that uses it.
#include "protocol/Frame.h"
#include "protocol/Checksum.h"

#include <gtest/gtest.h>

using namespace odoline;

TEST(RequestFrame, KnownBytes)
{
    struct Case {
        const char* name;
        std::uint16_t code;
        Bytes argument;
        Bytes frame;
    };
    const Case cases[] = {
        {"firmware", 0x00C0, {}, {0x7B, 0x00, 0xC0, 0x3F, 0x7D}},
        {"handshake", 0x000C, {}, {0x7B, 0x00, 0x0C, 0x59, 0x7D}},
        {"log entry 5", 0x00E0, {0x05, 0x00}, {0x7B, 0x00, 0xE0, 0x05, 0x00, 0x4A, 0x7D}},
        {"wheel diameter 905", 0x0011, {0x89, 0x03}, {0x7B, 0x00, 0x11, 0x89, 0x03, 0xA7, 0x7D}},
        {"block read 40D8, 2 bytes", 0x40D8, {0x02}, {0x7B, 0x40, 0xD8, 0x02, 0xD1, 0x7D}},
        {"block write 40D8, checksum 0x20",
         0x40D9,
         {0x02, 0x31, 0x20},
         {0x7B, 0x40, 0xD9, 0x02, 0x31, 0x20, 0x20, 0x7D}},
        {"delimiters in the argument",
         0x4001,
         {0x02, 0x7B, 0x7D},
         {0x7B, 0x40, 0x01, 0x02, 0x7B, 0x7D, 0x51, 0x7D}},
        {"zeroing",
         0x0015,
         {0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F},
         {0x7B, 0x00, 0x15, 0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F, 0x08, 0x7D}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildRequestFrame(c.code, c.argument), c.frame) << c.name;
        EXPECT_EQ(c.frame.size(), c.argument.size() + RequestFrameOverhead) << c.name;
    }
}

TEST(ReplyFrame, KnownBytes)
{
    struct Case {
        const char* name;
        Bytes payload;
        Bytes frame;
    };
    const Case cases[] = {
        {"handshake accepted", {'O', 'k'}, {0x7B, 0x4F, 0x6B, 0x59, 0x7D}},
        {"firmware 2.1", {0x02, 0x01}, {0x7B, 0x02, 0x01, 0xDE, 0x7D}},
        {"empty", {}, {0x7B, 0xFF, 0x7D}},
        {"delimiters in the payload", {0x7B, 0x7D, 0x01}, {0x7B, 0x7B, 0x7D, 0x01, 0x2F, 0x7D}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildReplyFrame(c.payload), c.frame) << c.name;
        EXPECT_EQ(c.frame.size(), c.payload.size() + ReplyFrameOverhead) << c.name;
    }
}

namespace {

// Finds a one-byte payload whose checksum is the given byte.
Bytes PayloadWithChecksum(std::uint8_t crc)
{
    for (int b = 0; b < 256; ++b) {
        Bytes p{static_cast<std::uint8_t>(b)};
        if (CalcChecksum(p) == crc)
            return p;
    }
    return {};
}

}  // namespace

TEST(ReplyFrame, Extraction)
{
    const Bytes ok{0x7B, 0x4F, 0x6B, 0x59, 0x7D};
    Bytes payload;
    ASSERT_TRUE(ExtractReplyPayload(ok, payload));
    EXPECT_EQ(payload, (Bytes{'O', 'k'}));

    struct Case {
        const char* name;
        Bytes data;
        bool accepted;
        Bytes payload;
    };
    Bytes noisy{0x11, 0x22, 0x33};
    noisy.insert(noisy.end(), ok.begin(), ok.end());
    noisy.insert(noisy.end(), {0x44, 0x55});
    const Bytes crc7D = PayloadWithChecksum(0x7D);
    const Bytes crc7B = PayloadWithChecksum(0x7B);
    const Bytes inner{0x7B, 0x7D, 0x01};  // delimiters inside the payload
    const Case cases[] = {
        {"changed payload byte", {0x7B, 0x4F, 0x6C, 0x59, 0x7D}, false, {}},
        {"noise before and after", noisy, true, {'O', 'k'}},
        {"checksum byte 0x7D", BuildReplyFrame(crc7D), true, crc7D},
        {"checksum byte 0x7B", BuildReplyFrame(crc7B), true, crc7B},
        {"delimiters inside payload", BuildReplyFrame(inner), true, inner},
        {"three bytes", {0x7B, 0xFF, 0x7D}, false, {}},
        {"no opening brace", {0x4F, 0x6B, 0x59, 0x7D}, true, {'O', 'k'}},
        {"no closing brace, first byte 0xFF", {0xFF, 0x01, 0x02, 0x03}, true, {}},
        {"no closing brace, first byte other", {0xFE, 0x01, 0x02, 0x03}, false, {}},
        {"empty", {}, false, {}},
    };
    for (const auto& c : cases) {
        Bytes got{0xEE};
        EXPECT_EQ(ExtractReplyPayload(c.data, got), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(got, c.payload) << c.name;
        }
    }
}

TEST(ReplyFrame, EveryBuiltReplyOfOneOrMoreBytesComesBackWhole)
{
    // All one-byte payloads, and longer ones that start or end with a delimiter.
    std::vector<Bytes> payloads;
    for (int b = 0; b < 256; ++b)
        payloads.push_back({static_cast<std::uint8_t>(b)});
    payloads.push_back({FrameStart, 0x00, FrameEnd});
    payloads.push_back({FrameEnd, FrameEnd, FrameEnd, FrameEnd});
    payloads.push_back(Bytes(64, FrameStart));
    for (const Bytes& p : payloads) {
        Bytes got;
        ASSERT_TRUE(ExtractReplyPayload(BuildReplyFrame(p), got)) << int(p[0]) << "/" << p.size();
        EXPECT_EQ(got, p);
    }
}

// A read may end on bytes that IsWholeReply takes: those bytes must give the same payload
// through ExtractReplyPayload, and no prefix of what a counter sends may be taken for a reply
// of the expected length unless it is that reply.
TEST(ReplyFrame, WholeReplyIsExactlyOneFrameOfTheExpectedLength)
{
    const Bytes ok = {0x7B, 0x4F, 0x6B, 0x59, 0x7D};
    Bytes badSum = ok;
    badSum[3] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes data;
        std::size_t length;
        bool whole;
    };
    const Case cases[] = {
        {"the reply", ok, 2, true},
        {"another length expected", ok, 3, false},
        {"cut before its end byte", Bytes(ok.begin(), ok.end() - 1), 2, false},
        {"noise before", {0x00, 0x7B, 0x4F, 0x6B, 0x59, 0x7D}, 2, false},
        {"noise after", {0x7B, 0x4F, 0x6B, 0x59, 0x7D, 0x0D}, 2, false},
        {"wrong checksum", badSum, 2, false},
        {"no start byte", {0x00, 0x4F, 0x6B, 0x59, 0x7D}, 2, false},
        {"checksum byte is the end byte", BuildReplyFrame(Bytes{0x01, 0x02, 0x03, 0x04}), 4, true},
        {"delimiters inside", BuildReplyFrame(Bytes{FrameEnd, FrameStart, FrameEnd}), 3, true},
        {"empty payload", {0x7B, 0xFF, 0x7D}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWholeReply(c.data, c.length), c.whole) << c.name;
        Bytes payload;
        if (c.whole) {
            ASSERT_TRUE(ExtractReplyPayload(c.data, payload)) << c.name;
            EXPECT_EQ(payload.size(), c.length) << c.name;
        }
    }
    // Every prefix of a reply framed by noise (the simulator's noise, and noise that holds the
    // delimiters): only the frame itself, never a shorter or longer prefix, ends a read.
    const Bytes frame = BuildReplyFrame(Bytes{0x10, FrameEnd, 0x30, 0x40, 0x50, 0x60});
    for (const Bytes& before : {Bytes{}, Bytes{0x00, 0x55, 0xAA, 0x20, 0xFF}, Bytes{FrameEnd, 0x01}}) {
        Bytes line = before;
        line.insert(line.end(), frame.begin(), frame.end());
        line.insert(line.end(), {0x0D, FrameEnd, 0x00});
        for (std::size_t n = 0; n <= line.size(); ++n) {
            const Bytes prefix(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(IsWholeReply(prefix, 6), before.empty() && n == frame.size())
                << before.size() << "/" << n;
        }
    }
}
