// Everything a simulated counter holds, and its JSON state file.
//
// Texts are kept as the counter holds them: Windows-1252 bytes, padded with blanks to their
// fixed length. The state file shows them as UTF-8 text; every byte value round-trips.
#pragma once

#include "protocol/Commands.h"
#include "protocol/RecordFields.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace odoline::sim {

using Bytes = std::vector<std::uint8_t>;

// The record memory: 0x4000 up to and including 0x40F1.
inline constexpr std::uint16_t MemoryStart = RecordMemoryStart;
inline constexpr std::size_t MemorySize = RecordMemorySize;

// Fixed lengths of the counter's own text values: the lengths of their replies.
inline constexpr std::size_t SerialNumberLen = cmd::SerialNumber.ReplyLength;
inline constexpr std::size_t WheelsetLineLen = cmd::WheelsetLine.ReplyLength;
inline constexpr std::size_t InspectionLineLen = cmd::InspectionLine.ReplyLength;

// The logbook holds at most this many entries (indexes 0..2190).
inline constexpr std::size_t LogbookCapacity = 2191;

// A date as the counter sends it: day, month, year of the century ("DD.MM.YY").
struct ShortDate {
    std::uint8_t day = 1, month = 1, year = 0;
    bool operator==(const ShortDate&) const = default;
};

struct LogEntry {
    double km = 0;  // the cumulative reading stored for that day
    ShortDate date;
};

struct CounterState {
    std::uint8_t firmwareMajor = 2, firmwareMinor = 1;
    double kilometres = 0;
    double batteryUsage = 0;  // percentage points the program subtracts
    ShortDate lastTripDate, batteryDate;
    std::uint32_t runningTime = 0;                     // minutes
    std::uint8_t maxSpeed = 0;                         // km/h
    std::int8_t maxTemperature = 0;                    // degrees Celsius
    std::uint16_t wheelDiameter = 905;                 // mm
    Bytes serialNumber, wheelsetLine, inspectionLine;  // padded to their lengths
    // Day, month, year, weekday (1 = Monday), hour, minute, second of the last zeroing.
    std::array<std::uint8_t, 7> zeroingTime{};
    std::array<std::uint8_t, MemorySize> memory{};
    std::vector<LogEntry> logbook;  // never empty
    // Valid requests received in this run, by code as four upper-case hex digits.
    std::map<std::string, long> requests;
};

// A state file that cannot be read or holds a value the counter cannot hold.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A freight wagon whose logbook has the given number of daily entries (1..2191), the
// last one dated lastDay. Deterministic: the same arguments give the same wagon.
CounterState SampleWagon(std::size_t logEntries, ShortDate lastDay);
// The wagon a missing state file starts from: SampleWagon(365, Yesterday()).
CounterState DefaultWagon();
ShortDate Yesterday();  // in local time

// Loads a state file. Keys left out keep the default wagon's values, so a test can state
// only what matters to it. Throws StateError.
CounterState LoadState(const std::filesystem::path& file);
// Writes the state file atomically (temporary file, then rename). Throws StateError.
void SaveState(const CounterState& state, const std::filesystem::path& file);

// "DD.MM.YY" with each part 0..99; throws StateError.
ShortDate ParseShortDate(const std::string& text);
std::string FormatShortDate(ShortDate date);

// Bytes of a text padded with blanks to len; throws StateError when longer.
Bytes PaddedText(const std::string& utf8, std::size_t len, const std::string& what);

}  // namespace odoline::sim
