// What the history keeps of one operation with a counter, and how the export files turn into
// it. A read, write or zeroing of this program and an import of the files it saved give the
// same entry: both go through the lines of the two export files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// WriteBroken: a write (or the name of a zeroing) that stopped after some of its values were
// sent; ZeroingUnconfirmed: a zeroing whose command was sent but not confirmed (the counter
// may be zeroed).
enum class THistoryKind { Read, Write, Zeroing, WriteBroken, ZeroingUnconfirmed };

// "Lesen", "Schreiben", "Nullstellung", "Schreiben (abgebrochen)", "Nullstellung (nicht
// bestätigt)": the German names shown and printed.
std::string_view HistoryKindText(THistoryKind kind);
// The stored names "lesen", "schreiben", "nullstellung", "schreiben-abgebrochen",
// "nullstellung-unbestaetigt"; nothing for another text.
std::string_view HistoryKindKey(THistoryKind kind);
std::optional<THistoryKind> HistoryKindFromKey(std::string_view key);

// One day of a counter's logbook.
struct TLogbookDay {
    int Day = 0;       // day number
    double Km = 0;     // "Kilometerstand" at the end of the day
    double DayKm = 0;  // "Tageskilometer"
    bool operator==(const TLogbookDay&) const = default;
};

struct THistoryEntry {
    THistoryKind Kind = THistoryKind::Read;
    std::string At;        // local time "YYYY-MM-DD hh:mm:ss"
    std::string Wagon;     // trimmed
    std::string Serial;    // empty when not known
    std::string Firmware;  // "1.2"; empty when not known (an imported file does not hold it)
    std::string Operator;  // the zeroing's "Bearbeiter"; empty for reads and writes
    // The maintenance file's "key;value" lines as they stand; empty for an entry made from a
    // logbook file alone. WriteBroken: the lines of the values confirmed.
    std::vector<std::string> Record;
    // "key;value" lines of values sent to the counter but not confirmed: it may hold them or
    // its old ones. Only a write or a zeroing that broke off has them.
    std::vector<std::string> Unconfirmed;
    std::vector<TLogbookDay> Logbook;  // days read; empty for writes and zeroings
    // The export file the entry came from or that the operation saved (name only): the same
    // file is never imported twice. Empty when none was saved.
    std::string File;

    // Taken from Record (or, without one, from the last logbook day).
    std::optional<double> Km;
    std::optional<int> IL, IS1, IS2;  // maintenance dates; none for "-" and unreadable ones
    std::optional<int> ZeroDay;       // the counter's zeroing date

    // The entry's id in the whole fleet (a random UUID, made where the operation happened);
    // empty: made when it is recorded.
    std::string Id;
    // The workshop that made it, as the fleet server knows it from its login; empty: this
    // installation.
    std::string Workshop;

    bool operator==(const THistoryEntry&) const = default;
};

// The name an entry is filed under in the history: its wagon number; for a counter whose
// wagon number is not known (or empty) SerialFilingPrefix and its serial number;
// UnknownCounterName when neither is known. Never empty.
inline constexpr std::string_view SerialFilingPrefix = "LLZ ";
inline constexpr std::string_view UnknownCounterName = "(unbekannt)";
std::string HistoryFilingName(std::string_view wagon, std::string_view serial);

// "YYYY-MM-DD hh:mm:ss" as the number YYYYMMDDhhmmss: which of two reads of a day is newer.
std::int64_t HistoryTimeNumber(std::string_view at);

// A new entry id: a random UUID (version 4) in lower-case text.
std::string NewEntryId();

// A number as the export files write it, with the separators of whatever locale wrote it:
// "77.711,2", "77,711.2", "547,0", "0", "1 234,5". The one separator followed by exactly one
// final digit is the decimal one; every other "." "," blank or "'" groups digits.
std::optional<double> ParseExportNumber(std::string_view text);
// "DD.MM.YY" as the files write dates; a year below 60 is 20yy, else 19yy.
std::optional<int> ParseExportDate(std::string_view text);
// "YYYYMMDD-hhmmss" as "YYYY-MM-DD hh:mm:ss"; nothing when it is no such stamp.
std::optional<std::string> HistoryTimeFromStamp(std::string_view stamp);

// "14.12.2026": a day as the history shows it.
std::string HistoryDateText(int day);
// "14.12.2026 09:30" for "2026-12-14 09:30:05"; the text unchanged when it is no such time.
std::string HistoryTimeText(std::string_view at);

// What an export file's name says: "Wartung lesen 338047952183_20261214-093005.csv".
struct TExportFileName {
    bool Maintenance = false;  // "Wartung", else "Fahrten"
    THistoryKind Kind = THistoryKind::Read;
    std::string Wagon;  // as in the name (made safe for file names)
    std::string Stamp;  // "YYYYMMDD-hhmmss"
};
std::optional<TExportFileName> ParseExportFileName(std::string_view fileName);

// A value of the export files without the blanks and double quotes around it.
std::string_view TrimmedExportValue(std::string_view text);

// The value of a maintenance file's "key;value" line (the first of that key, exact key);
// nothing when there is no such line.
std::optional<std::string_view> RecordFieldValue(const std::vector<std::string>& lines, std::string_view key);

// Fills Wagon, Serial, Km, IL, IS1, IS2 and ZeroDay from Record. A German reason when the
// lines are no maintenance file.
std::optional<std::string> TakeMaintenanceLines(THistoryEntry& entry, std::vector<std::string> lines);
// The days of a logbook file's lines (the header line first). A German reason naming the
// line when one is not a logbook line.
std::optional<std::string> ParseLogbookLines(const std::vector<std::string>& lines, std::string& wagon,
                                             std::vector<TLogbookDay>& days);

}  // namespace odoline
