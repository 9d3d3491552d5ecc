// Fuzz target: loading a keyboard history file, whatever bytes it holds, and saving it again.
#include "keyboard/History.h"
#include "text/Codepage1252.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> entries = ParseHistory(bytes);

    // A save and a load keep every entry that the code page can hold. What it cannot hold
    // (a file in UTF-8 or UTF-16) became "?" in the first round, so a second round changes
    // nothing at all, an entry that begins like a byte-order mark included.
    const std::vector<std::string> once = ParseHistory(SerializeHistory(entries));
    if (ParseHistory(SerializeHistory(once)) != once)
        std::abort();
    const bool codePageText = std::all_of(entries.begin(), entries.end(), [](const std::string& e) {
        return Cp1252ToUtf8(Utf8ToCp1252(e)) == e;
    });
    if (codePageText && once != entries)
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
