// The frames on the line. A request: "{", the command code (high byte first), the argument,
// the checksum of code and argument, "}". A reply: "{", the payload, the checksum of the
// payload, "}". Neither has a length field or escaping: the delimiters may occur inside.
#pragma once

#include "ComPort.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace odoline {

inline constexpr std::uint8_t FrameStart = 0x7B;  // "{"
inline constexpr std::uint8_t FrameEnd = 0x7D;    // "}"
// Bytes of a request besides its argument: start, two code bytes, checksum, end.
inline constexpr std::size_t RequestFrameOverhead = 5;
// Bytes of a reply besides its payload: start, checksum, end.
inline constexpr std::size_t ReplyFrameOverhead = 3;

Bytes BuildRequestFrame(std::uint16_t code, std::span<const std::uint8_t> argument);
Bytes BuildReplyFrame(std::span<const std::uint8_t> payload);

// Cuts the payload out of received bytes: from after the first "{" to before the checksum
// byte that precedes the last "}" at position 2 or later. True when the checksum matches.
bool ExtractReplyPayload(const Bytes& received, Bytes& payload);

// True when the received bytes are exactly one reply frame with payloadLength payload bytes
// and a matching checksum: "{" first, "}" last, nothing before or after. Such bytes give the
// same payload through ExtractReplyPayload, so a read may end on them.
bool IsWholeReply(const Bytes& received, std::size_t payloadLength);

}  // namespace odoline
