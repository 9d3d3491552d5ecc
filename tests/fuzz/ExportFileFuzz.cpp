// Fuzz target: an export file of any content read into the history, as maintenance file and
// as logbook file, and its name as a file name.
#include "history/HistoryRecord.h"
#include "record/NumberFormat.h"
#include "text/TextLines.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitLines(DecodeTextFile(bytes));

    THistoryEntry entry;
    if (!TakeMaintenanceLines(entry, lines) && entry.Record != lines)
        std::abort();
    std::string wagon;
    std::vector<TLogbookDay> days;
    if (!ParseLogbookLines(lines, wagon, days) && days.size() + 1 != lines.size())
        std::abort();
    ParseExportFileName(bytes.substr(0, 300));

    // Every number the program writes reads back to the value written (to its one decimal).
    for (const TLogbookDay& d : days) {
        if (!std::isfinite(d.Km) || std::fabs(d.Km) >= 1e6)
            continue;
        const double tenth = std::round(d.Km * 10) / 10;
        for (const TNumberSeparators& s : {TNumberSeparators{".", ","}, TNumberSeparators{",", "."},
                                           TNumberSeparators{"", "."}, TNumberSeparators{" ", ","}}) {
            const auto back = ParseExportNumber(FormatNumber(tenth, s));
            if (!back || std::fabs(*back - tenth) > 0.051)
                std::abort();
        }
    }
    return 0;
}
