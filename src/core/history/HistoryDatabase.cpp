#include "history/HistoryDatabase.h"

#include "history/HistoryFiles.h"
#include "history/SqliteStatement.h"
#include "text/TextLines.h"
#include "upkeep/Plausibility.h"

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace odoline {

namespace {

// The first schema: operations and logbook days.
constexpr const char* SchemaVersion1 = R"sql(
CREATE TABLE operations(
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  kind TEXT NOT NULL,
  wagon TEXT NOT NULL,
  serial TEXT NOT NULL DEFAULT '',
  firmware TEXT NOT NULL DEFAULT '',
  operator TEXT NOT NULL DEFAULT '',
  km REAL,
  il INTEGER,
  is1 INTEGER,
  is2 INTEGER,
  zero_day INTEGER,
  record TEXT NOT NULL DEFAULT '',
  file TEXT UNIQUE
);
CREATE INDEX operations_wagon ON operations(wagon, at);
CREATE TABLE logbook(
  wagon TEXT NOT NULL,
  day INTEGER NOT NULL,
  km REAL NOT NULL,
  day_km REAL NOT NULL,
  serial TEXT NOT NULL DEFAULT '',
  PRIMARY KEY(wagon, day)
) WITHOUT ROWID;
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
PRAGMA user_version = 1;
)sql";

// Version 2: when a day was read (an import of older files must not replace a newer read),
// and the list of wagons kept up to date with every entry.
constexpr const char* SchemaVersion2 = R"sql(
ALTER TABLE logbook ADD COLUMN seen INTEGER NOT NULL DEFAULT 0;
CREATE TABLE wagons(
  wagon TEXT PRIMARY KEY,
  last_at TEXT,
  last_kind TEXT,
  serial TEXT,
  km REAL,
  il INTEGER,
  is1 INTEGER,
  is2 INTEGER,
  last_day INTEGER,
  avg90 REAL,
  days INTEGER NOT NULL DEFAULT 0,
  operations INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
PRAGMA user_version = 2;
)sql";

// Version 3: the values a write or a zeroing that broke off sent without confirmation (its
// kinds "schreiben-abgebrochen" and "nullstellung-unbestaetigt" are new as well). Entries of
// counters without a wagon number move from the empty name to their serial number.
constexpr const char* SchemaVersion3 = R"sql(
ALTER TABLE operations ADD COLUMN unconfirmed TEXT NOT NULL DEFAULT '';
PRAGMA user_version = 3;
)sql";

// Version 5 (after the fleet server's 4): the logbook entries as each counter gave them, per
// serial number and zeroing stamp, so that a counter read again is asked only for what is new.
// A step of its own: renumbered when it lands in another order.
constexpr int RawLogbookSchemaVersion = 5;
constexpr const char* SchemaRawLogbook = R"sql(
CREATE TABLE logbook_raw(
  serial TEXT NOT NULL,
  zeroing TEXT NOT NULL,
  idx INTEGER NOT NULL,
  km REAL NOT NULL,
  date TEXT NOT NULL,
  PRIMARY KEY(serial, zeroing, idx)
) WITHOUT ROWID;
PRAGMA user_version = 5;
)sql";

std::string Reason(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Die Datei wird von einem anderen Programm benutzt (gesperrt).";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "Die Datei ist schreibgeschützt.";
    case SQLITE_CANTOPEN:
        return "Die Datei kann nicht geöffnet oder angelegt werden.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Die Datei ist beschädigt oder keine Verlaufsdatei.";
    case SQLITE_FULL:
        return "Der Datenträger ist voll.";
    case SQLITE_IOERR:
        return "Lese- oder Schreibfehler auf dem Datenträger.";
    default:
        return std::string("SQLite-Fehler ") + std::to_string(code) + " (" + sqlite3_errstr(code) + ").";
    }
}

