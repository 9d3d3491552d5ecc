/*
 * Implements the counter link. Every command goes through Send, which clears the port, lets
 * pending messages run and writes a frame from BuildRequestFrame; the reply is one ReadInput whose
 * payload ExtractReplyPayload cuts out. Reads retry through Query or their own loops and decode
 * the payload with small free functions. Writes go through VerifiedWrite: handshake, write
 * request, WriteSettleTime wait, then a caller-given confirmation such as a read-back.
 * sendingWrite_ is true only while VerifiedWrite runs its send callback, so WriteRequest counts
 * write frames but not the handshakes and reads around them. Record-memory access checks address
 * and count before sending and maps field names through FindZusatzdaten.
 */
#include "link/LinkIR232.h"

#include "text/Codepage1252.h"
#include "text/TextNumbers.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace odoline {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Low byte first.
Bytes WordBytes(std::uint16_t value)
{
    // Example: 0x1234 gives {0x34, 0x12}.
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// The text padded with blanks to the command's argument length, in code page 1252. A longer
// text goes out uncut.
Bytes TextArgument(const TCommand& command, std::string_view text)
{
    // Padding happens on the UTF-8 text, so it counts characters; "AB" with argument length 4 goes
    // out as "AB" and two blanks.
    return Utf8ToCp1252Bytes(PadRight(text, command.ArgumentLength));
}

// A command code text: its first four characters as hexadecimal digits.
std::uint16_t ParseCode(std::string_view code)
{
    // Only the first four characters are parsed; "12AB9" gives 0x12AB, and anything after the
    // fourth character is ignored.
    if (code.size() < 4)
        throw EConvertError("'" + std::string(code) + "' is not a valid command code");
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int d = HexDigit(code[i]);
        if (d < 0)
            throw EConvertError("'" + std::string(code) + "' is not a valid command code");
        // Example "0A1F": 0, then 10, then 10*16+1 = 161, then 161*16+15 = 2591, which is 0x0A1F.
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

// --- Payload helpers ---

std::uint32_t GetUIntLE(const Bytes& payload, int pos, int count)
{
    if (count < 1)
        return 0;
    if (count > 4)
        count = 4;
    std::uint32_t value = 0;
    // The loop runs from the highest byte down, so each shift moves the earlier bytes up. Example:
    // payload {0x34, 0x12}, pos 1, count 2: i = 1 gives 0x12, i = 0 gives 0x1234.
    for (int i = count - 1; i >= 0; --i) {
        const std::size_t at = static_cast<std::size_t>(pos - 1 + i);
        value = (value << 8) | (at < payload.size() ? payload[at] : 0U);
    }
    return value;
}

float GetSingleLE(const Bytes& payload, int pos)
{
    const std::uint32_t bits = GetUIntLE(payload, pos, 4);
    float value;
    // memcpy copies the bit pattern into the float; no numeric conversion takes place.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string PadRight(std::string_view text, std::size_t len)
{
    std::string out(text);
    // Utf8Length counts characters, not bytes, so a character of several bytes counts once.
    for (std::size_t n = Utf8Length(text); n < len; ++n)
        out += ' ';
    return out;
}

std::string TrimRightSpaces(const Bytes& data)
{
    std::size_t end = data.size();
    // Only 0x20 is stripped; NUL bytes or tabs at the end stay in the text.
    while (end > 0 && data[end - 1] == 0x20)
        --end;
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), end));
}

std::string DecodeShortDate(const Bytes& p)
{
    char buf[16];
    // p.at throws std::out_of_range on a payload shorter than 3 bytes; %2.2d prints each byte with
    // at least two digits, so 7 becomes "07".
    std::snprintf(buf, sizeof buf, "%2.2d.%2.2d.%2.2d", p.at(0), p.at(1), p.at(2));
    return buf;
}

