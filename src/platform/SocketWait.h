// Waiting for a network socket that another library opened (the fleet server's connection):
// one call, one backend file per OS, so that the code above needs no system headers.
#pragma once

#include <chrono>
#include <cstdint>

namespace odoline {

enum class TSocketWaitResult {
    Ready,     // readable (or writable, as asked), or closed by the peer: the caller finds out which
    TimedOut,  // nothing within the time
    Failed,    // the socket is not valid
};

// Waits up to timeout for the socket (a file descriptor, on Windows a SOCKET) to become
// readable, or writable when forWrite. A wait interrupted by a signal is resumed.
TSocketWaitResult WaitForSocket(std::intptr_t socket, bool forWrite, std::chrono::milliseconds timeout);

}  // namespace odoline