// A row of the wagon list: wagon, last_at, last_kind, serial, km, il, is1, is2, last_day,
// avg90, days, operations, workshop, pace, km_il, unknown_il, km_is1, unknown_is1, km_is2,
// unknown_is2, hints.
TWagonSummary WagonOf(const TStatement& q)
{
    TWagonSummary w;
    w.Wagon = q.Text(0);
    w.LastAt = q.Text(1);
    w.LastKind = HistoryKindFromKey(q.Text(2));
    w.Serial = q.Text(3);
    w.Km = q.OptReal(4);
    w.IL = q.OptInt(5);
    w.IS1 = q.OptInt(6);
    w.IS2 = q.OptInt(7);
    w.LastDay = q.OptInt(8);
    w.Avg90 = q.OptReal(9);
    w.Days = q.Int(10);
    w.Operations = q.Int(11);
    w.Workshop = q.Text(12);
    w.Pace = q.OptReal(13);
    std::optional<TKmSince>* since[] = {&w.KmSinceIL, &w.KmSinceIS1, &w.KmSinceIS2};
    for (int i = 0; i < 3; ++i)
        if (!q.Null(14 + 2 * i))
            *since[i] = TKmSince{q.Real(14 + 2 * i), 0, q.Int(15 + 2 * i)};
    w.Hints = q.Text(20);
    return w;
}

// A row of the operations: kind, at, serial, firmware, operator, km, file, record, unconfirmed,
// workshop, sent, zero_day.
THistoryOperation OperationOf(const TStatement& q)
{
    THistoryOperation o;
    o.Kind = HistoryKindFromKey(q.Text(0)).value_or(THistoryKind::Read);
    o.At = q.Text(1);
    o.Serial = q.Text(2);
    o.Firmware = q.Text(3);
    o.Operator = q.Text(4);
    o.Km = q.OptReal(5);
    o.File = q.Text(6);
    o.Record = SplitLines(q.Text(7));
    o.Unconfirmed = SplitLines(q.Text(8));
    o.Workshop = q.Text(9);
    o.Sent = q.Int(10) == 1;
    o.ZeroDay = q.OptInt(11);
    return o;
}

}  // namespace

std::string HistoryFailureText(const std::string& path, std::string_view doing, std::string_view reason)
{
    return "Der Verlauf konnte nicht " + std::string(doing) + ".\r\rDatei: " + path + "\r" +
           std::string(reason);
}

THistoryDatabase::~THistoryDatabase() { Close(); }

void THistoryDatabase::Close()
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    batch_ = false;
    pending_.clear();
}

