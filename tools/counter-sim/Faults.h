// Faults the simulator can be told to make, so that tests see a counter misbehave.
//
// One fault per line or --fault option: kind[:key=value]...
//   kinds  no-reply, bad-checksum, wrong-length, stall, noise   (on requests that get a reply)
//          refuse-handshake                                     (on "000C")
//          write-not-stored, write-altered                      (on writes after a handshake)
//          keep-running-time                                    (on zeroings after a handshake)
//          hangup                                               (on any request)
//   keys   code=XXXX   only requests with this code (hexadecimal)
//          addr=XXXX   only block requests of the block at this even address (read and write)
//          times=N     only the next N matching requests (default: every one)
//          ms=N        stall: the longest pause inside the frame (default 1000); the
//                      program's next request ends it
//          reply=TEXT  refuse-handshake: the answer instead of "Ok" (default "no")
#pragma once

#include "Protocol.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace odoline::sim {

enum class FaultKind {
    NoReply,
    BadChecksum,
    WrongLength,
    Stall,
    Noise,
    RefuseHandshake,
    WriteNotStored,
    WriteAltered,
    KeepRunningTime,  // a zeroing that leaves the running time as it was
    Hangup,
};

struct Fault {
    FaultKind kind = FaultKind::NoReply;
    std::optional<std::uint16_t> code;
    std::optional<std::uint16_t> addr;
    std::optional<long> times;  // left; none means unlimited
    int stallMs = 1000;
    std::string reply = "no";
    std::string spec;  // the text it came from

    bool Matches(const Request& request) const;
};

// A SPEC that cannot be understood; the message names it.
class FaultSpecError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

Fault ParseFault(const std::string& spec);
// One SPEC per line; blank lines and lines starting with "#" are skipped.
std::vector<Fault> ParseFaultLines(const std::string& text);

class FaultList {
public:
    void Replace(std::vector<Fault> faults) { faults_ = std::move(faults); }
    void Add(Fault fault) { faults_.push_back(std::move(fault)); }
    // The first fault of one of the kinds that matches the request and has times left;
    // one of its times is used up.
    std::optional<Fault> Take(const Request& request, std::initializer_list<FaultKind> kinds);

private:
    std::vector<Fault> faults_;
};

}  // namespace odoline::sim
