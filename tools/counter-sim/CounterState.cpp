/*
 * Builds, loads and saves the state of the simulated counter. LoadState starts from DefaultWagon,
 * a generated wagon whose logbook ends yesterday, and Apply then overwrites only the keys the JSON
 * object names, each checked against the range its field can hold. SaveState turns the state into
 * ordered JSON with ToJson, lays it out with Render and replaces the file through a temporary copy
 * and a rename. Record fields are found through FindZusatzdaten entries and stored as blank-padded
 * Windows-1252 bytes in memory at offset Addr minus MemoryStart.
 */
#include "CounterState.h"

#include "protocol/RecordFields.h"
#include "text/Codepage1252.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <unistd.h>

namespace odoline::sim {

using Json = nlohmann::ordered_json;

namespace {

// --- Calendar: days as std::chrono::sys_days ---

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// The sample wagons live in this century.
sys_days DayOf(ShortDate d)
{
    // The two-digit year is read as 2000 plus its value, so 24 becomes 2024.
    return sys_days{std::chrono::year{2000 + d.year} / std::chrono::month{d.month} / std::chrono::day{d.day}};
}

ShortDate ShortDateOf(sys_days day)
{
    // The inverse of DayOf: the year is kept modulo 100, so 2024 gives 24.
    const year_month_day ymd{day};
    return {static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::uint8_t>(static_cast<int>(ymd.year()) % 100)};
}

// 1 = Monday .. 7 = Sunday.
std::uint8_t Weekday(sys_days day)
{
    // iso_encoding gives Sunday 7 rather than 0, so a test of 6 or more picks out exactly Saturday
    // and Sunday.
    return static_cast<std::uint8_t>(std::chrono::weekday{day}.iso_encoding());
}

// A wagon number of 11 digits plus its check digit (doubling from the right, digit sums).
std::string WagonNumber(const std::string& digits11)
{
    // From the rightmost digit on, every second digit is doubled and the digits of each value are
    // summed; the check digit lifts the total to a multiple of ten, and the outer % 10 makes it 0
    // rather than 10 when the total already is one. For 33804795218 the sum is 57, so the result
    // is 338047952183.
    int sum = 0;
    for (std::size_t i = 0; i < digits11.size(); ++i) {
        int v = digits11[digits11.size() - 1 - i] - '0';
        if (i % 2 == 0)
            v *= 2;
        sum += v / 10 + v % 10;
    }
    return digits11 + static_cast<char>('0' + (10 - sum % 10) % 10);
}

void SetField(CounterState& s, const std::string& name, const std::string& utf8)
{
    // name must be known to FindZusatzdaten, because the entry is used without a check;
    // ApplyRecord tests this first. PaddedText throws when the text is longer than Len, otherwise
    // the whole field, padding included, is overwritten.
    const TZusatzdaten* f = FindZusatzdaten(name);
    const Bytes bytes = PaddedText(utf8, f->Len, name);
    std::copy(bytes.begin(), bytes.end(), s.memory.begin() + (f->Addr - MemoryStart));
}

std::string FieldText(const CounterState& s, const TZusatzdaten& f)
{
    // Same offset as SetField; the padding blanks are kept in the returned text.
    const auto begin = s.memory.begin() + (f.Addr - MemoryStart);
    return Cp1252ToUtf8(std::vector<std::uint8_t>(begin, begin + f.Len));
}

// Rounds half up to one decimal by truncating v * 10 + 0.5, which holds for the non-negative
// totals it gets: 12.37 gives 124.2, truncated to 124 tenths, so 12.4.
double OneDecimal(double v) { return static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10; }

// --- JSON values ---

[[noreturn]] void Fail(const std::string& what) { throw StateError(what); }

// Only JSON integers pass, and lo..hi is checked inclusively on the long long before the narrowing
// cast, so an out-of-range value is reported instead of wrapping.
template <typename T>
T Number(const Json& j, const char* key, long long lo, long long hi)
{
    if (!j.is_number_integer())
        Fail(std::string(key) + ": a whole number is expected");
    const auto v = j.get<long long>();
    if (v < lo || v > hi)
        Fail(std::string(key) + ": " + std::to_string(v) + " lies outside " + std::to_string(lo) + ".." +
             std::to_string(hi));
    return static_cast<T>(v);
}

double Real(const Json& j, const char* key)
{
    if (!j.is_number())
        Fail(std::string(key) + ": a number is expected");
    return j.get<double>();
}

std::string Text(const Json& j, const std::string& key)
{
    if (!j.is_string())
        Fail(key + ": a text is expected");
    return j.get<std::string>();
}

// "hh:mm:ss" into three bytes.
void ParseTime(const std::string& text, std::uint8_t* out)
{
    unsigned h, m, s;
    char tail;
    // The text must have eight characters, and the trailing %c raises the count to 4 when anything
    // follows the seconds: "1:2:3:45" has eight characters but gives four conversions and is
    // rejected. The parts are not checked against clock ranges.
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail) != 3)
        Fail("zeroingTime.time: \"" + text + "\" is not hh:mm:ss");
    out[0] = static_cast<std::uint8_t>(h);
    out[1] = static_cast<std::uint8_t>(m);
    out[2] = static_cast<std::uint8_t>(s);
}