void THistoryDatabase::SetBusyTimeoutMs(int ms)
{
    busyTimeoutMs_ = ms;
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

TResult THistoryDatabase::Failure(int code, std::string_view doing) const
{
    TResult r;
    r.ok = false;
    r.osError = code;
    r.message = HistoryFailureText(path_, doing, Reason(code));
    return r;
}

TResult THistoryDatabase::Exec(const char* sql)
{
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? TResult::Success() : Failure(code, "gespeichert werden");
}

TResult THistoryDatabase::Open(const std::string& path)
{
    Close();
    path_ = path;
    if (TResult r = CheckHistoryFiles(path); !r)
        return r;
    const int code = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        TResult r = Failure(code, "geöffnet werden");
        Close();
        return r;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    sqlite3_extended_result_codes(db_, 1);
    TResult r = Migrate();
    if (!r)
        Close();
    return r;
}

TResult THistoryDatabase::Migrate()
{
    int version = 0;
    {
        TStatement q(db_, "PRAGMA user_version");
        if (!q.Step())
            return Failure(q.Code(), "geöffnet werden");
        version = q.Int(0);
    }
    if (version > SchemaVersion)
        return {false, 0,
                HistoryFailureText(path_, "geöffnet werden",
                                   "Die Datei stammt von einer neueren Version des Programms.")};
    // WAL: the window can read the history while odoline-cli records an operation. A file
    // that cannot switch (read-only) stays as it is; its writes fail later with the reason.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (version == SchemaVersion)
        return TResult::Success();

    // One transaction per run: a migration is done whole or not at all.
    THistoryTransaction migration(*this);
    if (!migration.Begun())
        return migration.Begun();
    if (version < 1)
        if (TResult r = Exec(SchemaVersion1); !r)
            return r;
    if (version < 2) {
        if (TResult r = Exec(SchemaVersion2); !r)
            return r;
        if (TResult r = Exec("INSERT OR IGNORE INTO wagons(wagon) SELECT wagon FROM operations UNION SELECT "
                             "wagon FROM logbook");
            !r)
            return r;
    }
    if (version < 3)
        if (TResult r = Exec(SchemaVersion3); !r)
            return r;
    if (version < 4)
        if (TResult r = MigrateFleetColumns(); !r)
            return r;
    if (version < RawLogbookSchemaVersion)
        if (TResult r = MigrateToRawLogbook(); !r)
            return r;
    // A file of before has its wagon list; one older than version 2 gets it whole below.
    if (version < 6)
        if (TResult r = MigrateUpkeep(version >= 2); !r)
            return r;
    // The wagon list of a file without one, made in the schema that is now the file's.
    if (version < 2)
        if (TResult r = RefreshEveryWagon(&THistoryDatabase::RefreshWagon); !r)
            return r;
    if (version < 3)
        if (TResult r = MigrateToVersion3(); !r)
            return r;
    return migration.Commit();
}

TResult THistoryDatabase::MigrateToRawLogbook() { return Exec(SchemaRawLogbook); }

TResult THistoryDatabase::RawLogbook(std::string_view serial, std::string_view zeroing,
                                     std::vector<TRawLogEntry>& entries)
{
    entries.clear();
    if (!db_)
        return {false, 0, HistoryFailureText(path_, "gelesen werden", "Der Verlauf ist nicht geöffnet.")};
    TStatement q(db_,
                 "SELECT idx, km, date FROM logbook_raw WHERE serial = ?1 AND zeroing = ?2 ORDER BY idx");
    q.Bind(1, serial).Bind(2, zeroing);
    while (q.Step())
        entries.push_back({q.Int(0), static_cast<float>(q.Real(1)), q.Text(2)});
    if (!q.Ok()) {
        entries.clear();
        return Failure(q.Code(), "gelesen werden");
    }
    return TResult::Success();
}

TResult THistoryDatabase::KeepRawLogbook(std::string_view serial, std::string_view zeroing,
                                         const std::vector<TRawLogEntry>& entries, int fromIndex)
{
    THistoryTransaction t(*this);
    if (!t.Begun())
        return t.Begun();
    {
        // Only the counter's present logbook is of use: not those before its last zeroing,
        // nor entries past its last index.
        TStatement q(db_, "DELETE FROM logbook_raw WHERE serial = ?1 AND (zeroing <> ?2 OR idx > ?3)");
        q.Bind(1, serial).Bind(2, zeroing).Bind(3, entries.empty() ? -1 : entries.back().Index);
        q.Step();
        if (!q.Ok())
            return Failure(q.Code(), "gespeichert werden");
    }
    TStatement q(
        db_,
        "INSERT OR REPLACE INTO logbook_raw(serial, zeroing, idx, km, date) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const TRawLogEntry& e : entries) {
        if (e.Index < fromIndex)
            continue;
        q.Reset();
        q.Bind(1, serial)
            .Bind(2, zeroing)
            .Bind(3, e.Index)
            .Bind(4, static_cast<double>(e.Km))
            .Bind(5, e.Date);
        q.Step();
        if (!q.Ok())
            return Failure(q.Code(), "gespeichert werden");
    }
    return t.Commit();
}

TResult THistoryDatabase::RefreshEveryWagon(TResult (THistoryDatabase::*refresh)(const std::string&))
{
    std::vector<std::string> wagons;
    {
        TStatement q(db_, "SELECT wagon FROM wagons");
        while (q.Step())
            wagons.push_back(q.Text(0));
        if (!q.Ok())
            return Failure(q.Code(), "umgestellt werden");
    }
    for (const std::string& w : wagons)
        if (TResult r = (this->*refresh)(w); !r)
            return r;
    return TResult::Success();
}

// Version 3's moves, run after the columns of every version are there (the wagon lines they
// refresh have the fleet's columns of version 4).
TResult THistoryDatabase::MigrateToVersion3()
{
    // What was filed under the empty name goes under the name an entry gets now.
    std::set<std::string> names;
    for (const char* sql : {"SELECT DISTINCT serial FROM operations WHERE wagon = ''",
                            "SELECT DISTINCT serial FROM logbook WHERE wagon = ''"}) {
        TStatement q(db_, sql);
        while (q.Step())
            names.insert(q.Text(0));
        if (!q.Ok())
            return Failure(q.Code(), "umgestellt werden");
    }
    for (const char* sql : {"UPDATE operations SET wagon = ?1 WHERE wagon = '' AND serial = ?2",
                            "UPDATE OR IGNORE logbook SET wagon = ?1 WHERE wagon = '' AND serial = ?2"})
        for (const std::string& serial : names) {
            TStatement q(db_, sql);
            q.Bind(1, HistoryFilingName({}, serial)).Bind(2, serial);
            q.Step();
            if (!q.Ok())
                return Failure(q.Code(), "umgestellt werden");
        }
    if (names.empty())
        return TResult::Success();
    for (const std::string& serial : names)
        if (TResult r = RefreshWagon(HistoryFilingName({}, serial)); !r)
            return r;
    if (TResult r = RefreshWagon(""); !r)
        return r;
    return Exec("DELETE FROM wagons WHERE wagon = '' AND operations = 0 AND days = 0");
}

THistoryTransaction::THistoryTransaction(THistoryDatabase& db) : db_(db)
{
    if (!db_.db_) {
        begun_ = HistoryNotOpen();
        return;
    }
    begun_ = db_.Exec("BEGIN IMMEDIATE");
    if (!begun_)
        return;
    open_ = true;
    db_.batch_ = true;
    db_.batchFailed_ = false;
    db_.pending_.clear();
}

THistoryTransaction::~THistoryTransaction()
{
    if (open_)
        Rollback();
}

void THistoryTransaction::Rollback() noexcept
{
    open_ = false;
    db_.batch_ = false;
    db_.pending_.clear();
    // Also after a failed COMMIT: whatever of the transaction is left goes. Where there is
    // nothing left, SQLite says so, and that is no failure.
    if (db_.db_)
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

TResult THistoryTransaction::Commit()
{
    if (!open_)
        return begun_ ? committed_ : begun_;
    TResult r = db_.batchFailed_ ? TResult{false, 0, {}} : db_.RefreshPending();
    if (!r && r.message.empty())
        r = db_.Failure(SQLITE_ERROR, "gespeichert werden");
    if (r) {
        open_ = false;
        db_.batch_ = false;
        db_.pending_.clear();
        r = db_.Exec("COMMIT");
    }
    if (!r)
        Rollback();
    committed_ = r;
    return r;
}

TResult THistoryDatabase::RefreshPending()
{
    for (const std::string& w : pending_)
        if (TResult r = RefreshWagon(w); !r)
            return r;
    return TResult::Success();
}

TResult THistoryDatabase::RefreshWagon(const std::string& wagon)
{
    // The newest operation names the list line; the record (serial number, maintenance
    // dates) and the kilometres come from the newest operation that has them, since a zeroing
    // of a counter not read in that run carries neither (nor does a write that broke off: it
    // holds the values it confirmed, not the whole record).
    TStatement q(db_, R"sql(
WITH last AS (SELECT at, kind, workshop FROM operations WHERE wagon = ?1 ORDER BY at DESC, id DESC LIMIT 1),
     rec AS (SELECT il, is1, is2 FROM operations
             WHERE wagon = ?1 AND kind <> 'schreiben-abgebrochen'
               AND (record <> '' OR il IS NOT NULL OR is1 IS NOT NULL OR is2 IS NOT NULL)
             ORDER BY at DESC, id DESC LIMIT 1),
     book AS (SELECT max(day) AS last_day, count(*) AS days FROM logbook WHERE wagon = ?1)
INSERT OR REPLACE INTO wagons(wagon, last_at, last_kind, serial, km, il, is1, is2, last_day, avg90, days, operations,
                             last_workshop)
SELECT ?1, last.at, last.kind,
       (SELECT serial FROM operations WHERE wagon = ?1 AND serial <> '' ORDER BY at DESC, id DESC LIMIT 1),
       (SELECT km FROM operations WHERE wagon = ?1 AND km IS NOT NULL ORDER BY at DESC, id DESC LIMIT 1),
       rec.il, rec.is1, rec.is2, book.last_day,
       (SELECT avg(day_km) FROM logbook WHERE wagon = ?1 AND day > book.last_day - 90),
       book.days, (SELECT count(*) FROM operations WHERE wagon = ?1), last.workshop
FROM book LEFT JOIN last ON 1 LEFT JOIN rec ON 1)sql");
    q.Bind(1, wagon);
    q.Step();
    return q.Ok() ? RefreshFacts(wagon) : Failure(q.Code(), "gespeichert werden");
}

TResult THistoryDatabase::Record(const THistoryEntry& e, bool* added)
{
    if (added)
        *added = false;
    if (!db_)
        return HistoryNotOpen();
    // A transaction of its own unless one is open; a failure below rolls it back.
    std::optional<THistoryTransaction> own;
    if (!batch_) {
        own.emplace(*this);
        if (!own->Begun())
            return own->Begun();
    }
    auto fail = [&](int code) {
        batchFailed_ = true;
        return Failure(code, "gespeichert werden");
    };

    const std::string wagon = HistoryFilingName(e.Wagon, e.Serial);
    TStatement op(db_, R"sql(
INSERT INTO operations(at, kind, wagon, serial, firmware, operator, km, il, is1, is2, zero_day, record, file,
                       unconfirmed, gid, workshop, sent)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17) ON CONFLICT DO NOTHING)sql");
    op.Bind(1, e.At).Bind(2, HistoryKindKey(e.Kind)).Bind(3, wagon).Bind(4, e.Serial).Bind(5, e.Firmware);
    op.Bind(6, e.Operator).Bind(7, e.Km).Bind(8, e.IL).Bind(9, e.IS1).Bind(10, e.IS2).Bind(11, e.ZeroDay);
    op.Bind(12, JoinLines(e.Record)).Bind(14, JoinLines(e.Unconfirmed));
    if (e.File.empty())
        op.Bind(13, std::optional<int>());
    else
        op.Bind(13, e.File);
    // An entry of the fleet keeps its id and workshop and is on the server already.
    op.Bind(15, e.Id.empty() ? NewEntryId() : e.Id).Bind(16, e.Workshop).Bind(17, e.Workshop.empty() ? 0 : 1);
    op.Step();
    if (!op.Ok())
        return fail(op.Code());
    const bool isNew = sqlite3_changes(db_) > 0;

    if (isNew && !e.Logbook.empty()) {
        TStatement day(db_, R"sql(
INSERT INTO logbook(wagon, day, km, day_km, serial, seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT(wagon, day) DO UPDATE SET km = excluded.km, day_km = excluded.day_km,
  serial = excluded.serial, seen = excluded.seen WHERE excluded.seen >= logbook.seen)sql");
        const std::int64_t seen = HistoryTimeNumber(e.At);
        for (const TLogbookDay& d : e.Logbook) {
            day.Bind(1, wagon).Bind(2, d.Day).Bind(3, d.Km).Bind(4, d.DayKm).Bind(5, e.Serial).Bind(6, seen);
            day.Step();
            if (!day.Ok())
                return fail(day.Code());
            day.Reset();
        }
    }
    if (isNew)
        pending_.insert(wagon);
    if (added)
        *added = isNew;
    return own ? own->Commit() : TResult::Success();
}

bool THistoryDatabase::KnowsFile(std::string_view fileName)
{
    if (!db_)
        return false;
    TStatement q(db_, "SELECT 1 FROM operations WHERE file = ?1");
    q.Bind(1, fileName);
    return q.Step();
}

bool THistoryDatabase::ImportDone()
{
    if (!db_)
        return false;
    TStatement q(db_, "SELECT 1 FROM settings WHERE key = 'import'");
    return q.Step();
}

TResult THistoryDatabase::SetImportDone()
{
    return Exec("INSERT OR REPLACE INTO settings(key, value) VALUES ('import', 'ja')");
}

// Every row of a query whose parameter ?1 is key, one element of rows a row.
template <typename T, typename Make>
TResult THistoryDatabase::ReadRows(const char* sql, std::string_view key, std::vector<T>& rows, Make make)
{
    rows.clear();
    if (!db_)
        return HistoryNotOpen();
    TStatement q(db_, sql);
    q.Bind(1, key);
    const int code = AppendRows(q, rows, make);
    return code == SQLITE_OK ? TResult::Success() : Failure(code, "gelesen werden");
}

TResult THistoryDatabase::Wagons(std::vector<TWagonSummary>& wagons, std::string_view search)
{
    // instr on lower-case ASCII: a "%" or "_" typed into the search is no pattern.
    TResult r = ReadRows(R"sql(
SELECT wagon, last_at, last_kind, serial, km, il, is1, is2, last_day, avg90, days, operations,
       CASE ifnull(last_workshop, '') WHEN '' THEN ifnull((SELECT value FROM settings WHERE key = 'fleet_workshop'), '')
       ELSE last_workshop END,
       pace, km_il, unknown_il, km_is1, unknown_is1, km_is2, unknown_is2, hints
FROM wagons WHERE ?1 = '' OR instr(lower(wagon), ?1) > 0 ORDER BY wagon)sql",
                         LowerAsciiText(search), wagons, WagonOf);
    std::map<std::string, std::vector<std::string>> across;
    if (r)
        r = FleetHintsOfHistory(across);
    for (TWagonSummary& w : wagons)
        if (const auto it = across.find(w.Wagon); it != across.end()) {
            const std::string more = HintsText(it->second);
            w.Hints += (w.Hints.empty() ? "" : "; ") + more;
        }
    return r;
}

TResult THistoryDatabase::Operations(std::string_view wagon, std::vector<THistoryOperation>& operations)
{
    return ReadRows(R"sql(
SELECT kind, at, serial, firmware, operator, km, ifnull(file, ''), record, unconfirmed,
       CASE workshop WHEN '' THEN ifnull((SELECT value FROM settings WHERE key = 'fleet_workshop'), '')
       ELSE workshop END, sent, zero_day
FROM operations WHERE wagon = ?1 ORDER BY at DESC, id DESC)sql",
                    wagon, operations, OperationOf);
}

TResult THistoryDatabase::Logbook(std::string_view wagon, std::vector<TLogbookDay>& days)
{
    return ReadRows("SELECT day, km, day_km FROM logbook WHERE wagon = ?1 ORDER BY day", wagon, days,
                    [](const TStatement& q) {
                        return TLogbookDay{q.Int(0), q.Real(1), q.Real(2)};
                    });
}

TResult THistoryDatabase::ZeroingDays(std::string_view wagon, std::vector<int>& days)
{
    // A zeroing's own day is its date; the dates counters reported are their zeroing dates.
    return ReadRows(R"sql(
SELECT CAST(julianday(substr(at, 1, 10)) - julianday('1899-12-30') AS INTEGER) AS d FROM operations
WHERE wagon = ?1 AND kind = 'nullstellung'
UNION SELECT zero_day FROM operations WHERE wagon = ?1 AND zero_day IS NOT NULL ORDER BY 1)sql",
                    wagon, days, [](const TStatement& q) { return q.Int(0); });
}

}  // namespace odoline
