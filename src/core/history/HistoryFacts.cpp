// What the history derives from a wagon's entries for maintenance planning, the wheelset
// passport and the plausibility hints. The rules are those of src/core/upkeep; the history
// keeps their results per wagon (columns of "wagons", table "fitments") up to date with every
// entry, so that the list of 50,000 wagons and a wheelset's look-up need not read every day.
#include "history/HistoryDatabase.h"

#include "history/SqliteStatement.h"
#include "text/TextLines.h"
#include "upkeep/Plausibility.h"

#include <sqlite3.h>

#include <algorithm>

namespace odoline {

namespace {

// Version 6: the kilometres since each maintenance, the recent pace and the hints of every
// wagon; the fitments of the wheelsets, found by their number; counters found by their serial
// number.
constexpr const char* SchemaUpkeep = R"sql(
ALTER TABLE wagons ADD COLUMN pace REAL;
ALTER TABLE wagons ADD COLUMN km_il REAL;
ALTER TABLE wagons ADD COLUMN unknown_il INTEGER;
ALTER TABLE wagons ADD COLUMN km_is1 REAL;
ALTER TABLE wagons ADD COLUMN unknown_is1 INTEGER;
ALTER TABLE wagons ADD COLUMN km_is2 REAL;
ALTER TABLE wagons ADD COLUMN unknown_is2 INTEGER;
ALTER TABLE wagons ADD COLUMN hints TEXT NOT NULL DEFAULT '';
CREATE TABLE fitments(
  wagon TEXT NOT NULL,
  position INTEGER NOT NULL,
  first_at TEXT NOT NULL,
  key TEXT NOT NULL,
  number TEXT NOT NULL,
  first_day INTEGER NOT NULL,
  last_day INTEGER NOT NULL,
  last_at TEXT NOT NULL,
  first_kind TEXT NOT NULL,
  last_kind TEXT NOT NULL,
  km REAL NOT NULL,
  known_days INTEGER NOT NULL,
  unknown_days INTEGER NOT NULL,
  offset_km REAL,
  carries INTEGER NOT NULL,
  PRIMARY KEY(wagon, position, first_at)
) WITHOUT ROWID;
CREATE INDEX fitments_key ON fitments(key, wagon);
CREATE INDEX operations_serial ON operations(serial, wagon) WHERE serial <> '';
PRAGMA user_version = 6;
)sql";

// The column list shared by the insert in RefreshFacts and the selects in Passport and
// FleetHintsOfHistory. FitmentOf reads the columns by these positions, so any added or reordered
// column has to change all of these places together.
constexpr const char* FitmentColumns = "wagon, position, first_at, key, number, first_day, last_day, "
                                       "last_at, first_kind, last_kind, km, known_days, "
                                       "unknown_days, offset_km, carries";

// Builds one fitment from a row selected with FitmentColumns. A kind key that HistoryKindFromKey
// does not recognise becomes a read rather than making the read fail.
TFitment FitmentOf(const TStatement& q)
{
    TFitment f;
    f.Wagon = q.Text(0);
    f.Position = q.Int(1);
    f.FirstAt = q.Text(2);
    f.Key = q.Text(3);
    f.Number = q.Text(4);
    f.FirstDay = q.Int(5);
    f.LastDay = q.Int(6);
    f.LastAt = q.Text(7);
    f.FirstKind = HistoryKindFromKey(q.Text(8)).value_or(THistoryKind::Read);
    f.LastKind = HistoryKindFromKey(q.Text(9)).value_or(THistoryKind::Read);
    // Columns 10 to 12 (km, known_days, unknown_days) together make up the kilometres of the
    // fitment.
    f.Km = {q.Real(10), q.Int(11), q.Int(12)};
    f.OffsetKm = q.OptReal(13);
    // carries is stored as 0 or 1; any nonzero value counts as carrying the counter.
    f.CarriesCounter = q.Int(14) != 0;
    return f;
}

}  // namespace

