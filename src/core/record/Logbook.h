// The logbook lines: one line per calendar day from the last zeroing up to today, built
// from the entries the counter holds. Lines go out one by one as the entries are read.
//
// Line: "wagon";Index;Kilometerstand;Tageskilometer;Datum
//   wagon           the wagon number as shown, in double quotes (a quote inside doubled)
//   Index           number of lines before this one, from 0
//   Kilometerstand  the day's reading in the number format
//   Tageskilometer  entry line: difference to the previous entry; filled-in day: "0"
//   Datum           entry line: the date text as read; filled-in day: "DD.MM.YY"
#pragma once

#include "record/NumberFormat.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// Days the counter's logbook can hold.
inline constexpr int LogbookCapacity = 2191;

// " 1 Tage im Fahrtenbuch gespeichert, noch 2190 Tage frei." for lastIndex 0.
std::string LogbookStatusLine(int lastIndex);
// No day left free in the counter's logbook (lastIndex 2190 or more).
bool LogbookFull(int lastIndex);
// The status line once the logbook is read: LogbookStatusLine, followed by a warning when
// the logbook is full.
std::string LogbookStatusLineAfterRead(int lastIndex);
// The status line while the logbook is read: "Fahrtenbuch: 812 von 2191 Tagen gelesen"
// after 812 entries of lastIndex 2190.
std::string LogbookProgressLine(int entriesRead, int lastIndex);
// The first line of the logbook export file.
std::string LogbookHeaderLine();
// The cells of a logbook line, as the grid shows them and the history reads them: split at
// ";", a double quote encloses a cell (a doubled one inside stands for itself), so a wagon
// number with ";" or a quote stays one cell.
std::vector<std::string> SplitLogbookLine(std::string_view line);

// Use:
//   TLogbookBuilder book(wagon, today, separators, appendLine);
//   if (!book.Start(zeroDateText, n)) -> stop (the zeroing date is no date)
//   status line := book.StatusLine()
//   for i in 0..n: read entry i; on failure EntryFailed() and leave the loop;
//                  else if (!AddEntry(km, date)) stop (unusable reading)
//   book.Finish();                      (also after a failed entry)
//   logbook complete := book.Ok()
class TLogbookBuilder {
public:
    using LineSink = std::function<void(const std::string& line)>;

    // todayDay: today's day number; also fixes the two-digit-year window of the dates.
    TLogbookBuilder(std::string wagon, int todayDay, TNumberSeparators separators, LineSink sink);

    // Takes the zeroing date (its first 8 characters, "DD.MM.YY") and the last entry
    // index n. False when the zeroing date is no date: the logbook ends without a line.
    bool Start(std::string_view zeroDateText, int lastIndex);
    std::string StatusLine() const { return LogbookStatusLine(lastIndex_); }

    // One entry as read: the days missing before it are filled in (not when its date is
    // no date or lies before an earlier one), then its own line follows. False when the
    // reading is no finite number: the logbook ends there, Finish adds nothing.
    bool AddEntry(float km, std::string_view dateText);
    // The next entry could not be read; Finish still fills in up to today from the
    // entries read so far.
    void EntryFailed() { ok_ = false; }
    // Fills in the days after the last entry's date up to today. Without a last entry
    // date that is a date, nothing is added and the logbook counts as failed.
    void Finish();

    // True when the logbook is complete: zeroing date valid, every entry read, the last
    // entry dated.
    bool Ok() const { return ok_; }
    int LineCount() const { return lines_; }

private:
    void Emit(float km, const std::string& daily, const std::string& date);

    std::string quotedWagon_;
    int today_;
    TNumberSeparators separators_;
    LineSink sink_;
    int lastIndex_ = 0;
    int expected_ = 0;
    float prev_ = 0.0F;
    float km_ = 0.0F;
    std::string dateText_;
    int lines_ = 0;
    bool ok_ = true;
    bool ended_ = false;
};

struct TLogbookEntry {
    float km = 0.0F;
    std::string date;  // "DD.MM.YY" as read
};

struct TLogbookResult {
    bool ok = false;
    std::optional<std::string> statusLine;  // nothing when the logbook ended before it
    std::vector<std::string> lines;
};

// The whole logbook at once. entries holds the entries read in order; fewer than
// lastIndex + 1 means that the next one failed.
TLogbookResult BuildLogbook(std::string_view wagon, std::string_view zeroDateText, int lastIndex,
                            const std::vector<TLogbookEntry>& entries, int todayDay,
                            const TNumberSeparators& separators);

}  // namespace odoline