// Bytes 0 to 2 are the date, byte 3 the weekday, bytes 4 to 6 hours, minutes and seconds, the
// layout ApplyZeroing writes.
Json ZeroingJson(const std::array<std::uint8_t, 7>& z)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", z[4], z[5], z[6]);
    return Json{{"date", FormatShortDate({z[0], z[1], z[2]})}, {"weekday", z[3]}, {"time", time}};
}

void ApplyZeroing(const Json& j, CounterState& s)
{
    // All three keys are required: a missing one makes at() throw a JSON exception, which
    // LoadState reports with the file name. The weekday is taken as any byte, not only 1 to 7.
    if (!j.is_object())
        Fail("zeroingTime: an object with date, weekday and time is expected");
    const ShortDate d = ParseShortDate(Text(j.at("date"), "zeroingTime.date"));
    s.zeroingTime[0] = d.day;
    s.zeroingTime[1] = d.month;
    s.zeroingTime[2] = d.year;
    s.zeroingTime[3] = Number<std::uint8_t>(j.at("weekday"), "zeroingTime.weekday", 0, 255);
    ParseTime(Text(j.at("time"), "zeroingTime.time"), &s.zeroingTime[4]);
}

void ApplyRecord(const Json& j, CounterState& s)
{
    // Only the named fields change; the rest keep the default wagon's bytes. The name is checked
    // here because SetField relies on it.
    if (!j.is_object())
        Fail("record: an object of fields is expected");
    for (const auto& [name, value] : j.items()) {
        if (!FindZusatzdaten(name))
            Fail("record: unknown field \"" + name + "\"");
        SetField(s, name, Text(value, "record." + name));
    }
}

void ApplyLogbook(const Json& j, CounterState& s)
{
    // The logbook is replaced, not merged. A bad entry part-way leaves s half filled, but
    // LoadState then throws and the state is dropped.
    if (!j.is_array() || j.empty() || j.size() > LogbookCapacity)
        Fail("logbook: a list of 1 to 2191 entries is expected");
    s.logbook.clear();
    for (const auto& e : j) {
        if (!e.is_object())
            Fail("logbook: every entry is an object with km and date");
        // ParseShortDate allows every part up to 99, so the narrower packed limits are checked
        // here: 31.12.63 passes, 01.01.64 is rejected.
        LogEntry entry{Real(e.at("km"), "logbook.km"), ParseShortDate(Text(e.at("date"), "logbook.date"))};
        // The packed date has 5 bits for the day, 4 for the month, 6 for the year.
        if (entry.date.day > 31 || entry.date.month > 15 || entry.date.year > 63)
            Fail("logbook.date: " + FormatShortDate(entry.date) + " does not fit the packed date");
        s.logbook.push_back(entry);
    }
}

