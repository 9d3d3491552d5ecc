// The device link to the counter: frames, commands, record memory and its field table.
//
// Every command is one blocking call with a Boolean result; outputs are valid only after
// true. A counter that fails (no reply, bad checksum, wrong length, refused handshake,
// read-back that differs) gives false after the command's attempts. Only the port's own
// faults (EComPortError) and the argument checks (ERangeError, EConvertError) throw.
#pragma once

#include "ComPort.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "protocol/RecordFields.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace odoline {

// Address, count or value out of its range; raised before anything is sent.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command code text that is not four hexadecimal digits.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- Payload helpers (positions are 1-based) ---

// The count bytes (1..4) from pos on, least significant first. A count below 1 gives 0;
// bytes past the end count as 0.
std::uint32_t GetUIntLE(const Bytes& payload, int pos, int count);
// Four bytes from pos on, least significant first, as an IEEE 754 single.
float GetSingleLE(const Bytes& payload, int pos);
// Blanks appended until the text has len characters; a longer text is returned uncut.
std::string PadRight(std::string_view text, std::size_t len);
// Code page 1252 bytes to text, then trailing blanks (0x20 only) removed.
std::string TrimRightSpaces(const Bytes& data);

// --- Reply parsing, free of any I/O (what ReceiveFrame and the commands do with the bytes) ---
// ExtractReplyPayload (protocol/Frame.h) cuts the payload out of the received bytes.
// Decoders of reply payloads; each needs a payload of its command's exact length.
std::string DecodeShortDate(const Bytes& payload);      // 3 bytes: "DD.MM.YY"
std::string DecodePackedDate(std::uint16_t packed);     // logbook date: "DD.MM.YY"
std::string DecodeZeroingTime(const Bytes& payload);    // 7 bytes: "DD.MM.YY-hh:mm"
std::string DecodeWheelDiameter(const Bytes& payload);  // 2 bytes: decimal text

// The record field table (TZusatzdaten, Zusatzdaten, FindZusatzdaten): protocol/RecordFields.h.

// What the link needs from its surroundings.
struct TLinkHooks {
    // Called before every request frame so that windows repaint and timers tick.
    std::function<void()> processMessages;
    // The fixed waits after write and zeroing requests. Defaults to a real sleep.
    std::function<void(std::chrono::milliseconds)> sleep;
    // Sees every request frame written (sent = true) and every read's bytes (sent = false).
    std::function<void(bool sent, const Bytes& bytes)> frameObserver;
};

class TLinkIR232 {
public:
    static constexpr std::chrono::milliseconds WriteSettleTime{150};
    static constexpr int Attempts = 3;
    static constexpr int LogEntryAttempts = 9;

    // trace: every frame written and every read's bytes in hex on stderr (TPlatformConfig::Trace).
    explicit TLinkIR232(TComPort& port, TLinkHooks hooks = {}, bool trace = false);

    TComPort& Port() noexcept { return port_; }
    void SetHooks(TLinkHooks hooks);
    void SetFrameObserver(std::function<void(bool sent, const Bytes& bytes)> observer)
    {
        hooks_.frameObserver = std::move(observer);
    }

    // --- Frame layer ---
    // Senders do nothing when the port is closed. Code: four hexadecimal digits.
    void SendWordFrame(std::string_view code, std::uint16_t value);
    void SendTextFrame(std::string_view code, std::string_view text);  // text in UTF-8
    void SendDataFrame(std::string_view code, const Bytes& data);
    // One read of up to 128 bytes; empty when the port is closed or the read failed.
    // replyLength > 0: the read ends as soon as exactly one frame with that many payload bytes
    // and a matching checksum is in, instead of at the gap after it.
    Bytes ReadInput(std::size_t replyLength = 0);
    // True when a reply with a correct checksum arrived; payload then holds its data.
    bool ReceiveFrame(Bytes& payload);
    // The same for a reply expected with replyLength payload bytes: the read may end as soon
    // as that frame is in. True only for a payload of that length.
    bool ReceiveFrame(Bytes& payload, std::size_t replyLength);

    // --- Read commands ---
    bool ReadFirmwareVersion(int& major, int& minor);
    bool ReadKilometres(float& km);
    bool ReadBatteryUsage(float& usage);
    bool ReadLastTripDate(std::string& date);
    bool ReadBatteryDate(std::string& date);
    bool ReadRunningTime(std::uint32_t& count);
    bool ReadMaxSpeed(int& speed);
    bool ReadMaxTemperature(int& temperature);
    bool ReadWheelDiameter(std::string& text);
    bool ReadSerialNumber(std::string& text);
    bool ReadWheelsetLine(std::string& text);
    bool ReadInspectionLine(std::string& text);
    bool ReadZeroingTime(std::string& text);
    bool ReadLogLastIndex(int& lastIndex);
    bool ReadLogEntry(std::uint16_t index, float& km, std::string& date);

    // --- Write and control commands ---
    bool Handshake();
    bool WriteWheelDiameter(std::string_view text);
    bool WriteWheelsetLine(std::string_view text);
    bool WriteInspectionLine(std::string_view text);
    // text: "DD.MM.YY" + weekday digit + "hh:mm:ss" (17 characters).
    bool ZeroCounter(std::string_view text);

    // --- Record memory ---
    bool ReadBlock(std::uint16_t address, Bytes& data, int count);
    bool WriteBlock(std::uint16_t address, const Bytes& data, int count);
    bool ReadBlockText(std::uint16_t address, std::string& text, int count);
    bool WriteBlockText(std::uint16_t address, std::string_view text, int count);
    bool ReadField(std::string_view name, std::string& text);
    bool WriteField(std::string_view name, std::string_view text);

    // How many write requests (record fields, lines, diameter, zeroing) went out on the line
    // since the link was made, confirmed or not: a workflow compares the count before and
    // after a write to tell a value that may have reached the counter from one never sent.
    std::uint64_t WriteRequestsSent() const noexcept { return writeRequestsSent_; }

private:
    // Clears the port and lets pending messages run; false when the port is closed.
    bool BeginRequest();
    void WriteRequest(const Bytes& frame);
    void Send(std::uint16_t code, const Bytes& argument);
    void Send(std::string_view code, const Bytes& argument);  // code: four hexadecimal digits
    // One read command: up to attempts exchanges until a reply of exactly its reply length.
    bool Query(const TCommand& command, Bytes& payload, int attempts = Attempts);
    // Query, then value = decode(payload); value keeps what it held when no reply came.
    template <class T, class Decode>
    bool QueryAs(const TCommand& command, T& value, Decode decode);
    bool QueryText(const TCommand& command, std::string& text);
    // Handshake, write request, 150 ms, read-back; up to three times.
    bool VerifiedWrite(const std::function<void()>& sendWrite, const std::function<bool()>& confirmed);
    // A text line written, confirmed by the read of readBack.
    bool WriteTextLine(const TCommand& write, const TCommand& readBack, std::string_view text);
    void Sleep(std::chrono::milliseconds ms);
    void Observe(bool sent, const Bytes& bytes) const;

    TComPort& port_;
    TLinkHooks hooks_;
    bool trace_ = false;
    bool sendingWrite_ = false;  // VerifiedWrite is sending its write request
    std::uint64_t writeRequestsSent_ = 0;
};

}  // namespace odoline
