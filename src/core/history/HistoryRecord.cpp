/*
 * Turns the lines and names of the export files into history entries and back into the texts the
 * history shows. Numbers, dates and stamps are read strictly: any character the format does not
 * allow gives nothing, not a partial value. Maintenance files go through RecordFieldValue and
 * TakeMaintenanceLines, logbook files through ParseLogbookLines. Both build on ParseExportNumber
 * and ParseExportDate, so a value read from a file and one from the same operation agree.
 */
#include "history/HistoryRecord.h"

#include "record/Dates.h"
#include "record/ExportFiles.h"
#include "record/Logbook.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <random>

namespace odoline {

namespace {

// Indexed by the enum's value, so both arrays must keep the order of THistoryKind;
// HistoryKindFromKey turns the found index back into that value.
constexpr std::array<std::string_view, 5> KindKeys = {"lesen", "schreiben", "nullstellung",
                                                      "schreiben-abgebrochen", "nullstellung-unbestaetigt"};
constexpr std::array<std::string_view, 5> KindTexts = {
    "Lesen", "Schreiben", "Nullstellung", "Schreiben (abgebrochen)", "Nullstellung (nicht bestätigt)"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only unsigned decimal digits; an empty text or any sign, blank or other character gives nothing.
std::optional<int> Digits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A missing key gives an empty view, which ParseExportNumber and ParseExportDate then turn into
// nothing.
std::string_view Field(const std::vector<std::string>& lines, std::string_view key)
{
    return RecordFieldValue(lines, key).value_or(std::string_view());
}

}  // namespace

// Blanks and quotes are stripped in any mix from both ends, so ` "547,0" ` becomes 547,0; quotes
// inside the value stay.
std::string_view TrimmedExportValue(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '"'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '"'))
        text.remove_suffix(1);
    return text;
}

// The key must be followed at once by ';', so "Wagennummer" does not match a line
// "Wagennummer2;…". A line "Halter;" gives an empty value. The view points into lines and lives
// only as long as they do.
std::optional<std::string_view> RecordFieldValue(const std::vector<std::string>& lines, std::string_view key)
{
    for (const std::string& line : lines)
        if (line.size() > key.size() && line[key.size()] == ';' && std::string_view(line).starts_with(key))
            return std::string_view(line).substr(key.size() + 1);
    return std::nullopt;
}

std::string_view HistoryKindText(THistoryKind kind) { return KindTexts[static_cast<std::size_t>(kind)]; }
std::string_view HistoryKindKey(THistoryKind kind) { return KindKeys[static_cast<std::size_t>(kind)]; }

std::optional<THistoryKind> HistoryKindFromKey(std::string_view key)
{
    for (std::size_t i = 0; i < KindKeys.size(); ++i)
        if (KindKeys[i] == key)
            return static_cast<THistoryKind>(i);
    return std::nullopt;
}

// Wagon wins over serial: ("", "123") gives "LLZ 123", ("", "") gives "(unbekannt)".
std::string HistoryFilingName(std::string_view wagon, std::string_view serial)
{
    if (!wagon.empty())
        return std::string(wagon);
    return serial.empty() ? std::string(UnknownCounterName)
                          : std::string(SerialFilingPrefix) + std::string(serial);
}

// The digits are copied into plain with at most one '.' before from_chars. "77.711,2": the '.' is
// followed by three digits, so it groups; the ',' has one final digit, so plain is "77711.2".
// "1,23" reads as 123, because two digits follow. "12." and "1..2" give nothing, because a
// separator must be followed by a digit.
std::optional<double> ParseExportNumber(std::string_view text)
{
    text = TrimmedExportValue(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            plain += c;
        } else if (c == '.' || c == ',') {
            // Exactly one digit after it, at the end: the decimal separator.
            if (i + 2 == text.size() && IsDigit(text[i + 1]))
                plain += '.';
            else if (i + 1 == text.size() || !IsDigit(text[i + 1]))
                return std::nullopt;
        } else if (c == ' ' || c == '\'') {
            // A blank or apostrophe only groups, so it must also be followed by a digit: "1 234"
            // is 1234, "1 " is nothing.
            if (i + 1 == text.size() || !IsDigit(text[i + 1]))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return negative ? -value : value;
}

// "14.12.26" gives day 14, month 12 and year 2026; "14.12.85" gives 1985. The day number comes
// from TryDayNumber, so a date it does not accept gives nothing.
std::optional<int> ParseExportDate(std::string_view text)
{
    text = TrimmedExportValue(text);
    if (text.size() != 8 || text[2] != '.' || text[5] != '.')
        return std::nullopt;
    const auto day = Digits(text.substr(0, 2));
    const auto month = Digits(text.substr(3, 2));
    const auto year = Digits(text.substr(6, 2));
    if (!day || !month || !year)
        return std::nullopt;
    return TryDayNumber(*year < 60 ? 2000 + *year : 1900 + *year, *month, *day);
}

// "20261214-093005": date 20261214 splits into 2026, 12, 14, and time 93005 into 9, 30, 5, giving
// "2026-12-14 09:30:05". The date must pass TryDayNumber and the clock must stay within 23:59:59.
std::optional<std::string> HistoryTimeFromStamp(std::string_view stamp)
{
    if (stamp.size() != 15 || stamp[8] != '-')
        return std::nullopt;
    const auto date = Digits(stamp.substr(0, 8));
    const auto time = Digits(stamp.substr(9, 6));
    if (!date || !time)
        return std::nullopt;
    if (!TryDayNumber(*date / 10000, *date / 100 % 100, *date % 100) || *time / 10000 > 23 ||
        *time / 100 % 100 > 59 || *time % 100 > 59)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", *date / 10000, *date / 100 % 100,
                  *date % 100, *time / 10000, *time / 100 % 100, *time % 100);
    return std::string(text);
}

