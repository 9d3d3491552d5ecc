// The history database: every read, write and zeroing of a counter, and the logbook days
// read, kept in one SQLite file in the settings folder. Plain C++ for the window, the
// command line and the tests.
//
// Logbook days are kept per wagon and day: a newer read of a day replaces an older one, a
// zeroing removes nothing. A list of the wagons (table "wagons") is kept up to date with
// every entry, so that the history opens at once with thousands of wagons.
#pragma once

#include "Result.h"
#include "history/HistoryRecord.h"
#include "upkeep/KmDue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace odoline {

struct TWagonBook;
struct TWheelsetPassport;

// The file name of the history in the settings folder.
inline constexpr std::string_view HistoryDatabaseFileName = "Verlauf.sqlite";

// A wagon as the history list shows it: the values of its newest operation and of its logbook.
struct TWagonSummary {
    std::string Wagon;
    std::string LastAt;  // "YYYY-MM-DD hh:mm:ss" of the newest operation; empty when none
    std::optional<THistoryKind> LastKind;
    std::string Serial;
    std::optional<double> Km;
    std::optional<int> IL, IS1, IS2;
    std::optional<int> LastDay;  // newest logbook day
    // Mean "Tageskilometer" of the known days among the 90 days up to LastDay.
    std::optional<double> Avg90;
    int Days = 0;  // logbook days known
    int Operations = 0;
    std::string Workshop;  // of the newest operation (fleet); empty: this installation's, name not known
    // Mean "Tageskilometer" of the last 90 known days (RecentPace).
    std::optional<double> Pace{};
    // The kilometres since IL, IS1 and IS2 (KmSince); none without the date.
    std::optional<TKmSince> KmSinceIL{}, KmSinceIS1{}, KmSinceIS2{};
    std::string Hints{};  // the wagon's plausibility hints, joined (HintsText); empty: none
};

struct THistoryOperation {
    THistoryKind Kind = THistoryKind::Read;
    std::string At;
    std::string Serial;
    std::string Firmware;
    std::string Operator;
    std::optional<double> Km;
    std::optional<int> ZeroDay{};  // the zeroing date its counter reported; none when not known
    std::string File;
    std::vector<std::string> Record;
    std::vector<std::string> Unconfirmed;  // THistoryEntry::Unconfirmed
    std::string Workshop;  // the workshop that made it (fleet); empty: this installation's, name not known
    bool Sent = false;     // the fleet server has it
};

// What the history knows of the fleet server (HistoryOutbox.cpp).
struct TFleetState {
    std::string Origin;    // this installation's id in the fleet, made at the first use
    std::string FleetId;   // the server whose marks these are; empty: none yet
    std::string Cursor;    // where fetching goes on ("<transaction>:<number>"); empty: from the start
    std::string Workshop;  // this installation's workshop as the server named it; empty: not known yet
    std::string LastSync;  // "YYYY-MM-DD hh:mm:ss" of the last complete sync; empty: none
};

// A logbook entry as the counter gave it: its index, the kilometres and the date text.
struct TRawLogEntry {
    int Index = 0;
    float Km = 0.0F;
    std::string Date;
};

class THistoryDatabase {
public:
    // The schema this program writes; an older file is migrated when opened, a newer one is
    // refused (a newer program may have changed what the columns mean).
    static constexpr int SchemaVersion = 6;

    THistoryDatabase() = default;
    ~THistoryDatabase();
    THistoryDatabase(const THistoryDatabase&) = delete;
    THistoryDatabase& operator=(const THistoryDatabase&) = delete;

    // Opens or creates the file (a link at the name is not followed), switches it to WAL and
    // migrates it. The file and its journals must be the user's own (CheckHistoryFiles): a
    // file planted by another user is refused before SQLite reads it. Not ok with a German
    // message naming the file and the reason.
    TResult Open(const std::string& path);
    void Close();
    bool IsOpen() const noexcept { return db_ != nullptr; }
    const std::string& Path() const noexcept { return path_; }
    // How long a write waits for another program that holds the file (default 2 s).
    void SetBusyTimeoutMs(int ms);

    // Adds an entry and its logbook days under HistoryFilingName, and brings the wagon's list
    // line up to date; in a transaction of its own unless a THistoryTransaction is open.
    // added (when given) is false when the entry's file is already in the history.
    TResult Record(const THistoryEntry& entry, bool* added = nullptr);

    // Whether an entry made from this export file name is in the history.
    bool KnowsFile(std::string_view fileName);
    // Whether the export folders were imported once (the first start).
    bool ImportDone();
    TResult SetImportDone();

    // The wagons whose number contains search (letter case ignored), by wagon number.
    TResult Wagons(std::vector<TWagonSummary>& wagons, std::string_view search = {});
    // One wagon's operations, newest first.
    TResult Operations(std::string_view wagon, std::vector<THistoryOperation>& operations);
    // One wagon's logbook, oldest day first.
    TResult Logbook(std::string_view wagon, std::vector<TLogbookDay>& days);
    // The days on which the wagon's counter was zeroed: the zeroings recorded and the
    // zeroing dates its counter reported, oldest first, each once.
    TResult ZeroingDays(std::string_view wagon, std::vector<int>& days);

    // --- Planning, wheelsets and hints (HistoryFacts.cpp) ---

