/*
 * Splits incoming bytes into requests and answers them from a CounterState. RequestParser::Feed
 * keeps a buffer across calls, resynchronises on FrameStart and works out where each frame ends
 * from its code, falling back to a checksum scan for unknown codes. A frame is FrameStart, the
 * code high byte first, the arguments, a checksum over code and arguments, and FrameEnd.
 * CounterEngine::Handle lets a write through only on the request right after an accepted
 * handshake; reads are encoded least significant byte first, and writes get no reply bytes.
 */
#include "Protocol.h"

#include "protocol/Checksum.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"

#include <cstdio>
#include <cstring>

namespace odoline::sim {

namespace {

// The longest request: a block write of the most bytes.
constexpr std::size_t LongestFrame = RequestFrameOverhead + 1 + MaxBlockCount;

bool IsWrite(std::uint16_t code)
{
    if (IsBlockCode(code))
        return IsBlockWriteCode(code);
    // Codes missing from the command table count as reads.
    const TCommand* command = FindCommand(code);
    return command && command->Write;
}

// Negative, so neither can be confused with a real argument length.
constexpr long Unknown = -1;
constexpr long NeedMore = -2;

// The argument length of a request that starts the buffer (7B, code hi, code lo, ...).
long ArgLength(std::uint16_t code, const Bytes& buffer)
{
    if (IsBlockCode(code)) {
        if (!IsBlockWriteCode(code))
            return 1;                                         // block read: the count
        // A block write's length is known only once byte 3, its count, has arrived: a count of 5
        // means 6 argument bytes.
        return buffer.size() < 4 ? NeedMore : 1 + buffer[3];  // block write: count, data
    }
    const TCommand* command = FindCommand(code);
    return command ? static_cast<long>(command->ArgumentLength) : Unknown;
}

bool ChecksumMatches(const Bytes& b, std::size_t endPos)
{
    // Checksums bytes 1 to endPos - 2, the code and arguments, against the byte before FrameEnd;
    // for a request without arguments endPos is 4 and only the two code bytes are summed.
    return CalcChecksum(std::span(b).subspan(1, endPos - 2)) == b[endPos - 1];
}

Request MakeRequest(const Bytes& b, std::size_t endPos)
{
    Request r;
    r.code = static_cast<std::uint16_t>(b[1] << 8 | b[2]);
    r.args.assign(b.begin() + 3, b.begin() + static_cast<std::ptrdiff_t>(endPos - 1));
    // The full frame, start through end byte.
    r.frameBytes = endPos + 1;
    return r;
}

// Position of the end byte of an unknown request, if the buffer holds a whole one.
std::optional<std::size_t> FindUnknownEnd(const Bytes& b)
{
    // k starts at 4, the end position of a frame without arguments; the first position holding
    // FrameEnd with a matching checksum wins.
    for (std::size_t k = 4; k < b.size(); ++k)
        if (b[k] == FrameEnd && ChecksumMatches(b, k))
            return k;
    return std::nullopt;
}

void PutFloat(Bytes& out, double value)
{
    // Narrowed to a 32-bit float and sent least significant byte first, whatever the host byte
    // order.
    const float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

Bytes Date3(ShortDate d) { return {d.day, d.month, d.year}; }

}  // namespace

std::string CodeText(std::uint16_t code)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", code);
    return buf;
}

void RequestParser::Feed(std::span<const std::uint8_t> data, std::vector<Request>& out)
{
    buffer_.insert(buffer_.end(), data.begin(), data.end());
    for (;;) {
        std::size_t start = 0;
        while (start < buffer_.size() && buffer_[start] != FrameStart)
            ++start;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
        // Fewer than three bytes cannot show the code yet, so the rest waits for the next Feed.
        if (buffer_.size() < 3)
            return;
        const std::uint16_t code = static_cast<std::uint16_t>(buffer_[1] << 8 | buffer_[2]);
        const long len = ArgLength(code, buffer_);
        if (len == NeedMore)
            return;
        std::optional<std::size_t> end;
        if (len == Unknown) {
            end = FindUnknownEnd(buffer_);
            // Waiting stops at LongestFrame, so noise that starts with a start byte cannot hold
            // the buffer forever.
            if (!end && buffer_.size() < LongestFrame)
                return;
        } else {
            const std::size_t endPos = 3 + static_cast<std::size_t>(len) + 1;
            // The end byte sits at index endPos, so the buffer must be longer than endPos.
            if (buffer_.size() <= endPos)
                return;
            if (buffer_[endPos] == FrameEnd && ChecksumMatches(buffer_, endPos))
                end = endPos;
        }
        if (!end) {
            buffer_.erase(buffer_.begin());  // not a frame here: look for the next start byte
            continue;
        }
        out.push_back(MakeRequest(buffer_, *end));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(*end + 1));
    }
}

bool CounterEngine::IsAcceptedWrite(const Request& r) const
{
    // Block writes also need a count of at least 1 and a range that ends no later than MemoryStart
    // + MemorySize; other write codes pass whenever armed.
    if (!armed_ || !IsWrite(r.code))
        return false;
    if (!IsBlockWriteCode(r.code))
        return true;
    const std::size_t addr = BlockAddress(r.code);
    const std::size_t count = r.args.empty() ? 0 : r.args[0];
    return count >= 1 && addr >= MemoryStart && addr + count <= MemoryStart + MemorySize;
}

