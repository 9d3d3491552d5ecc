// One counter from the first exchange to the last: who the counter on the line is (its serial
// number and the wagon number in its record), asked for at the start of a read, a write or a
// zeroing and again before anything is changed on it and before a result is reported, so that
// an adapter moved on to the next wagon in the middle ends the operation instead of mixing two
// counters.
#pragma once

#include "link/LinkIR232.h"

#include <optional>
#include <string>
#include <string_view>

namespace odoline {

struct TCounterIdentity {
    std::string Serial;                // as IdentityText makes it
    std::optional<std::string> Wagon;  // as IdentityText makes it; none: not known
};

// A serial or wagon number as the counter gives it, made comparable: without what erased
// memory leaves (CleanDeviceText) and without trailing blanks (a field is padded with them).
std::string IdentityText(std::string_view text);

enum class TIdentityAnswer {
    Same,        // the expected counter
    Other,       // another serial number, or the expected one with another wagon number
    Unanswered,  // the counter did not give its serial or wagon number
};

struct TIdentityCheck {
    TIdentityAnswer Answer = TIdentityAnswer::Unanswered;
    // What the counter gave: the serial number, and the wagon number when it was asked (it is
    // not asked when the serial number already differs).
    TCounterIdentity Seen;
};

// Asks the counter on the line for its serial number and, when that is the expected one, for
// its wagon number: two short exchanges (one when the serial number differs). A wagon number
// not expected (none) is taken as the counter gives it. A port fault passes on.
TIdentityCheck CheckCounterIdentity(TLinkIR232& link, const TCounterIdentity& expected);

// Both numbers of whatever counter is on the line; nothing when either is not given.
std::optional<TCounterIdentity> ReadCounterIdentity(TLinkIR232& link);

// "Seriennummer LZ190417, Wagennummer 338047952183" (without the wagon number when it is not
// known or empty), for messages.
std::string IdentityDescription(const TCounterIdentity& identity);

}  // namespace odoline
