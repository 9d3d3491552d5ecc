// Readings checked for plausibility: hints for the column "Hinweise", each naming the
// operations it comes from. A hint is no refusal: the history keeps what the counters said.
#pragma once

#include "upkeep/Wheelsets.h"

#include <map>
#include <string>
#include <vector>

namespace odoline {

// The most a wagon can run in a day when no top speed is recorded.
inline constexpr double DefaultMaxDayKm = 2500;

// The hints about one wagon from its own history: a wagon number whose check digit does not
// fit; a kilometre reading lower than the previous one without a zeroing between; logbook
// days after the day of the read that gave them; a day's kilometres above 24 h × the highest
// top speed recorded ("TempoMax"), or DefaultMaxDayKm without one.
std::vector<std::string> WagonHints(const TWagonBook& book);

// Where a counter was seen: a wagon and the first and last operation there.
struct TSerialSighting {
    std::string Serial;
    std::string Wagon;
    std::string FirstAt, LastAt;
    THistoryKind FirstKind = THistoryKind::Read, LastKind = THistoryKind::Read;
};

// The hints across wagons, by wagon: one wheelset number fitted to two wagons at overlapping
// times (the spans from first to last record share a day, other than one span ending on the
// day the other begins: a move on that day); one counter serial number seen on two wagons. fitments,
// sightings: of any wagons, those of the others are skipped.
std::map<std::string, std::vector<std::string>> FleetHints(const std::vector<TFitment>& fitments,
                                                           const std::vector<TSerialSighting>& sightings);

// The hints of a cell: joined with "; ".
std::string HintsText(const std::vector<std::string>& hints);

}  // namespace odoline
