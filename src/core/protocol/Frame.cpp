/*
 * Builds request and reply frames and checks received replies. A request's checksum covers the
 * code and argument, and a reply's covers only its payload. Since neither frame escapes its
 * delimiters, the extraction finds a reply by its outermost "{" and "}".
 */
#include "protocol/Frame.h"

#include "protocol/Checksum.h"

namespace odoline {

Bytes BuildRequestFrame(std::uint16_t code, std::span<const std::uint8_t> argument)
{
    Bytes frame;
    frame.reserve(argument.size() + RequestFrameOverhead);
    frame.push_back(FrameStart);
    frame.push_back(static_cast<std::uint8_t>(code >> 8));
    frame.push_back(static_cast<std::uint8_t>(code & 0xFF));
    frame.insert(frame.end(), argument.begin(), argument.end());
    // subspan(1) leaves out the "{", so only the two code bytes and the argument are summed.
    frame.push_back(CalcChecksum(std::span(frame).subspan(1)));
    frame.push_back(FrameEnd);
    return frame;
}

Bytes BuildReplyFrame(std::span<const std::uint8_t> payload)
{
    Bytes frame;
    frame.reserve(payload.size() + ReplyFrameOverhead);
    frame.push_back(FrameStart);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(CalcChecksum(payload));
    frame.push_back(FrameEnd);
    return frame;
}

bool ExtractReplyPayload(const Bytes& data, Bytes& payload)
{
    const std::size_t n = data.size();
    // Fewer than 4 bytes leave no room for a payload byte besides start, checksum and end.
    if (n < 4)
        return false;
    // Positions are 1-based: at(k) is the k-th byte.
    auto at = [&](std::size_t k) { return data[k - 1]; };
    std::size_t p = 0;
    for (std::size_t k = 1; k <= n; ++k) {
        if (at(k) == FrameStart) {
            p = k;
            break;
        }
    }
    // Searching for "}" from the back lets a "}" inside the payload pass. With no "}" at all, e
    // stops at 2. Example: "{ A B C }" gives p = 1, e = 5, checksum C and payload A B.
    std::size_t e = n;
    while (at(e) != FrameEnd && e > 2)
        --e;
    const std::uint8_t received = at(e - 1);
    Bytes result;
    // When nothing lies between the start and the checksum, the payload stays empty, and its
    // checksum is the start value 0xFF.
    if (p + 1 <= e - 2)
        result.assign(data.begin() + static_cast<std::ptrdiff_t>(p),
                      data.begin() + static_cast<std::ptrdiff_t>(e - 2));
    if (CalcChecksum(result) != received)
        return false;
    payload = std::move(result);
    return true;
}

bool IsWholeReply(const Bytes& data, std::size_t payloadLength)
{
    // A payload length of zero never counts as a whole reply.
    if (payloadLength == 0 || data.size() != payloadLength + ReplyFrameOverhead)
        return false;
    if (data.front() != FrameStart || data.back() != FrameEnd)
        return false;
    return CalcChecksum(std::span(data).subspan(1, payloadLength)) == data[data.size() - 2];
}

}  // namespace odoline
