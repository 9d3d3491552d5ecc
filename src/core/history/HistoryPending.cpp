/*
 * Keeps history entries as text files in a folder next to the database and later records them into
 * the history. PendingEntryText writes an entry as a signature line followed by key=value lines
 * with escaped values. ParsePendingEntry reads such text back and rejects anything it does not
 * fully understand. KeepPendingEntry names each file by the entry's time stamp plus random hex
 * digits, so the names sort by time. AddPendingEntries records the files in name order inside one
 * transaction and deletes only the recorded files, and only after a successful commit.
 */
#include "history/HistoryPending.h"

#include "Environment.h"
#include "FileTrust.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <type_traits>

namespace odoline {

namespace {

// The first line of a kept entry's file; a file of another version is left for the program
// that wrote it.
constexpr std::string_view Signature = "Odoline-Verlaufseintrag 1";
// AddPendingEntries picks up only files with this extension.
constexpr std::string_view FileSuffix = ".eintrag";

// A value on one line: backslash, line feed and carriage return escaped.
std::string Escaped(std::string_view text)
{
    // The backslash itself is escaped so Unescaped can undo every escape. For example, a line feed
    // followed by a backslash becomes the four characters backslash, n, backslash, backslash.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A lone trailing backslash or an unknown escape makes the value invalid, and with it the
        // whole file.
        if (++i == text.size())
            return std::nullopt;
        if (text[i] == '\\')
            out += '\\';
        else if (text[i] == 'n')
            out += '\n';
        else if (text[i] == 'r')
            out += '\r';
        else
            return std::nullopt;
    }
    return out;
}

std::string Number(double value)
{
    char buf[64];
    // to_chars without a format writes the shortest text that reads back to the same double, so
    // ParseNumber restores the value exactly.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a conversion error or trailing characters all fail; "12km" stops at 'k' and is
    // rejected.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    // from_chars accepts texts such as "inf" and "nan"; such values are refused here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;  // the program writes no such number
    return value;
}

template <typename T>
std::string Optional(const std::optional<T>& value)
{
    if (!value)
        return {};
    // Doubles go through Number because std::to_string would cut them to six decimals.
    if constexpr (std::is_same_v<T, double>)
        return Number(*value);
    else
        return std::to_string(*value);
}

// An optional number: empty is none; anything else must be a number.
template <typename T>
bool ParseOptional(std::string_view text, std::optional<T>& out)
{
    // An empty value clears out and counts as valid.
    if (text.empty()) {
        out.reset();
        return true;
    }
    out = ParseNumber<T>(text);
    return out.has_value();
}

// "Tag=<day> <km> <day km>"
bool ParseDay(std::string_view text, std::vector<TLogbookDay>& days)
{
    // a is the first space and b the second. "123 4567.5 12.25" gives day 123, 4567.5 km and 12.25
    // day km. A further space would stay in the last part, which ParseNumber then rejects.
    const auto a = text.find(' ');
    const auto b = a == std::string_view::npos ? a : text.find(' ', a + 1);
    if (b == std::string_view::npos)
        return false;
    const auto day = ParseNumber<int>(text.substr(0, a));
    const auto km = ParseNumber<double>(text.substr(a + 1, b - a - 1));
    const auto dayKm = ParseNumber<double>(text.substr(b + 1));
    if (!day || !km || !dayKm)
        return false;
    days.push_back({*day, *km, *dayKm});
    return true;
}

std::string RandomHex()
{
    std::random_device random;
    char buf[17];
    // Two random_device draws, each written as eight hex digits. buf holds the 16 digits and the
    // terminator.
    std::snprintf(buf, sizeof buf, "%08x%08x", random(), random());
    return buf;
}

// "20261214-093005" of "2026-12-14 09:30:05": the files sort by the time of their entries.
std::string StampOf(std::string_view at)
{
    std::string stamp;
    for (char c : at)
        if (c >= '0' && c <= '9')
            stamp += c;
    // Anything other than exactly 14 digits gives the all-zero stamp, so such files sort before
    // all others.
    return stamp.size() == 14 ? stamp.substr(0, 8) + "-" + stamp.substr(8) : "00000000-000000";
}

}  // namespace

std::string PendingEntriesFolder(const std::string& historyPath)
{
    // replace_extension drops the database file's extension before the suffix is added, so
    // "verlauf.db" gives "verlauf-ausstehend".
    std::filesystem::path folder = Utf8Path(historyPath);
    folder.replace_extension();
    return Utf8PathText(folder) + "-ausstehend";
}

std::string PendingEntryText(const THistoryEntry& e)
{
    // Every line after the signature starts with a line feed, and the text ends with one;
    // ParsePendingEntry requires both.
    std::string text(Signature);
    auto line = [&text](std::string_view key, std::string_view value) {
        text += "\n" + std::string(key) + "=" + Escaped(value);
    };
    line("Vorgang", HistoryKindKey(e.Kind));
    line("Zeit", e.At);
    line("Wagen", e.Wagon);
    line("Seriennummer", e.Serial);
    line("Firmware", e.Firmware);
    line("Bearbeiter", e.Operator);
    line("Datei", e.File);
    line("Km", Optional(e.Km));
    line("IL", Optional(e.IL));
    line("IS1", Optional(e.IS1));
    line("IS2", Optional(e.IS2));
    line("Nullstellung", Optional(e.ZeroDay));
    // Repeated keys keep the order of Record, Unconfirmed and Logbook, and the parser appends them
    // in that same order.
    for (const std::string& r : e.Record)
        line("Zeile", r);
    for (const std::string& r : e.Unconfirmed)
        line("Unbestaetigt", r);
    for (const TLogbookDay& d : e.Logbook)
        line("Tag", std::to_string(d.Day) + " " + Number(d.Km) + " " + Number(d.DayKm));
    return text + "\n";
}

