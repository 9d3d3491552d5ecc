// A counter read again: the logbook entries this installation has read of it are taken from
// the history, and only those after them are asked of the counter.
//
// The history keeps every entry as the counter gave it, per serial number and zeroing stamp.
// A read takes them when the counter's serial number and zeroing stamp match, its last index
// is at least the last one kept, and the entries at the last two kept indexes read back equal
// (the last one may only have grown, on the same date). Anything else is a full read.
#pragma once

#include "MainFormCore.h"
#include "history/HistoryDatabase.h"

#include <optional>
#include <string>
#include <vector>

namespace odoline {

// Whether every read must read the whole logbook: VOLL_LESEN=1 or odoline-cli read --full.
bool FullReadAlways(const TProgramContext& context);

// The kept entries of the counter (serial: IdentityText of its serial number; zeroing: the
// zeroing time as ReadZeroingTime gives it), indexes 0 to the last kept, the last two as the
// counter gives them now (read through link). Nothing when the logbook must be read whole:
// none kept, a history that cannot be read, a last index below the last kept, an entry that
// differs. A port fault of the link is not caught.
std::optional<std::vector<TRawLogEntry>> KnownLogbookEntries(TProgramContext& context, TLinkIR232& link,
                                                             const std::string& serial,
                                                             const std::string& zeroing, int lastIndex);

// Keeps the entries of a complete read (indexes 0 to the counter's last), those from
// fromIndex on. A history that cannot take them is passed over: the next read then reads
// the whole logbook again.
void KeepLogbookEntries(TProgramContext& context, const std::string& serial, const std::string& zeroing,
                        const std::vector<TRawLogEntry>& entries, int fromIndex);

}  // namespace odoline
