// The history's side of the fleet server: every entry's global id and sent mark, the
// outbox of this installation's own entries, the entries fetched from the fleet, and what
// the history remembers of the server (settings "fleet_...").
#include "history/HistoryDatabase.h"

#include "history/SqliteStatement.h"
#include "text/TextLines.h"

#include <algorithm>

namespace odoline {

namespace {

// Version 4: every entry's id in the fleet, the workshop that made it (empty: this
// installation) and whether the fleet server has it; the wagon list names the workshop of
// the newest operation.
constexpr const char* SchemaVersion4 = R"sql(
ALTER TABLE operations ADD COLUMN gid TEXT;
ALTER TABLE operations ADD COLUMN workshop TEXT NOT NULL DEFAULT '';
ALTER TABLE operations ADD COLUMN sent INTEGER NOT NULL DEFAULT 0;
ALTER TABLE wagons ADD COLUMN last_workshop TEXT;
CREATE UNIQUE INDEX operations_gid ON operations(gid);
CREATE INDEX operations_unsent ON operations(wagon, id) WHERE sent = 0;
-- Days of the first schema do not say which read gave them: the wagon's newest read, with
-- which they go to the fleet server.
UPDATE logbook SET seen = ifnull((SELECT CAST(replace(replace(replace(max(o.at), '-', ''), ' ', ''), ':', '')
                                              AS INTEGER)
                                  FROM operations o WHERE o.wagon = logbook.wagon AND o.kind = 'lesen'), 0)
WHERE seen = 0;
PRAGMA user_version = 4;
)sql";

constexpr const char* OriginKey = "fleet_origin";
constexpr const char* FleetIdKey = "fleet_id";
constexpr const char* CursorKey = "fleet_cursor";
constexpr const char* WorkshopKey = "fleet_workshop";
constexpr const char* LastSyncKey = "fleet_last_sync";

}  // namespace

TResult THistoryDatabase::MigrateFleetColumns()
{
    if (TResult r = Exec(SchemaVersion4); !r)
        return r;
    // The entries of before get their ids now; they wait to be sent like every new one.
    std::vector<std::int64_t> rows;
    {
        TStatement q(db_, "SELECT id FROM operations");
        while (q.Step())
            rows.push_back(q.Int64(0));
        if (!q.Ok())
            return Failure(q.Code(), "umgestellt werden");
    }
    TStatement set(db_, "UPDATE operations SET gid = ?1 WHERE id = ?2");
    for (const std::int64_t row : rows) {
        set.Bind(1, NewEntryId()).Bind(2, row);
        set.Step();
        if (!set.Ok())
            return Failure(set.Code(), "umgestellt werden");
        set.Reset();
    }
    return TResult::Success();
}

std::string THistoryDatabase::Setting(const char* key)
{
    TStatement q(db_, "SELECT value FROM settings WHERE key = ?1");
    q.Bind(1, std::string_view(key));
    return q.Step() ? q.Text(0) : std::string();
}

TResult THistoryDatabase::SetSetting(const char* key, const std::string& value)
{
    TStatement q(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)");
    q.Bind(1, std::string_view(key)).Bind(2, value);
    q.Step();
    return q.Ok() ? TResult::Success() : Failure(q.Code(), "gespeichert werden");
}

TResult THistoryDatabase::FleetState(TFleetState& state)
{
    state = {};
    if (!db_)
        return HistoryNotOpen();
    state.Origin = Setting(OriginKey);
    if (state.Origin.empty()) {
        state.Origin = NewEntryId();
        if (TResult r = SetSetting(OriginKey, state.Origin); !r)
            return r;
    }
    state.FleetId = Setting(FleetIdKey);
    state.Cursor = Setting(CursorKey);
    state.Workshop = Setting(WorkshopKey);
    state.LastSync = Setting(LastSyncKey);
    return TResult::Success();
}

TResult THistoryDatabase::JoinFleet(const std::string& fleetId)
{
    THistoryTransaction t(*this);
    if (!t.Begun())
        return t.Begun();
    TResult r = Exec("UPDATE operations SET sent = 0 WHERE workshop = ''");
    if (r)
        r = SetSetting(CursorKey, "");
    if (r)
        r = SetSetting(FleetIdKey, fleetId);
    return r ? t.Commit() : r;
}

