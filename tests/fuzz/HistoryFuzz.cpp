// Fuzz target: loading a keyboard history file, whatever bytes it holds.
#include "keyboard/History.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> entries = ParseHistory(bytes);
    // What was loaded is written back unchanged and loads as the same entries.
    if (ParseHistory(SerializeHistory(entries)) != entries)
        std::abort();
    // Picking an entry moves one equal entry to the top; the list keeps its size.
    if (!entries.empty()) {
        const std::string text = entries.back();
        const std::size_t before = entries.size();
        UpdateHistory(entries, text);
        if (!text.empty() && (entries.front() != text || entries.size() != before))
            std::abort();
    }
    return 0;
}