    // Everything known of one wagon: its operations, oldest first, and its logbook days.
    TResult Book(std::string_view wagon, TWagonBook& book);
    // The passport of the wheelset with this number (WheelsetKey: letter case and blanks do
    // not matter); no fitment when the history never saw it.
    TResult Passport(std::string_view number, TWheelsetPassport& passport);
    // The hints across wagons (FleetHints), by wagon.
    TResult FleetHintsOfHistory(std::map<std::string, std::vector<std::string>>& hints);

    // --- The fleet server's outbox and what was fetched from it (HistoryOutbox.cpp). Every
    // entry has a global id; this installation's own ones (Workshop empty) wait with Sent
    // false until the server has them, the fleet's ones come in with their workshop. ---

    // The fleet's state; the installation's id is made at the first call.
    TResult FleetState(TFleetState& state);
    // The server is another fleet than the one the marks belong to: every own entry waits to
    // be sent again (handing in is idempotent) and fetching starts from the beginning.
    TResult JoinFleet(const std::string& fleetId);
    // Own entries the server does not have yet, at most limit, by wagon, each with the
    // logbook days it is the newest read of.
    TResult Unsent(int limit, std::vector<THistoryEntry>& entries);
    TResult UnsentCount(int& count);
    // The server has these entries and named this installation's workshop so.
    TResult MarkSent(const std::vector<std::string>& ids, const std::string& workshop);
    // The server refused these entries for what they hold: they wait no longer, so that the
    // others are not held up (a server of another fleet is offered them again).
    TResult MarkRefused(const std::vector<std::string>& ids);
    // Entries fetched from the server and the cursor after them, in one transaction: both or
    // neither. An entry that is here already is skipped.
    TResult RecordFetched(const std::vector<THistoryEntry>& entries, const std::string& cursor);
    // A sync that went through: its time.
    TResult SetLastSync(const std::string& at);
    // Whether any entry came from another installation of the fleet.
    bool HasFleetEntries();
    // The logbook entries kept of the counter with this serial number since the zeroing with
    // this stamp ("DD.MM.YY-hh:mm"), by index; empty when none are kept.
    TResult RawLogbook(std::string_view serial, std::string_view zeroing, std::vector<TRawLogEntry>& entries);
    // Keeps the entries of a complete read of that counter (ascending indexes ending at its
    // last index), those from fromIndex on: the kept ones below it stay, those of other
    // zeroings and past the last index go.
    TResult KeepRawLogbook(std::string_view serial, std::string_view zeroing,
                           const std::vector<TRawLogEntry>& entries, int fromIndex = 0);

private:
    friend class THistoryTransaction;

    TResult Exec(const char* sql);
    TResult Failure(int code, std::string_view doing) const;
    TResult Migrate();
    TResult MigrateToVersion3();
    TResult MigrateFleetColumns();
    // refresh: work out every wagon's figures (a file with a wagon list of before).
    TResult MigrateUpkeep(bool refresh);
    TResult RefreshFacts(const std::string& wagon);
    TResult SetSetting(const char* key, const std::string& value);
    TResult SetSentMark(const std::vector<std::string>& ids, int sent);
    std::string Setting(const char* key);
    TResult MigrateToRawLogbook();
    TResult RefreshWagon(const std::string& wagon);
    // refresh (RefreshWagon, RefreshFacts) for every wagon of the list.
    TResult RefreshEveryWagon(TResult (THistoryDatabase::*refresh)(const std::string&));
    TResult RefreshPending();
    template <typename T, typename Make>
    TResult ReadRows(const char* sql, std::string_view key, std::vector<T>& rows, Make make);

    sqlite3* db_ = nullptr;
    std::string path_;
    int busyTimeoutMs_ = 2000;
    bool batch_ = false;             // a THistoryTransaction is open
    bool batchFailed_ = false;       // a Record in it failed: it must not commit
    std::set<std::string> pending_;  // wagons whose list line waits for the commit
};

// A transaction on the history: begun by the constructor, rolled back by the destructor
// unless Commit() succeeded, so that an early return or an exception leaves nothing half
// written. Many entries in one (an import): the list lines are brought up to date once, at
// the commit, and a Record that failed in between makes Commit roll everything back. One at
// a time per database; the database must outlive it.
class THistoryTransaction {
public:
    explicit THistoryTransaction(THistoryDatabase& db);
    ~THistoryTransaction();
    THistoryTransaction(const THistoryTransaction&) = delete;
    THistoryTransaction& operator=(const THistoryTransaction&) = delete;

    // Whether it began; not ok with the reason (history not open, file locked by another
    // program), and then there is nothing to commit.
    const TResult& Begun() const noexcept { return begun_; }
    // Brings the list lines up to date and commits. Not ok, with everything rolled back, when
    // it did not begin, a Record in it failed or the file refused the commit; a second call
    // gives the first one's result.
    TResult Commit();

private:
    void Rollback() noexcept;

    THistoryDatabase& db_;
    TResult begun_;
    TResult committed_;
    bool open_ = false;  // begun, neither committed nor rolled back
};

// The German message for a failure of the history file: file, what was done, reason.
std::string HistoryFailureText(const std::string& path, std::string_view doing, std::string_view reason);

}  // namespace odoline