std::string DecodePackedDate(std::uint16_t packed)
{
    char buf[16];
    // Bits 11..15, 7..10 and 0..5 form the three numbers; bit 6 is ignored. Example: 0x2B8A gives
    // 5, 7 and 10, printed "05.07.10".
    std::snprintf(buf, sizeof buf, "%2.2u.%2.2u.%2.2u", packed >> 11U, (packed >> 7U) & 0x0FU,
                  packed & 0x3FU);
    return buf;
}

std::string DecodeZeroingTime(const Bytes& p)
{
    char buf[32];
    // In the field order ZeroCounter sends, byte 3 and byte 6 are left out of the text.
    std::snprintf(buf, sizeof buf, "%2.2u.%2.2u.%2.2u-%2.2u:%2.2u", p.at(0), p.at(1), p.at(2), p.at(4),
                  p.at(5));
    return buf;
}

// Low byte first: {0x10, 0x02} gives 2*256 + 16 = 528.
std::string DecodeWheelDiameter(const Bytes& p) { return std::to_string(p.at(1) * 256 + p.at(0)); }

// --- Link ---

TLinkIR232::TLinkIR232(TComPort& port, TLinkHooks hooks, bool trace) : port_(port), trace_(trace)
{
    SetHooks(std::move(hooks));
}

void TLinkIR232::SetHooks(TLinkHooks hooks) { hooks_ = std::move(hooks); }

void TLinkIR232::Sleep(std::chrono::milliseconds ms)
{
    // Without a sleep hook the calling thread blocks for the whole wait.
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(ms);
}