Answer CounterEngine::Handle(const Request& r, WriteMode mode, const std::optional<std::string>& refuseText)
{
    // Acceptance is decided before armed_ is cleared, since it depends on it. A refused handshake
    // leaves the engine disarmed, and Write is not called for a write that was not accepted.
    const bool accepted = IsAcceptedWrite(r);
    armed_ = false;  // a handshake opens the door for the one request that follows it
    if (r.code == cmd::Handshake.Code) {
        if (refuseText)
            return {Bytes(refuseText->begin(), refuseText->end())};
        armed_ = true;
        return {Bytes(HandshakeAccepted.begin(), HandshakeAccepted.end())};
    }
    if (IsWrite(r.code))
        return {std::nullopt, accepted && Write(r, mode)};
    return {Read(r)};
}

std::optional<Bytes> CounterEngine::Read(const Request& r) const
{
    const CounterState& s = state_;
    Bytes out;
    switch (r.code) {
    case cmd::Firmware.Code:
        return Bytes{s.firmwareMajor, s.firmwareMinor};
    case cmd::Kilometres.Code:
        PutFloat(out, s.kilometres);
        return out;
    case cmd::BatteryUsage.Code:
        PutFloat(out, s.batteryUsage);
        return out;
    case cmd::LastTripDate.Code:
        return Date3(s.lastTripDate);
    case cmd::BatteryDate.Code:
        return Date3(s.batteryDate);
    case cmd::RunningTime.Code:
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(s.runningTime >> (8 * i)));
        return out;
    case cmd::MaxSpeed.Code:
        return Bytes{s.maxSpeed};
    case cmd::MaxTemperature.Code:
        return Bytes{static_cast<std::uint8_t>(s.maxTemperature)};
    case cmd::WheelDiameter.Code:
        // Low byte first: 905 is sent as 0x89, 0x03.
        return Bytes{static_cast<std::uint8_t>(s.wheelDiameter & 0xFF),
                     static_cast<std::uint8_t>(s.wheelDiameter >> 8)};
    case cmd::SerialNumber.Code:
        return s.serialNumber;
    case cmd::WheelsetLine.Code:
        return s.wheelsetLine;
    case cmd::InspectionLine.Code:
        return s.inspectionLine;
    case cmd::ZeroingTime.Code:
        return Bytes(s.zeroingTime.begin(), s.zeroingTime.end());
    case cmd::LogLastIndex.Code: {
        // The logbook is never empty, so size() - 1 cannot wrap.
        const std::size_t last = s.logbook.size() - 1;
        return Bytes{static_cast<std::uint8_t>(last & 0xFF), static_cast<std::uint8_t>(last >> 8)};
    }
    case cmd::LogEntry.Code: {
        // A little-endian index past the last entry gets no reply.
        const std::size_t index = r.args[0] | r.args[1] << 8;
        if (index >= s.logbook.size())
            return std::nullopt;
        const LogEntry& e = s.logbook[index];
        PutFloat(out, e.km);
        // Day in bits 11 to 15, month in 7 to 10, year in 0 to 5, bit 6 zero: 07.03.24 packs to
        // 0x3998 and is sent as 0x98, 0x39.
        const unsigned packed =
            (e.date.day & 0x1FU) << 11 | (e.date.month & 0x0FU) << 7 | (e.date.year & 0x3FU);
        out.push_back(static_cast<std::uint8_t>(packed & 0xFF));
        out.push_back(static_cast<std::uint8_t>(packed >> 8));
        return out;
    }
    default:
        break;
    }
    if (IsBlockCode(r.code) && !IsBlockWriteCode(r.code)) {
        // For a block read the code itself is the start address.
        const std::size_t count = r.args[0];
        // Only the record memory exists; a block outside it stays unanswered.
        if (count < 1 || count > MaxBlockCount || r.code < MemoryStart ||
            r.code + count > MemoryStart + MemorySize)
            return std::nullopt;
        const auto begin = s.memory.begin() + (r.code - MemoryStart);
        return Bytes(begin, begin + static_cast<std::ptrdiff_t>(count));
    }
    return std::nullopt;
}

bool CounterEngine::Write(const Request& r, WriteMode mode)
{
    // Ignore stores nothing and reports false; a block write's first argument is its count, which
    // is dropped from the data.
    if (mode == WriteMode::Ignore)
        return false;
    Bytes data = IsBlockWriteCode(r.code) ? Bytes(r.args.begin() + 1, r.args.end()) : r.args;
    if (mode == WriteMode::Alter)
        data[0] ^= 0x01;  // one character off: visible in the read-back
    CounterState& s = state_;
    switch (r.code) {
    case cmd::WriteWheelDiameter.Code:
        // Low byte first, as Read sends it.
        s.wheelDiameter = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        break;
    case cmd::WriteWheelsetLine.Code:
        s.wheelsetLine = data;
        break;
    case cmd::WriteInspectionLine.Code:
        s.inspectionLine = data;
        break;
    case cmd::Zeroing.Code:
        Zero({data[0], data[1], data[2], data[3], data[4], data[5], data[6]},
             mode == WriteMode::KeepRunningTime);
        break;
    default:
        // Block writes land at their address; IsAcceptedWrite has already checked that the range
        // lies in the record memory.
        std::copy(data.begin(), data.end(), s.memory.begin() + (BlockAddress(r.code) - MemoryStart));
        break;
    }
    return true;
}

void CounterEngine::Zero(const std::array<std::uint8_t, 7>& stamp, bool keepRunningTime)
{
    // The logbook starts again with the zeroing day at 0.0 km, so it is never empty.
    state_.kilometres = 0;
    // Only the kilometres, running time, stamp and logbook change; maximum speed, temperature and
    // the record stay.
    if (!keepRunningTime)
        state_.runningTime = 0;
    state_.zeroingTime = stamp;
    state_.logbook = {LogEntry{0.0, ShortDate{stamp[0], stamp[1], stamp[2]}}};
}

}  // namespace odoline::sim
