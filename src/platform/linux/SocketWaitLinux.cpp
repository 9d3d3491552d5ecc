// POSIX backend of the socket wait: poll() on a monotonic deadline.
#include "SocketWait.h"

#include <cerrno>

#include <poll.h>

namespace odoline {

TSocketWaitResult WaitForSocket(std::intptr_t socket, bool forWrite, std::chrono::milliseconds timeout)
{
    // A negative handle fails without calling poll.
    if (socket < 0)
        return TSocketWaitResult::Failed;
    using Clock = std::chrono::steady_clock;
    // The deadline uses the steady clock, so changes to the wall clock do not shorten or stretch
    // the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{};
        p.fd = static_cast<int>(socket);
        p.events = forWrite ? POLLOUT : POLLIN;
        // The time left is recomputed on each pass, so retries after EINTR never extend the wait.
        // Once the deadline has passed, poll gets 0 and checks once without blocking.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n > 0)
            return (p.revents & POLLNVAL) ? TSocketWaitResult::Failed : TSocketWaitResult::Ready;
        if (n == 0)
            return TSocketWaitResult::TimedOut;
        // Only an interrupted poll is retried.
        if (errno != EINTR)
            return TSocketWaitResult::Failed;
    }
}

}  // namespace odoline
