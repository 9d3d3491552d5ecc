// What went over the line through a link, request by request, and the check of it against
// the command table; for the link tests on Linux and on Windows.
#pragma once

#include "link/LinkIR232.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <set>
#include <vector>

namespace odoline::test {

class TExchangeLog {
public:
    struct Exchange {
        Bytes request, received;  // received: the bytes of every read until the next request
    };

    explicit TExchangeLog(TLinkIR232& link)
    {
        link.SetFrameObserver([this](bool sent, const Bytes& bytes) {
            if (sent)
                exchanges_.push_back({bytes, {}});
            else if (!exchanges_.empty())
                exchanges_.back().received.insert(exchanges_.back().received.end(), bytes.begin(),
                                                  bytes.end());
        });
    }

    // Every request has its command's argument length and every reply its reply length (a
    // command the counter never answers got nothing back), and every command of the table
    // went over the line. passOverBlocks: record memory blocks (codes from 0x4000 on) were
    // sent too, and are no commands of the table.
    void ExpectEveryCommandAsInTheTable(bool passOverBlocks = false) const
    {
        std::set<std::uint16_t> seen;
        for (const auto& e : exchanges_) {
            ASSERT_GE(e.request.size(), RequestFrameOverhead);
            const auto code = static_cast<std::uint16_t>(e.request[1] << 8 | e.request[2]);
            if (passOverBlocks && code >= 0x4000)
                continue;
            const TCommand* command = FindCommand(code);
            ASSERT_NE(command, nullptr) << std::hex << code;
            seen.insert(code);
            EXPECT_EQ(e.request.size(), RequestFrameOverhead + command->ArgumentLength) << command->Name;
            if (command->ReplyLength == 0) {
                EXPECT_TRUE(e.received.empty()) << command->Name << ": the link does not wait for a reply";
                continue;
            }
            Bytes payload;
            ASSERT_TRUE(ExtractReplyPayload(e.received, payload)) << command->Name;
            EXPECT_EQ(payload.size(), command->ReplyLength) << command->Name;
        }
        EXPECT_EQ(seen.size(), Commands.size());
    }

private:
    std::vector<Exchange> exchanges_;
};

}  // namespace odoline::test