void TLinkIR232::Observe(bool sent, const Bytes& bytes) const
{
    // The observer sees the bytes whether or not trace is on.
    if (hooks_.frameObserver)
        hooks_.frameObserver(sent, bytes);
    if (!trace_)
        return;
    std::string line(1, sent ? '>' : '<');
    char hex[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool TLinkIR232::BeginRequest()
{
    if (!port_.Connected())
        return false;
    // Clearing the port before each request drops leftover bytes, so a late answer to an earlier
    // request is not read as this one's reply.
    port_.ClearBuffer(true, true);
    if (hooks_.processMessages)
        hooks_.processMessages();
    return true;
}

void TLinkIR232::WriteRequest(const Bytes& frame)
{
    // A handler run by processMessages may have closed the port.
    if (port_.Connected()) {
        Observe(true, frame);
        // Counted before it goes: a port that fails in the middle may have passed part of it.
        writeRequestsSent_ += sendingWrite_ ? 1 : 0;
        port_.WriteStr(frame);
    }
}

void TLinkIR232::Send(std::uint16_t code, const Bytes& argument)
{
    if (BeginRequest())
        WriteRequest(BuildRequestFrame(code, argument));
}

void TLinkIR232::Send(std::string_view code, const Bytes& argument)
{
    if (BeginRequest())
        WriteRequest(BuildRequestFrame(ParseCode(code), argument));
}

void TLinkIR232::SendWordFrame(std::string_view code, std::uint16_t value) { Send(code, WordBytes(value)); }

void TLinkIR232::SendTextFrame(std::string_view code, std::string_view text)
{
    Send(code, Utf8ToCp1252Bytes(text));
}

void TLinkIR232::SendDataFrame(std::string_view code, const Bytes& data) { Send(code, data); }

Bytes TLinkIR232::ReadInput(std::size_t replyLength)
{
    if (!port_.Connected())
        return {};
    try {
        TReadEnd end;
        if (replyLength > 0) {
            // The expected frame length lets the port stop reading as soon as the whole reply is
            // in, instead of waiting for the gap after it.
            end.frameLength = replyLength + ReplyFrameOverhead;
            end.complete = [replyLength](const Bytes& bytes) { return IsWholeReply(bytes, replyLength); };
        }
        Bytes data = port_.ReadStr(TComPortSettings::InputBufferSize, end);
        Observe(false, data);
        return data;
    } catch (const std::exception&) {
        return {};
    }
}

bool TLinkIR232::ReceiveFrame(Bytes& payload) { return ExtractReplyPayload(ReadInput(), payload); }

bool TLinkIR232::ReceiveFrame(Bytes& payload, std::size_t replyLength)
{
    Bytes p;
    // A reply with a good checksum but the wrong length also fails; payload is only replaced on
    // success.
    if (!ExtractReplyPayload(ReadInput(replyLength), p) || p.size() != replyLength)
        return false;
    payload = std::move(p);
    return true;
}

// --- Commands ---

bool TLinkIR232::Query(const TCommand& command, Bytes& payload, int attempts)
{
    // Each attempt sends the request afresh; a wrong or missing reply just moves on to the next
    // one.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Send(command.Code, {});
        Bytes reply;
        if (ReceiveFrame(reply, command.ReplyLength)) {
            payload = std::move(reply);
            return true;
        }
    }
    return false;
}

template <class T, class Decode>
bool TLinkIR232::QueryAs(const TCommand& command, T& value, Decode decode)
{
    Bytes p;
    if (!Query(command, p))
        return false;
    // decode only ever sees a payload of exactly the command's reply length, so decoders can use
    // fixed positions.
    value = decode(p);
    return true;
}

bool TLinkIR232::QueryText(const TCommand& command, std::string& text)
{
    return QueryAs(command, text, TrimRightSpaces);
}

bool TLinkIR232::ReadFirmwareVersion(int& major, int& minor)
{
    Bytes p;
    if (!Query(cmd::Firmware, p))
        return false;
    major = p[0];
    minor = p[1];
    return true;
}

bool TLinkIR232::ReadKilometres(float& km)
{
    return QueryAs(cmd::Kilometres, km, [](const Bytes& p) { return GetSingleLE(p, 1); });
}

bool TLinkIR232::ReadBatteryUsage(float& usage)
{
    return QueryAs(cmd::BatteryUsage, usage, [](const Bytes& p) { return GetSingleLE(p, 1); });
}

bool TLinkIR232::ReadLastTripDate(std::string& date)
{
    return QueryAs(cmd::LastTripDate, date, DecodeShortDate);
}

bool TLinkIR232::ReadBatteryDate(std::string& date)
{
    return QueryAs(cmd::BatteryDate, date, DecodeShortDate);
}

bool TLinkIR232::ReadRunningTime(std::uint32_t& count)
{
    return QueryAs(cmd::RunningTime, count, [](const Bytes& p) { return GetUIntLE(p, 1, 4); });
}

bool TLinkIR232::ReadMaxSpeed(int& speed)
{
    return QueryAs(cmd::MaxSpeed, speed, [](const Bytes& p) { return int{p[0]}; });
}

bool TLinkIR232::ReadMaxTemperature(int& temperature)
{
    // The byte is signed: 0xF6 is -10 degrees.
    return QueryAs(cmd::MaxTemperature, temperature,
                   [](const Bytes& p) { return int{static_cast<std::int8_t>(p[0])}; });
}

bool TLinkIR232::ReadWheelDiameter(std::string& text)
{
    return QueryAs(cmd::WheelDiameter, text, DecodeWheelDiameter);
}

bool TLinkIR232::ReadSerialNumber(std::string& text) { return QueryText(cmd::SerialNumber, text); }
bool TLinkIR232::ReadWheelsetLine(std::string& text) { return QueryText(cmd::WheelsetLine, text); }
bool TLinkIR232::ReadInspectionLine(std::string& text) { return QueryText(cmd::InspectionLine, text); }

bool TLinkIR232::ReadZeroingTime(std::string& text)
{
    return QueryAs(cmd::ZeroingTime, text, DecodeZeroingTime);
}

bool TLinkIR232::ReadLogLastIndex(int& lastIndex)
{
    return QueryAs(cmd::LogLastIndex, lastIndex,
                   [](const Bytes& p) { return static_cast<int>(GetUIntLE(p, 1, 2)); });
}

bool TLinkIR232::ReadLogEntry(std::uint16_t index, float& km, std::string& date)
{
    // Log entries get nine attempts instead of three. Bytes 1..4 hold the kilometres and bytes
    // 5..6 the packed date.
    for (int attempt = 0; attempt < LogEntryAttempts; ++attempt) {
        Send(cmd::LogEntry.Code, WordBytes(index));
        Bytes p;
        if (ReceiveFrame(p, cmd::LogEntry.ReplyLength)) {
            km = GetSingleLE(p, 1);
            date = DecodePackedDate(static_cast<std::uint16_t>(GetUIntLE(p, 5, 2)));
            return true;
        }
    }
    return false;
}

bool TLinkIR232::Handshake()
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        Send(cmd::Handshake.Code, {});
        Bytes p;
        // The handshake counts only when the payload equals HandshakeAccepted byte for byte.
        if (ReceiveFrame(p, cmd::Handshake.ReplyLength) &&
            p == Bytes(HandshakeAccepted.begin(), HandshakeAccepted.end()))
            return true;
    }
    return false;
}