void Apply(const Json& j, CounterState& s)
{
    // Any key not handled below is an error, so a misspelt key is reported rather than ignored.
    if (!j.is_object())
        Fail("the state file must hold one JSON object");
    for (const auto& [key, v] : j.items()) {
        if (key == "firmware") {
            s.firmwareMajor = Number<std::uint8_t>(v.at("major"), "firmware.major", 0, 255);
            s.firmwareMinor = Number<std::uint8_t>(v.at("minor"), "firmware.minor", 0, 255);
        } else if (key == "kilometres") {
            s.kilometres = Real(v, "kilometres");
        } else if (key == "batteryUsage") {
            s.batteryUsage = Real(v, "batteryUsage");
        } else if (key == "lastTripDate") {
            s.lastTripDate = ParseShortDate(Text(v, key));
        } else if (key == "batteryDate") {
            s.batteryDate = ParseShortDate(Text(v, key));
        } else if (key == "runningTime") {
            s.runningTime = Number<std::uint32_t>(v, "runningTime", 0, 0xFFFFFFFFLL);
        } else if (key == "maxSpeed") {
            s.maxSpeed = Number<std::uint8_t>(v, "maxSpeed", 0, 255);
        } else if (key == "maxTemperature") {
            s.maxTemperature = Number<std::int8_t>(v, "maxTemperature", -128, 127);
        } else if (key == "wheelDiameter") {
            s.wheelDiameter = Number<std::uint16_t>(v, "wheelDiameter", 0, 65535);
        } else if (key == "serialNumber") {
            s.serialNumber = PaddedText(Text(v, key), SerialNumberLen, key);
        } else if (key == "wheelsetLine") {
            s.wheelsetLine = PaddedText(Text(v, key), WheelsetLineLen, key);
        } else if (key == "inspectionLine") {
            s.inspectionLine = PaddedText(Text(v, key), InspectionLineLen, key);
        } else if (key == "zeroingTime") {
            ApplyZeroing(v, s);
        } else if (key == "record") {
            ApplyRecord(v, s);
        } else if (key == "logbook") {
            ApplyLogbook(v, s);
        } else if (key != "requests") {  // request counts belong to one run
            Fail("unknown key \"" + key + "\"");
        }
    }
}

// ordered_json keeps insertion order, so the file lists keys in the order written here. The record
// holds every table field in table order, and the request counts are written although Apply skips
// them on load.
Json ToJson(const CounterState& s)
{
    Json j;
    j["firmware"] = {{"major", s.firmwareMajor}, {"minor", s.firmwareMinor}};
    j["kilometres"] = s.kilometres;
    j["batteryUsage"] = s.batteryUsage;
    j["lastTripDate"] = FormatShortDate(s.lastTripDate);
    j["batteryDate"] = FormatShortDate(s.batteryDate);
    j["runningTime"] = s.runningTime;
    j["maxSpeed"] = s.maxSpeed;
    j["maxTemperature"] = s.maxTemperature;
    j["wheelDiameter"] = s.wheelDiameter;
    j["serialNumber"] = Cp1252ToUtf8(s.serialNumber);
    j["wheelsetLine"] = Cp1252ToUtf8(s.wheelsetLine);
    j["inspectionLine"] = Cp1252ToUtf8(s.inspectionLine);
    j["zeroingTime"] = ZeroingJson(s.zeroingTime);
    Json record = Json::object();
    for (const auto& f : Zusatzdaten)
        record[f.Name] = FieldText(s, f);
    j["record"] = record;
    Json log = Json::array();
    for (const auto& e : s.logbook)
        log.push_back({{"km", e.km}, {"date", FormatShortDate(e.date)}});
    j["logbook"] = log;
    j["requests"] = s.requests;
    return j;
}