// Applies schema version 6 and, only when refresh is set, fills the new wagon columns and the
// fitments table through RefreshFacts for each wagon. A failed schema step returns before any
// wagon is touched.
TResult THistoryDatabase::MigrateUpkeep(bool refresh)
{
    if (TResult r = Exec(SchemaUpkeep); !r)
        return r;
    return refresh ? RefreshEveryWagon(&THistoryDatabase::RefreshFacts) : TResult::Success();
}

// Fills book with a wagon's operations and logbook days. It is reset first, so nothing of an
// earlier wagon stays in it if a read fails. The operations end up in the reverse of the order
// Operations returns them.
TResult THistoryDatabase::Book(std::string_view wagon, TWagonBook& book)
{
    book = TWagonBook{};
    book.Wagon = std::string(wagon);
    if (TResult r = Operations(wagon, book.Operations); !r)
        return r;
    std::reverse(book.Operations.begin(), book.Operations.end());
    // The days are read in ascending day order.
    TStatement q(db_, "SELECT day, km, day_km, serial, seen FROM logbook WHERE wagon = ?1 ORDER BY day");
    q.Bind(1, wagon);
    const int code = AppendRows(q, book.Days, [](const TStatement& row) {
        return TKnownDay{row.Int(0), row.Real(1), row.Real(2), row.Text(3), row.Int64(4)};
    });
    return code == SQLITE_OK ? TResult::Success() : Failure(code, "gelesen werden");
}

// Recomputes one wagon's derived facts from its whole book. First its row in wagons gets the pace,
// the kilometres since each of the three maintenance dates and the hint text. Then its fitments
// are deleted and written again. Every step stops at the first database failure.
TResult THistoryDatabase::RefreshFacts(const std::string& wagon)
{
    TWagonBook book;
    if (TResult r = Book(wagon, book); !r)
        return r;
    // Index 0, 1 and 2 are il, is1 and is2. Index i binds to ?(3+2i) and ?(4+2i), so is1 (i = 1)
    // goes to ?5 and ?6.
    std::optional<int> dates[3];
    {
        TStatement q(db_, "SELECT il, is1, is2 FROM wagons WHERE wagon = ?1");
        q.Bind(1, wagon);
        // A wagon without a row leaves all three dates empty, and the update below then matches no
        // row.
        if (q.Step())
            for (int i = 0; i < 3; ++i)
                dates[i] = q.OptInt(i);
        if (!q.Ok())
            return Failure(q.Code(), "gespeichert werden");
    }
    TStatement set(db_, R"sql(
UPDATE wagons SET pace = ?2, km_il = ?3, unknown_il = ?4, km_is1 = ?5, unknown_is1 = ?6, km_is2 = ?7,
  unknown_is2 = ?8, hints = ?9 WHERE wagon = ?1)sql");
    set.Bind(1, wagon).Bind(2, RecentPace(book.Days));
    for (int i = 0; i < 3; ++i) {
        std::optional<TKmSince> since;
        // Without any logbook day nothing is known of the kilometres, not 0 km.
        if (dates[i] && !book.Days.empty())
            since = KmSince(book.Days, *dates[i]);
        // Both the kilometres and the unknown days are bound as NULL when the date is not set or
        // no logbook day exists.
        set.Bind(3 + 2 * i, since ? std::optional<double>(since->Km) : std::nullopt);
        set.Bind(4 + 2 * i, since ? std::optional<int>(since->UnknownDays) : std::nullopt);
    }
    set.Bind(9, HintsText(WagonHints(book)));
    set.Step();
    if (!set.Ok())
        return Failure(set.Code(), "gespeichert werden");

    // Deleting first removes the fitments the current book no longer yields. INSERT OR REPLACE
    // then only settles two fitments that share wagon, position and first_at, keeping the later
    // one.
    TStatement clear(db_, "DELETE FROM fitments WHERE wagon = ?1");
    clear.Bind(1, wagon);
    clear.Step();
    if (!clear.Ok())
        return Failure(clear.Code(), "gespeichert werden");
    TStatement add(db_, (std::string("INSERT OR REPLACE INTO fitments(") + FitmentColumns +
                         ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)")
                            .c_str());
    for (const TFitment& f : FitmentsOf(book)) {
        add.Bind(1, f.Wagon).Bind(2, f.Position).Bind(3, f.FirstAt).Bind(4, f.Key).Bind(5, f.Number);
        add.Bind(6, f.FirstDay).Bind(7, f.LastDay).Bind(8, f.LastAt).Bind(9, HistoryKindKey(f.FirstKind));
        add.Bind(10, HistoryKindKey(f.LastKind)).Bind(11, f.Km.Km).Bind(12, f.Km.KnownDays);
        add.Bind(13, f.Km.UnknownDays).Bind(14, f.OffsetKm).Bind(15, f.CarriesCounter ? 1 : 0);
        add.Step();
        if (!add.Ok())
            return Failure(add.Code(), "gespeichert werden");
        // Reset lets the same prepared statement take the next fitment's bindings.
        add.Reset();
    }
    return TResult::Success();
}

