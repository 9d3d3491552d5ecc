// Fuzz target: a file kept beside the history (an entry it could not take), whatever bytes it
// holds. What it accepts it gives back the same when written and read again.
#include "history/HistoryPending.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entry = ParsePendingEntry(bytes);
    if (!entry)
        return 0;
    const auto again = ParsePendingEntry(PendingEntryText(*entry));
    if (!again || *again != *entry)
        std::abort();
    return 0;
}