// Indented like dump(2), but one logbook entry per line: 2191 entries stay readable.
std::string Render(const Json& j)
{
    // Expects a top-level object whose logbook entries each hold km and date, the shapes ToJson
    // produces.
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : j.items()) {
        out += first ? "" : ",\n";
        first = false;
        out += "  " + Json(key).dump() + ": ";
        if (key == "logbook") {
            out += "[\n";
            for (std::size_t i = 0; i < value.size(); ++i)
                out += "    {\"km\": " + value[i]["km"].dump() + ", \"date\": " + value[i]["date"].dump() +
                       "}" + (i + 1 < value.size() ? ",\n" : "\n");
            out += "  ]";
        } else {
            std::string nested = value.dump(2);
            // Each newline of the nested dump gets two more blanks so the value sits one level
            // deeper; the search resumes at p + 3 to step past the inserted "\n  ". For firmware,
            // "{\n  \"major\": 2" becomes "{\n    \"major\": 2".
            for (std::size_t p = nested.find('\n'); p != std::string::npos; p = nested.find('\n', p + 3))
                nested.replace(p, 1, "\n  ");
            out += nested;
        }
    }
    return out + "\n}\n";
}

}  // namespace

ShortDate ParseShortDate(const std::string& text)
{
    // The size test comes first and || stops there, so the digit checks never index past a short
    // string. There is no calendar check: "07.03.24" gives day 7, month 3, year 24, and "99.99.99"
    // also passes.
    auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() != 8 || text[2] != '.' || text[5] != '.' || !digit(0) || !digit(1) || !digit(3) ||
        !digit(4) || !digit(6) || !digit(7))
        Fail("\"" + text + "\" is not a date DD.MM.YY");
    auto two = [&](std::size_t i) {
        return static_cast<std::uint8_t>((text[i] - '0') * 10 + text[i + 1] - '0');
    };
    return {two(0), two(3), two(6)};
}

std::string FormatShortDate(ShortDate d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%02u", d.day, d.month, d.year);
    return buf;
}

Bytes PaddedText(const std::string& utf8, std::size_t len, const std::string& what)
{
    // The limit counts Windows-1252 bytes after conversion, one per character, so "ü" counts once
    // although UTF-8 spends two bytes on it.
    Bytes bytes = Utf8ToCp1252Bytes(utf8);
    if (bytes.size() > len)
        Fail(what + ": \"" + utf8 + "\" is longer than " + std::to_string(len) + " characters");
    bytes.resize(len, ' ');
    return bytes;
}

