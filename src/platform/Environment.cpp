// The parts of the environment and file helpers that every backend shares.
#include "Environment.h"

namespace odoline {

std::string NotARegularFileText()
{
    return "Unter diesem Namen steht keine gewöhnliche Datei (sondern ein Gerät, eine Pipe oder ein "
           "Socket).";
}

std::string FileTooLargeText(std::size_t maxBytes)
{
    constexpr std::size_t MiB = 1024 * 1024;
    const std::string limit = maxBytes % MiB == 0 && maxBytes > 0 ? std::to_string(maxBytes / MiB) + " MiB"
                                                                  : std::to_string(maxBytes) + " Bytes";
    return "Die Datei ist größer als " + limit + " und wird nicht gelesen.";
}

}  // namespace odoline