bool TLinkIR232::VerifiedWrite(const std::function<void()>& sendWrite, const std::function<bool()>& confirmed)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // A refused handshake uses up an attempt without sending the write.
        if (!Handshake())
            continue;
        sendingWrite_ = true;
        try {
            sendWrite();
        } catch (...) {
            sendingWrite_ = false;
            throw;
        }
        sendingWrite_ = false;
        // The read-back follows only after the settle wait; confirmed runs with sendingWrite_
        // false, so its requests are not counted.
        Sleep(WriteSettleTime);
        if (confirmed())
            return true;
    }
    return false;
}

bool TLinkIR232::WriteWheelDiameter(std::string_view text)
{
    // The range is checked before anything is sent; a text that is no number becomes 0.
    const long value = StrToIntDef(text, 0);
    if (value < 0 || value > 65535)
        throw ERangeError("Wheel diameter out of range ( 0..65535 )");
    return VerifiedWrite(
        [&] { Send(cmd::WriteWheelDiameter.Code, WordBytes(static_cast<std::uint16_t>(value))); },
        [&] {
            std::string back;
            // The decimal text read back is compared with the text exactly as passed.
            return ReadWheelDiameter(back) && back == text;
        });
}

bool TLinkIR232::WriteTextLine(const TCommand& write, const TCommand& readBack, std::string_view text)
{
    return VerifiedWrite([&] { Send(write.Code, TextArgument(write, text)); },
                         [&] {
                             std::string back;
                             // QueryText strips trailing blanks, so the padded line read back
                             // compares equal to the unpadded text.
                             return QueryText(readBack, back) && back == text;
                         });
}

bool TLinkIR232::WriteWheelsetLine(std::string_view text)
{
    return WriteTextLine(cmd::WriteWheelsetLine, cmd::WheelsetLine, text);
}

bool TLinkIR232::WriteInspectionLine(std::string_view text)
{
    return WriteTextLine(cmd::WriteInspectionLine, cmd::InspectionLine, text);
}

bool TLinkIR232::ZeroCounter(std::string_view text)
{
    // Fields of "DD.MM.YYwhh:mm:ss": 1-based start and length of each.
    static constexpr std::pair<int, int> kFields[cmd::Zeroing.ArgumentLength] = {
        {1, 2}, {4, 2}, {7, 2}, {9, 1}, {10, 2}, {13, 2}, {16, 2}};
    const std::u16string chars = Utf8ToUtf16(text);
    // Characters are counted as UTF-16 units; fewer than 17 returns false without sending.
    if (chars.size() < 17)
        return false;
    Bytes stamp;
    // Example: "01.02.03412:34:56" gives the stamp {1, 2, 3, 4, 12, 34, 56}, one byte per field.
    for (const auto& [start, len] : kFields) {
        std::string field;
        for (int i = 0; i < len; ++i) {
            const char16_t c = chars[static_cast<std::size_t>(start - 1 + i)];
            // A non-ASCII character becomes '?', which TryStrToInt then rejects.
            field += c < 0x80 ? static_cast<char>(c) : '?';
        }
        const auto value = TryStrToInt(field);
        if (!value)
            return false;
        stamp.push_back(static_cast<std::uint8_t>(*value));
    }
    return VerifiedWrite([&] { Send(cmd::Zeroing.Code, stamp); },
                         [&] {
                             float km = -1;
                             // km starts at -1 so a failed read never looks like zero; only an
                             // exact 0.0 confirms the zeroing.
                             return ReadKilometres(km) && km == 0.0F;
                         });
}

