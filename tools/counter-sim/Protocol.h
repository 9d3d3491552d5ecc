// The counter's side of the protocol: cutting request frames out of the byte stream, and
// answering them from the counter's state.
#pragma once

#include "CounterState.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace odoline::sim {

struct Request {
    std::uint16_t code = 0;
    Bytes args;
    std::size_t frameBytes = 0;  // length of the whole request frame on the line
};

// "00C0": four upper-case hexadecimal digits.
std::string CodeText(std::uint16_t code);

// Requests carry no length field and no escaping, and their arguments may hold the frame
// delimiters. The argument length of every known code decides where a frame ends; for an
// unknown code the first end byte with a matching checksum does.
class RequestParser {
public:
    // Appends the bytes and moves every complete, valid frame into out. Bytes before a
    // frame start and frames with a wrong checksum are dropped.
    void Feed(std::span<const std::uint8_t> data, std::vector<Request>& out);
    // Drops an incomplete frame (the line went quiet in the middle of it).
    void Reset() { buffer_.clear(); }
    bool Pending() const { return !buffer_.empty(); }

private:
    Bytes buffer_;
};

// How a write request is carried out; faults choose the other ways. KeepRunningTime
// matters to a zeroing only: it stores like Store but leaves the running time.
enum class WriteMode { Store, Ignore, Alter, KeepRunningTime };

// What a request did to the counter.
struct Answer {
    std::optional<Bytes> reply;  // payload; none when the counter stays silent
    bool changed = false;        // the state must be saved
};

class CounterEngine {
public:
    explicit CounterEngine(CounterState& state) : state_(state) {}

    // Whether the request is a write (or zeroing) that the counter would carry out now,
    // i.e. one that follows a handshake.
    bool IsAcceptedWrite(const Request& request) const;

    // Answers one request. A handshake arms the next request only; refusal answers the
    // handshake with refuseText and arms nothing. The counter never answers a write.
    Answer Handle(const Request& request, WriteMode mode = WriteMode::Store,
                  const std::optional<std::string>& refuseText = std::nullopt);

private:
    std::optional<Bytes> Read(const Request& request) const;
    bool Write(const Request& request, WriteMode mode);
    void Zero(const std::array<std::uint8_t, 7>& stamp, bool keepRunningTime);

    CounterState& state_;
    bool armed_ = false;
};

}  // namespace odoline::sim
