// POSIX backend of the system error texts: errno values.
#include "Result.h"

#include <cerrno>
#include <cstring>

namespace odoline {

std::string SystemErrorText(int err)
{
    // strerror_r, not strerror: safe on any thread. The GNU variant may return a static
    // text instead of filling buf.
    char buf[256] = {};
    const char* text = strerror_r(err, buf, sizeof buf);
    return text ? std::string(text) : std::string(buf);
}

}  // namespace odoline
