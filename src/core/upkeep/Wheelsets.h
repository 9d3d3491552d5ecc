// The passport of a wheelset: the wagons it was fitted to, where and when, and how far it ran
// there, derived from the maintenance records the history holds (wheelset numbers 1 to 6,
// their revision offsets "DifferenzRadsatz n/km", the wheelset that carries the counter).
#pragma once

#include "upkeep/WagonBook.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

inline constexpr int WheelsetPositions = 6;

// A wheelset as one record names it.
struct TWheelsetInRecord {
    int Position = 0;                // 1..6
    std::string Number;              // as in the record, without the blanks around it
    std::optional<double> OffsetKm;  // "DifferenzRadsatz n/km"; none when empty or no number
    bool CarriesCounter = false;     // "RadsatznummerLLZ" names its position
};
// The positions of a record that hold a wheelset number.
std::vector<TWheelsetInRecord> WheelsetsOfRecord(const std::vector<std::string>& record);

// What wheelset numbers are compared by: capitals, without blanks ("rs 19 04127-1" and
// "RS1904127-1" are one wheelset).
std::string WheelsetKey(std::string_view number);

// A wheelset fitted at a position of a wagon: from the first record that shows it there to the
// last one before another number takes the position.
struct TFitment {
    std::string Number;  // as the last record of the span writes it
    std::string Key;     // WheelsetKey(Number)
    std::string Wagon;
    int Position = 0;
    int FirstDay = 0, LastDay = 0;  // the days of its first and last record
    std::string FirstAt, LastAt;    // the times of those operations
    THistoryKind FirstKind = THistoryKind::Read, LastKind = THistoryKind::Read;
    TKmSince Km;                     // the logbook days after FirstDay up to LastDay
    std::optional<double> OffsetKm;  // of the last record
    bool CarriesCounter = false;     // in the last record
    bool operator==(const TFitment&) const = default;
};
// The fitments of one wagon, by position, then by first day. A write that broke off is no
// record of the wagon (it holds only the values it confirmed).
std::vector<TFitment> FitmentsOf(const TWagonBook& book);

// Another wheelset took a position: between the last day the removed one was seen there and
// the first day the fitted one was.
struct TWheelsetChange {
    std::string Wagon;
    int Position = 0;
    std::string Removed, Fitted;  // wheelset numbers
    int From = 0, To = 0;
    bool operator==(const TWheelsetChange&) const = default;
};
// The changes among fitments (of any wagons): each two that follow one another at a position.
std::vector<TWheelsetChange> ChangesOf(std::vector<TFitment> fitments);
// "Wechsel: Wagen W1 Position 2: RS B → RS D zwischen 10.01.2026 und 10.03.2026" ("am
// 10.03.2026" when both were seen on one day).
std::string WheelsetChangeText(const TWheelsetChange& change);

// A wheelset's passport: its fitments, oldest first, the changes it was part of, and the
// kilometres of all its fitments together.
struct TWheelsetPassport {
    std::string Key;
    std::vector<TFitment> Fitments;
    std::vector<TWheelsetChange> Changes;
    TKmSince Total;
};
// number: as the user typed it. fitments: those of the wagons it was seen on (every position,
// so that the wheelsets it replaced and that replaced it are known).
TWheelsetPassport PassportOf(std::string_view number, const std::vector<TFitment>& fitments);
// "Summe: 9.436 km in 2 Einbauten", with "(mind.; 12 Tage unbekannt)" where days are missing.
std::string PassportTotalText(const TWheelsetPassport& passport, const TNumberSeparators& separators);

}  // namespace odoline
