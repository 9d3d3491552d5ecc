// The parts of the environment and file helpers that every backend shares.
#include "Environment.h"

namespace odoline {

std::filesystem::path Utf8Path(const std::string& utf8)
{
    // The bytes are copied into a u8string so that the path is read as UTF-8, not in the narrow
    // code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8PathText(const std::filesystem::path& path)
{
    // Copies the path's UTF-8 bytes into a plain std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string NotARegularFileText()
{
    return "Unter diesem Namen steht keine gewöhnliche Datei (sondern ein Gerät, eine Pipe oder ein "
           "Socket).";
}

std::string FileTooLargeText(std::size_t maxBytes)
{
    constexpr std::size_t MiB = 1024 * 1024;
    // Whole mebibytes are shown as MiB and anything else in bytes: 1048576 gives "1 MiB", 1500000
    // gives "1500000 Bytes", and 0 gives "0 Bytes".
    const std::string limit = maxBytes % MiB == 0 && maxBytes > 0 ? std::to_string(maxBytes / MiB) + " MiB"
                                                                  : std::to_string(maxBytes) + " Bytes";
    return "Die Datei ist größer als " + limit + " und wird nicht gelesen.";
}

}  // namespace odoline
