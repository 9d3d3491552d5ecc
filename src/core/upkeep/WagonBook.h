// Everything the history knows of one wagon, as the rules of maintenance planning, the
// wheelset passport and the plausibility hints take it: from the local history or from the
// fleet server's rows alike.
#pragma once

#include "history/HistoryDatabase.h"
#include "upkeep/KmDue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

struct TWagonBook {
    std::string Wagon;
    std::vector<THistoryOperation> Operations;  // oldest first
    std::vector<TKnownDay> Days;                // by day, each day once
};

// The day of a time "YYYY-MM-DD hh:mm:ss" (or of its date alone); nothing for another text.
std::optional<int> HistoryDayOf(std::string_view at);
// A read's time YYYYMMDDhhmmss (TKnownDay::Seen) as "YYYY-MM-DD hh:mm:ss"; empty for 0.
std::string HistoryTimeOfNumber(std::int64_t seen);
// How a hint names an operation: "Lesen 14.12.2026 09:30".
std::string OperationName(THistoryKind kind, std::string_view at);

}  // namespace odoline