std::optional<THistoryEntry> ParsePendingEntry(std::string_view text)
{
    // A text without a final line feed, such as a file cut short, is rejected.
    if (!text.starts_with(Signature) || !text.ends_with("\n"))
        return std::nullopt;
    text.remove_prefix(Signature.size());
    THistoryEntry e;
    bool kind = false, at = false;
    // Each pass consumes one line feed and then one line; a line feed at the very end ends the
    // loop. An empty line between two others has no '=' and is rejected.
    while (!text.empty()) {
        if (text.front() != '\n')
            return std::nullopt;
        text.remove_prefix(1);
        if (text.empty())
            break;
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(line.size());
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const auto value = Unescaped(line.substr(eq + 1));
        if (!value)
            return std::nullopt;
        bool ok = true;
        // Each known key sets its field; an unknown key, an unknown kind, an empty time or a
        // malformed number rejects the whole entry.
        if (key == "Vorgang") {
            const auto k = HistoryKindFromKey(*value);
            ok = kind = k.has_value();
            e.Kind = k.value_or(THistoryKind::Read);
        } else if (key == "Zeit") {
            ok = at = !value->empty();
            e.At = *value;
        } else if (key == "Wagen") {
            e.Wagon = *value;
        } else if (key == "Seriennummer") {
            e.Serial = *value;
        } else if (key == "Firmware") {
            e.Firmware = *value;
        } else if (key == "Bearbeiter") {
            e.Operator = *value;
        } else if (key == "Datei") {
            e.File = *value;
        } else if (key == "Km") {
            ok = ParseOptional(*value, e.Km);
        } else if (key == "IL") {
            ok = ParseOptional(*value, e.IL);
        } else if (key == "IS1") {
            ok = ParseOptional(*value, e.IS1);
        } else if (key == "IS2") {
            ok = ParseOptional(*value, e.IS2);
        } else if (key == "Nullstellung") {
            ok = ParseOptional(*value, e.ZeroDay);
        } else if (key == "Zeile") {
            e.Record.push_back(*value);
        } else if (key == "Unbestaetigt") {
            e.Unconfirmed.push_back(*value);
        } else if (key == "Tag") {
            ok = ParseDay(*value, e.Logbook);
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    // Only Vorgang and a non-empty Zeit are required; every other field may be missing and keeps
    // its default.
    if (!kind || !at)
        return std::nullopt;
    return e;
}

TResult KeepPendingEntry(const std::string& historyPath, const THistoryEntry& entry)
{
    const std::string folder = PendingEntriesFolder(historyPath);
    // The folder is checked before it is created and before anything is written into it.
    TResult r = CheckOwnFile(folder, historyPath, true);
    if (r)
        r = ForceDirectories(folder);
    if (r)
        r = WriteWholeFile(Utf8PathText(Utf8Path(folder) / Utf8Path(StampOf(entry.At) + "-" + RandomHex() +
                                                                    std::string(FileSuffix))),
                           PendingEntryText(entry), TNewFileAccess::Default);
    // Every failure message names the folder.
    if (!r)
        r.message = "Der Eintrag konnte auch nicht neben dem Verlauf aufbewahrt werden (" + folder +
                    "): " + r.message;
    return r;
}

TPendingReport AddPendingEntries(THistoryDatabase& db)
{
    TPendingReport report;
    const std::string folder = PendingEntriesFolder(db.Path());
    // Without the folder there is nothing to add, and the report stays empty.
    if (!DirectoryExists(folder))
        return report;
    if (TResult r = CheckOwnFile(folder, db.Path(), true); !r) {
        report.Problems.push_back(folder + ": " + r.message);
        return report;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(Utf8Path(folder), ec))
        if (f.path().extension() == Utf8Path(std::string(FileSuffix)))
            files.push_back(f.path());
    // Names start with the entry's stamp, so sorting records older entries first.
    std::sort(files.begin(), files.end());

    std::vector<std::filesystem::path> added;
    {
        THistoryTransaction transaction(db);
        if (!transaction.Begun()) {
            report.Left = static_cast<int>(files.size());
            report.Database = transaction.Begun();
            return report;
        }
        for (const auto& file : files) {
            const std::string name = Utf8PathText(file);
            std::string bytes;
            TResult r = CheckOwnFile(name, db.Path());
            if (r)
                r = ReadWholeFile(name, bytes);
            // A file that fails the check, the read or the parse stays in the folder and is listed
            // as a problem; the loop goes on with the next file.
            const auto entry = r ? ParsePendingEntry(bytes) : std::nullopt;
            if (r && !entry)
                r = TResult::Failure("kein aufbewahrter Verlaufseintrag");
            if (!r) {
                report.Problems.push_back(name + ": " + r.message);
                continue;
            }
            if (r = db.Record(*entry); !r)
                break;
            added.push_back(file);
        }
        report.Database = transaction.Commit();
    }
    // When the commit fails nothing was recorded, so every file that is not already a problem
    // counts as left.
    if (!report.Database) {
        report.Left = static_cast<int>(files.size() - report.Problems.size());
        return report;
    }
    // Files are removed only after the commit succeeded, so a kept entry is never deleted before
    // it is in the history. A failed removal is not reported, and the file still counts as added.
    for (const auto& file : added) {
        std::filesystem::remove(file, ec);
        ++report.Added;
    }
    // Left counts the files neither recorded nor listed as problems. Example: 5 files, 1 problem
    // and 3 recorded before Record failed give Left = 1.
    report.Left = static_cast<int>(files.size() - added.size() - report.Problems.size());
    return report;
}

}  // namespace odoline