// Builds a wheelset's passport from every fitment of every wagon that a wheelset with this key was
// fitted to. The key is set before any check, so a caller still sees it when the history is not
// open or the read fails.
TResult THistoryDatabase::Passport(std::string_view number, TWheelsetPassport& passport)
{
    passport = TWheelsetPassport{};
    passport.Key = WheelsetKey(number);
    if (!db_)
        return HistoryNotOpen();
    // Every fitment of the wagons it was on: the changes name the wheelsets before and after it.
    std::vector<TFitment> fitments;
    TStatement q(db_, (std::string("SELECT ") + FitmentColumns +
                       " FROM fitments WHERE wagon IN (SELECT wagon FROM fitments WHERE key = ?1)")
                          .c_str());
    q.Bind(1, passport.Key);
    if (const int code = AppendRows(q, fitments, FitmentOf); code != SQLITE_OK)
        return Failure(code, "gelesen werden");
    // PassportOf replaces the whole passport, including the key set above.
    passport = PassportOf(number, fitments);
    return TResult::Success();
}

// Collects fleet-wide hints. FleetHints is given only the fitments of wheelset keys found on more
// than one wagon, and the sightings of counter serials found on more than one wagon. hints is
// cleared first, so a failure leaves it empty.
TResult THistoryDatabase::FleetHintsOfHistory(std::map<std::string, std::vector<std::string>>& hints)
{
    hints.clear();
    if (!db_)
        return HistoryNotOpen();
    std::vector<TFitment> fitments;
    {
        TStatement q(db_, (std::string("SELECT ") + FitmentColumns +
                           " FROM fitments WHERE key IN (SELECT key FROM fitments GROUP BY key "
                           "HAVING count(DISTINCT wagon) > 1)")
                              .c_str());
        if (const int code = AppendRows(q, fitments, FitmentOf); code != SQLITE_OK)
            return Failure(code, "gelesen werden");
    }
    std::vector<TSerialSighting> sightings;
    {
        TStatement q(db_, R"sql(
SELECT serial, wagon, at, kind FROM operations
WHERE serial <> '' AND serial IN (SELECT serial FROM operations WHERE serial <> '' GROUP BY serial
                                  HAVING count(DISTINCT wagon) > 1)
ORDER BY serial, wagon, at)sql");
        // Rows come ordered by serial, wagon and time, so runs of one serial on one wagon fold
        // into a single sighting. The first row of a run sets both its first and last time and
        // kind; each later row moves only the last. Example: serial S on wagon A at 08:00 and
        // 09:00, then on B at 10:00, gives A 08:00–09:00 and B 10:00–10:00.
        while (q.Step()) {
            const std::string serial = q.Text(0), wagon = q.Text(1), at = q.Text(2);
            const THistoryKind kind = HistoryKindFromKey(q.Text(3)).value_or(THistoryKind::Read);
            if (sightings.empty() || sightings.back().Serial != serial || sightings.back().Wagon != wagon)
                sightings.push_back({serial, wagon, at, at, kind, kind});
            sightings.back().LastAt = at;
            sightings.back().LastKind = kind;
        }
        if (!q.Ok())
            return Failure(q.Code(), "gelesen werden");
    }
    hints = FleetHints(fitments, sightings);
    return TResult::Success();
}

}  // namespace odoline