TResult THistoryDatabase::Unsent(int limit, std::vector<THistoryEntry>& entries)
{
    entries.clear();
    if (!db_)
        return HistoryNotOpen();
    TStatement q(db_, R"sql(
SELECT kind, at, wagon, serial, firmware, operator, km, il, is1, is2, zero_day, record, ifnull(file, ''), gid,
       unconfirmed
FROM operations WHERE sent = 0 AND workshop = '' ORDER BY wagon, id LIMIT ?1)sql");
    q.Bind(1, limit);
    while (q.Step()) {
        THistoryEntry& e = entries.emplace_back();
        e.Kind = HistoryKindFromKey(q.Text(0)).value_or(THistoryKind::Read);
        e.At = q.Text(1);
        e.Wagon = q.Text(2);
        e.Serial = q.Text(3);
        e.Firmware = q.Text(4);
        e.Operator = q.Text(5);
        e.Km = q.OptReal(6);
        e.IL = q.OptInt(7);
        e.IS1 = q.OptInt(8);
        e.IS2 = q.OptInt(9);
        e.ZeroDay = q.OptInt(10);
        e.Record = SplitLines(q.Text(11));
        e.File = q.Text(12);
        e.Id = q.Text(13);
        e.Unconfirmed = SplitLines(q.Text(14));
    }
    if (!q.Ok())
        return Failure(q.Code(), "gelesen werden");
    // The days each read is the newest read of: a day that a later read replaced goes with
    // that one, so every day reaches the server once, with the read that counts.
    TStatement days(db_, "SELECT day, km, day_km FROM logbook WHERE wagon = ?1 AND seen = ?2 ORDER BY day");
    for (THistoryEntry& e : entries) {
        if (e.Kind != THistoryKind::Read)
            continue;
        days.Bind(1, e.Wagon).Bind(2, HistoryTimeNumber(e.At));
        while (days.Step())
            e.Logbook.push_back({days.Int(0), days.Real(1), days.Real(2)});
        if (!days.Ok())
            return Failure(days.Code(), "gelesen werden");
        days.Reset();
    }
    return TResult::Success();
}

TResult THistoryDatabase::UnsentCount(int& count)
{
    count = 0;
    if (!db_)
        return HistoryNotOpen();
    TStatement q(db_, "SELECT count(*) FROM operations WHERE sent = 0 AND workshop = ''");
    if (q.Step())
        count = q.Int(0);
    return q.Ok() ? TResult::Success() : Failure(q.Code(), "gelesen werden");
}

TResult THistoryDatabase::MarkSent(const std::vector<std::string>& ids, const std::string& workshop)
{
    THistoryTransaction t(*this);
    if (!t.Begun())
        return t.Begun();
    if (TResult r = SetSentMark(ids, 1); !r)
        return r;
    if (!workshop.empty() && workshop != Setting(WorkshopKey))
        if (TResult r = SetSetting(WorkshopKey, workshop); !r)
            return r;
    return t.Commit();
}

TResult THistoryDatabase::MarkRefused(const std::vector<std::string>& ids)
{
    THistoryTransaction t(*this);
    if (!t.Begun())
        return t.Begun();
    TResult r = SetSentMark(ids, 2);
    return r ? t.Commit() : r;
}

// sent: 0 waits, 1 the server has it, 2 the server refused it.
TResult THistoryDatabase::SetSentMark(const std::vector<std::string>& ids, int sent)
{
    TStatement q(db_, "UPDATE operations SET sent = ?2 WHERE gid = ?1");
    for (const std::string& id : ids) {
        q.Bind(1, id).Bind(2, sent);
        q.Step();
        if (!q.Ok())
            return Failure(q.Code(), "gespeichert werden");
        q.Reset();
    }
    return TResult::Success();
}

TResult THistoryDatabase::RecordFetched(const std::vector<THistoryEntry>& entries, const std::string& cursor)
{
    THistoryTransaction t(*this);
    if (!t.Begun())
        return t.Begun();
    for (THistoryEntry e : entries) {
        // The file is the other installation's: it names nothing here, and must not keep a
        // local export file of the same name from being imported.
        e.File.clear();
        if (TResult r = Record(e); !r)
            return r;
    }
    if (TResult r = SetSetting(CursorKey, cursor); !r)
        return r;
    return t.Commit();
}

TResult THistoryDatabase::SetLastSync(const std::string& at)
{
    if (!db_)
        return HistoryNotOpen();
    return SetSetting(LastSyncKey, at);
}

bool THistoryDatabase::HasFleetEntries()
{
    if (!db_)
        return false;
    TStatement q(db_, "SELECT 1 FROM operations WHERE workshop <> '' LIMIT 1");
    return q.Step();
}

}  // namespace odoline
