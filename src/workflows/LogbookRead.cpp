#include "LogbookRead.h"

#include "HistoryRecorder.h"

#include <algorithm>
#include <cstdint>

namespace odoline {

bool FullReadAlways(const TProgramContext& context)
{
    return context.FullReadAlways || context.Preset.PresetText.VollLesen();
}

std::optional<std::vector<TRawLogEntry>> KnownLogbookEntries(TProgramContext& context, TLinkIR232& link,
                                                             const std::string& serial,
                                                             const std::string& zeroing, int lastIndex)
{
    if (serial.empty() || zeroing.empty())
        return std::nullopt;
    // Opening the history here costs nothing extra: the read records itself in it at the end.
    if (!OpenHistory(context))
        return std::nullopt;
    std::vector<TRawLogEntry> kept;
    if (!context.History.RawLogbook(serial, zeroing, kept) || kept.empty())
        return std::nullopt;
    const int last = kept.back().Index;
    // Only an unbroken run from index 0: anything else was not kept by a complete read.
    if (static_cast<int>(kept.size()) != last + 1 || kept.front().Index != 0 || last > lastIndex)
        return std::nullopt;
    for (int i = std::max(0, last - 1); i <= last; ++i) {
        float km = 0.0F;
        std::string date;
        if (!link.ReadLogEntry(static_cast<std::uint16_t>(i), km, date))
            return std::nullopt;
        TRawLogEntry& k = kept[static_cast<std::size_t>(i)];
        // The counter's last entry is the day it is on: it may have counted on since.
        const bool same = i == last ? date == k.Date && km >= k.Km : date == k.Date && km == k.Km;
        if (!same)
            return std::nullopt;
        k.Km = km;
    }
    return kept;
}

void KeepLogbookEntries(TProgramContext& context, const std::string& serial, const std::string& zeroing,
                        const std::vector<TRawLogEntry>& entries, int fromIndex)
{
    if (serial.empty() || zeroing.empty() || !OpenHistory(context))
        return;
    // Only a speed-up of the next read: nothing to report when it fails.
    (void)context.History.KeepRawLogbook(serial, zeroing, entries, fromIndex);
}

}  // namespace odoline
