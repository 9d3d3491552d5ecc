/*
 * Builds the logbook export lines and status texts, and splits such lines back into cells.
 * TLogbookBuilder carries the state between calls: Start fixes the zeroing day as the first day
 * still without a line, each AddEntry fills in the skipped days before its own line, and Finish
 * fills in up to today. Every line goes to the sink as soon as it is made. Once ended_ is set, by
 * a failed start, an unusable reading or a finished build, later calls add nothing. BuildLogbook
 * drives one builder over entries already read and collects its lines.
 */
#include "record/Logbook.h"

#include "record/Dates.h"

namespace odoline {

namespace {

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';  // doubled, so that the field cannot end early
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string LogbookStatusLine(int lastIndex)
{
    // Stored days are lastIndex + 1, and the rest of LogbookCapacity is free: lastIndex 100 gives
    // "101 Tage" and "2090 Tage frei".
    return " " + std::to_string(lastIndex + 1) + " Tage im Fahrtenbuch gespeichert, noch " +
           std::to_string(LogbookCapacity - 1 - lastIndex) + " Tage frei.";
}

bool LogbookFull(int lastIndex) { return lastIndex >= LogbookCapacity - 1; }

std::string LogbookStatusLineAfterRead(int lastIndex)
{
    std::string line = LogbookStatusLine(lastIndex);
    if (LogbookFull(lastIndex))
        line += "  Achtung: Das Fahrtenbuch ist voll, bitte den Zähler nullstellen!";
    return line;
}

std::string LogbookProgressLine(int entriesRead, int lastIndex)
{
    return "Fahrtenbuch: " + std::to_string(entriesRead) + " von " + std::to_string(lastIndex + 1) +
           " Tagen gelesen";
}

std::string LogbookHeaderLine() { return "Wagennummer;Index;Kilometerstand;Tageskilometer;Datum"; }

std::vector<std::string> SplitLogbookLine(std::string_view line)
{
    // Starts with one cell, so n separators outside quotes give n + 1 cells; the quote characters
    // themselves are not kept.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // A doubled quote stands for one only inside a quoted cell; any other quote switches
            // quoting on or off.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ';' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

TLogbookBuilder::TLogbookBuilder(std::string wagon, int todayDay, TNumberSeparators separators, LineSink sink)
    : quotedWagon_(Quoted(wagon)), today_(todayDay), separators_(std::move(separators)),
      sink_(std::move(sink))
{
}

bool TLogbookBuilder::Start(std::string_view zeroDateText, int lastIndex)
{
    // Stored before the date check, so StatusLine is right even when Start fails.
    lastIndex_ = lastIndex;
    const std::optional<int> zeroDay = TryStrToDate(zeroDateText.substr(0, 8), today_);
    if (!zeroDay) {
        ok_ = false;
        ended_ = true;
        return false;
    }
    // expected_ is the first day that has no line yet.
    expected_ = *zeroDay;
    return true;
}

bool TLogbookBuilder::AddEntry(float km, std::string_view dateText)
{
    if (ended_)
        return false;
    const std::optional<float> rounded = RoundToTenthHalfEven(km);
    if (!rounded) {
        ok_ = false;
        ended_ = true;
        return false;
    }
    // Kept for Finish, which fills in from the last entry's date with its reading.
    km_ = *rounded;
    dateText_ = dateText;
    if (const std::optional<int> day = TryStrToDate(dateText, today_)) {
        // prev_ starts at 0, so with zeroing day D and a first entry dated D + 2, days D and D + 1
        // show 0 km.
        for (int d = expected_; d < *day; ++d)
            Emit(prev_, "0", FormatShortDate(d));
        // Never moves back, so an entry dated before an earlier one fills nothing, and the next
        // entry fills from the later date.
        if (*day + 1 > expected_)
            expected_ = *day + 1;
    }
    Emit(km_, FormatNumber(static_cast<double>(km_) - static_cast<double>(prev_), separators_), dateText_);
    prev_ = km_;
    return true;
}

void TLogbookBuilder::Finish()
{
    if (ended_)
        return;
    // Set first, so a second Finish adds nothing.
    ended_ = true;
    const std::optional<int> lastDay = TryStrToDate(dateText_, today_);
    if (!lastDay) {
        ok_ = false;
        return;
    }
    for (int d = *lastDay + 1; d <= today_; ++d)
        Emit(km_, "0", FormatShortDate(d));
}

void TLogbookBuilder::Emit(float km, const std::string& daily, const std::string& date)
{
    std::string line = quotedWagon_;
    line += ';';
    // The line's own index is the count before the increment; lines are counted even without a
    // sink.
    line += std::to_string(lines_);
    line += ';';
    line += FormatNumber(km, separators_);
    line += ';';
    line += daily;
    line += ';';
    line += date;
    ++lines_;
    if (sink_)
        sink_(line);
}

TLogbookResult BuildLogbook(std::string_view wagon, std::string_view zeroDateText, int lastIndex,
                            const std::vector<TLogbookEntry>& entries, int todayDay,
                            const TNumberSeparators& separators)
{
    TLogbookResult result;
    TLogbookBuilder book(std::string(wagon), todayDay, separators,
                         [&result](const std::string& line) { result.lines.push_back(line); });
    if (!book.Start(zeroDateText, lastIndex))
        return result;
    result.statusLine = book.StatusLine();
    for (int i = 0; i <= lastIndex; ++i) {
        // Too few entries: marked failed, but Finish still fills in to today from the entries
        // read.
        if (static_cast<std::size_t>(i) >= entries.size()) {
            book.EntryFailed();
            break;
        }
        if (!book.AddEntry(entries[static_cast<std::size_t>(i)].km,
                           entries[static_cast<std::size_t>(i)].date))
            break;
    }
    book.Finish();
    result.ok = book.Ok();
    return result;
}

}  // namespace odoline