std::string HistoryDateText(int day)
{
    const TCivilDate d = DateFromDayNumber(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    return text;
}

// Only the layout is checked, not the digits. "2026-12-14 09:30:05" gives "14.12.2026 09:30", and
// the seconds are dropped.
std::string HistoryTimeText(std::string_view at)
{
    if (at.size() != 19 || at[4] != '-' || at[7] != '-' || at[10] != ' ')
        return std::string(at);
    return std::string(at.substr(8, 2)) + "." + std::string(at.substr(5, 2)) + "." +
           std::string(at.substr(0, 4)) + " " + std::string(at.substr(11, 5));
}

std::optional<TExportFileName> ParseExportFileName(std::string_view fileName)
{
    TExportFileName name;
    if (fileName.starts_with("Wartung "))
        name.Maintenance = true;
    else if (!fileName.starts_with("Fahrten "))
        return std::nullopt;
    // Both "Wartung " and "Fahrten " are eight characters long.
    fileName.remove_prefix(8);
    if (fileName.starts_with(ActionWordRead)) {
        name.Kind = THistoryKind::Read;
        fileName.remove_prefix(ActionWordRead.size());
    } else if (fileName.starts_with(ActionWordWrite)) {
        name.Kind = THistoryKind::Write;
        fileName.remove_prefix(ActionWordWrite.size());
    } else {
        return std::nullopt;
    }
    constexpr std::string_view Suffix = ".csv";
    // "_" + 15 characters of stamp + ".csv"
    if (fileName.size() < 1 + 15 + Suffix.size() || !fileName.ends_with(Suffix))
        return std::nullopt;
    fileName.remove_suffix(Suffix.size());
    name.Stamp = std::string(fileName.substr(fileName.size() - 15));
    // After the suffix, at least 16 characters remain, so the '_' before the stamp always exists.
    // Everything before it is the wagon, which may be empty.
    if (fileName[fileName.size() - 16] != '_' || !HistoryTimeFromStamp(name.Stamp))
        return std::nullopt;
    name.Wagon = std::string(fileName.substr(0, fileName.size() - 16));
    return name;
}

// Both early returns come before any field of entry is set, so a refused file leaves the entry as
// it was.
std::optional<std::string> TakeMaintenanceLines(THistoryEntry& entry, std::vector<std::string> lines)
{
    // The file begins with the keeper and the wagon number; the serial number is what makes
    // it a counter's.
    if (lines.size() < 2 || !lines[0].starts_with("Halter;") || !lines[1].starts_with("Wagennummer;"))
        return "keine Wartungsdatei (erste Zeilen nicht „Halter“ und „Wagennummer“)";
    const auto serial = RecordFieldValue(lines, "SerienNrLLZ");
    if (!serial)
        return "keine Seriennummer (Zeile „SerienNrLLZ“ fehlt)";
    // The views from Field point into lines, so every field is read before lines are moved into
    // Record.
    entry.Wagon = TrimWagonNumber(Field(lines, "Wagennummer"));
    entry.Serial = std::string(TrimmedExportValue(*serial));
    entry.Km = ParseExportNumber(Field(lines, "Kilometerstand"));
    entry.IL = ParseExportDate(Field(lines, "LetzteIL"));
    entry.IS1 = ParseExportDate(Field(lines, "LetzteIS1"));
    entry.IS2 = ParseExportDate(Field(lines, "LetzteIS2"));
    entry.ZeroDay = ParseExportDate(Field(lines, "Nullstellung Datum"));
    entry.Record = std::move(lines);
    return std::nullopt;
}

// days is cleared first. On a bad line it keeps the days parsed up to there, and wagon may already
// be set. With only the header line, days is empty and wagon is left untouched.
std::optional<std::string> ParseLogbookLines(const std::vector<std::string>& lines, std::string& wagon,
                                             std::vector<TLogbookDay>& days)
{
    if (lines.empty() || lines[0] != LogbookHeaderLine())
        return "kein Fahrtenbuch (Kopfzeile fehlt)";
    days.clear();
    days.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> parts = SplitLogbookLine(lines[i]);
        std::optional<double> km, dayKm;
        std::optional<int> day;
        if (parts.size() == 5) {
            km = ParseExportNumber(parts[2]);
            dayKm = ParseExportNumber(parts[3]);
            day = ParseExportDate(parts[4]);
        }
        if (!km || !dayKm || !day)
            return "Zeile " + std::to_string(i + 1) + " ist keine Fahrtenbuchzeile";
        // The wagon is taken from the first day's line only: field 0, with the kilometres in
        // fields 2 and 3 and the date in field 4.
        if (i == 1)
            wagon = TrimWagonNumber(parts[0]);
        days.push_back({*day, *km, *dayKm});
    }
    return std::nullopt;
}

// Every character that is not a digit is skipped: "2026-12-14 09:30:05" gives 20261214093005, so
// comparing the numbers orders the times.
std::int64_t HistoryTimeNumber(std::string_view at)
{
    std::int64_t n = 0;
    for (char c : at)
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    return n;
}

std::string NewEntryId()
{
    // random_device draws from the system's source (getrandom, RtlGenRandom), so ids made at
    // the same moment on two machines differ, and none can be guessed before it is sent.
    static thread_local std::random_device random;
    std::array<unsigned char, 16> bytes{};
    // Four bytes are taken from each 32-bit draw, low byte first, so four draws fill the 16 bytes.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned int r = random();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups of hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += hex[bytes[i] >> 4];
        id += hex[bytes[i] & 0x0F];
    }
    return id;
}

}  // namespace odoline
