// Windows backend of the socket wait: WSAPoll on the SOCKET.
#include "SocketWait.h"

#include <winsock2.h>

namespace odoline {

TSocketWaitResult WaitForSocket(std::intptr_t socket, bool forWrite, std::chrono::milliseconds timeout)
{
    // A negative value or INVALID_SOCKET fails at once, without calling WSAPoll.
    if (socket < 0 || static_cast<SOCKET>(socket) == INVALID_SOCKET)
        return TSocketWaitResult::Failed;
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(socket);
    p.events = forWrite ? POLLWRNORM : POLLRDNORM;
    // A zero or negative timeout becomes 0, so WSAPoll only checks and returns instead of waiting.
    const int n = ::WSAPoll(&p, 1, static_cast<INT>(timeout.count() > 0 ? timeout.count() : 0));
    // POLLNVAL means the handle is no open socket, so it counts as failure; n == 0 is a timeout,
    // and a negative n is an error.
    if (n > 0)
        return (p.revents & POLLNVAL) ? TSocketWaitResult::Failed : TSocketWaitResult::Ready;
    return n == 0 ? TSocketWaitResult::TimedOut : TSocketWaitResult::Failed;
}

}  // namespace odoline