CounterState SampleWagon(std::size_t logEntries, ShortDate lastDay)
{
    CounterState s;
    // first lies logEntries - 1 days before last and the loop includes both ends, so the logbook
    // gets exactly logEntries entries; logEntries must be at least 1. The generator uses a fixed
    // seed.
    const sys_days last = DayOf(lastDay);
    const sys_days first = last - days{static_cast<long>(logEntries) - 1};

    // A freight wagon that runs on most days, stands on weekends and now and then for loading.
    std::mt19937 rng(20190417);
    double km = 0;
    std::uint32_t minutes = 0;
    ShortDate lastTrip = ShortDateOf(first);
    for (sys_days day = first; day <= last; day += days{1}) {
        const bool weekend = Weekday(day) >= 6;
        // The first day never runs, so the logbook opens at 0.0 km on the zeroing day; later days
        // run with 78 % chance on weekdays and 25 % on weekends.
        const bool runs = day != first && rng() % 100 < (weekend ? 25U : 78U);
        if (runs) {
            // 90 km plus 0 to 479 whole km plus 0.0 to 0.9: between 90.0 and 569.9 km a day.
            const double dayKm = 90 + rng() % 480 + (rng() % 10) / 10.0;
            // Rounding after each day keeps floating-point drift from building up over hundreds of
            // additions.
            km = OneDecimal(km + dayKm);
            // Driving minutes at 48 to 67 km/h, truncated: 300 km at 60 km/h adds 300.
            minutes += static_cast<std::uint32_t>(dayKm * 60 / (48 + rng() % 20));
            lastTrip = ShortDateOf(day);
        }
        // Standing days get an entry too, repeating the previous total.
        s.logbook.push_back({km, ShortDateOf(day)});
    }
    s.kilometres = km;
    s.runningTime = minutes;
    s.lastTripDate = lastTrip;
    s.maxSpeed = 103;
    s.maxTemperature = 47;
    s.batteryUsage = 6.5;
    s.batteryDate = ShortDateOf(last - days{640});
    s.serialNumber = PaddedText("LZ190417", SerialNumberLen, "serialNumber");
    const ShortDate zero = ShortDateOf(first);
    // The zeroing stamp is the first logbook day at 08:15:00.
    s.zeroingTime = {zero.day, zero.month, zero.year, Weekday(first), 8, 15, 0};

    // Formatted once because both the IS2 record field and the inspection line show it.
    const std::string is2 = FormatShortDate(ShortDateOf(last - days{1900}));
    const char* wheelsets[6] = {"RS 19 04127-1", "RS 19 04127-2", "RS 19 04127-3",
                                "RS 21 11804-4", "RS 21 11804-5", "RS 21 11804-6"};
    const char* offsets[6] = {"152340", "152340", "87215", "87215", "0", "0"};
    SetField(s, "Halter", "Elbtal Güterwagen-Miete GmbH");
    SetField(s, "Wagennummer", WagonNumber("33804795218"));
    SetField(s, "IL-Datum", FormatShortDate(ShortDateOf(last - days{160})));
    SetField(s, "IL-Werkstatt", "D-1473");
    SetField(s, "IS1-Datum", FormatShortDate(ShortDateOf(last - days{800})));
    SetField(s, "IS1-Werkstatt", "D-2208");
    SetField(s, "IS2-Datum", is2);
    SetField(s, "IS2-Werkstatt", "D-0916");
    for (int i = 0; i < 6; ++i) {
        SetField(s, "Radsatznummer" + std::to_string(i + 1), wheelsets[i]);
        SetField(s, "DifferenzRadsatz" + std::to_string(i + 1) + "/km", offsets[i]);
    }
    SetField(s, "RadsatznummerLLZ", "2");
    SetField(s, "Bearbeiter", "Meister");
    // The lines the writing workflow keeps in step with the record.
    s.wheelsetLine = PaddedText(std::string("   ") + wheelsets[1], WheelsetLineLen, "wheelsetLine");
    s.inspectionLine = PaddedText("  IS2 " + is2, InspectionLineLen, "inspectionLine");
    return s;
}

ShortDate Yesterday()
{
    // localtime_r gives the local calendar date; subtracting through sys_days rolls over months
    // and years, so 1 March 2024 yields 29.02.24.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const sys_days today{std::chrono::year{local.tm_year + 1900} /
                         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return ShortDateOf(today - days{1});
}

CounterState DefaultWagon() { return SampleWagon(365, Yesterday()); }

CounterState LoadState(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        Fail(file.string() + ": cannot be opened");
    // The default wagon is built first so keys the file leaves out keep its values. Syntax errors,
    // type errors, missing keys and range errors all come out as StateError prefixed with the file
    // name.
    CounterState s = DefaultWagon();
    try {
        Apply(Json::parse(in), s);
    } catch (const Json::exception& e) {
        Fail(file.string() + ": " + e.what());
    } catch (const StateError& e) {
        Fail(file.string() + ": " + e.what());
    }
    return s;
}

void SaveState(const CounterState& state, const std::filesystem::path& file)
{
    const std::string text = Render(ToJson(state));
    // A reader never sees half a file: write beside it, then rename over it.
    const std::filesystem::path temp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        // The stream lives in its own scope so the file is flushed, checked and closed before the
        // rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            Fail(temp.string() + ": cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // On a failed rename the temporary is removed and the existing file is left as it was.
        std::filesystem::remove(temp, ec);
        Fail(file.string() + ": cannot be replaced");
    }
}

}  // namespace odoline::sim