// --- Record memory ---

namespace {

void CheckBlockArguments(std::uint16_t address, int count, const char* addressMessage)
{
    // All three checks throw before anything is sent. Example: address 257 inside the range still
    // fails the even-address check.
    if (count < 1 || count > MaxBlockCount)
        throw ERangeError("N is out of range ( 1..64 )");
    if (address < FirstBlockAddress || address > LastBlockAddress)
        throw ERangeError(addressMessage);
    if (address % 2 != 0)
        throw ERangeError("Address should be a multiple of 2");
}

}  // namespace

bool TLinkIR232::ReadBlock(std::uint16_t address, Bytes& data, int count)
{
    CheckBlockArguments(address, count, "Address out of range ( 256..65535 )");
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // The address travels inside the code from BlockReadCode; the argument is only the count
        // byte.
        Send(BlockReadCode(address), Bytes{static_cast<std::uint8_t>(count)});
        Bytes p;
        if (ReceiveFrame(p, static_cast<std::size_t>(count))) {
            data = std::move(p);
            return true;
        }
    }
    return false;
}

bool TLinkIR232::WriteBlock(std::uint16_t address, const Bytes& data, int count)
{
    CheckBlockArguments(address, count, "Address out of range (256..65535)");
    if (data.size() != static_cast<std::size_t>(count))
        throw ERangeError("Data length differs from N");
    Bytes request;
    request.reserve(data.size() + 1);
    // The write request is the count byte followed by exactly count data bytes.
    request.push_back(static_cast<std::uint8_t>(count));
    request.insert(request.end(), data.begin(), data.end());
    return VerifiedWrite([&] { Send(BlockWriteCode(address), request); },
                         [&] {
                             Bytes back;
                             return ReadBlock(address, back, count) && back == data;
                         });
}

bool TLinkIR232::ReadBlockText(std::uint16_t address, std::string& text, int count)
{
    Bytes data;
    if (!ReadBlock(address, data, count))
        return false;
    text = TrimRightSpaces(data);
    return true;
}

bool TLinkIR232::WriteBlockText(std::uint16_t address, std::string_view text, int count)
{
    // Padding runs before conversion, and the size check after it, so a text that ends up longer
    // than count bytes is refused.
    const Bytes data = Utf8ToCp1252Bytes(PadRight(text, static_cast<std::size_t>(count)));
    // A text longer than its field would overwrite the next field: never sent.
    if (data.size() > static_cast<std::size_t>(count))
        return false;
    return WriteBlock(address, data, count);
}

bool TLinkIR232::ReadField(std::string_view name, std::string& text)
{
    const TZusatzdaten* entry = FindZusatzdaten(name);
    // Unknown names, entries below RecordMemoryStart and zero-length entries give false without
    // any request.
    if (!entry || entry->Addr < RecordMemoryStart || entry->Len == 0)
        return false;
    return ReadBlockText(entry->Addr, text, entry->Len);
}

bool TLinkIR232::WriteField(std::string_view name, std::string_view text)
{
    const TZusatzdaten* entry = FindZusatzdaten(name);
    // The same checks as ReadField, so a field that cannot be read is never written.
    if (!entry || entry->Addr < RecordMemoryStart || entry->Len == 0)
        return false;
    return WriteBlockText(entry->Addr, text, entry->Len);
}

}  // namespace odoline
