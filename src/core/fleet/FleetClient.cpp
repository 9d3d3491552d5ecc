/*
 * Connects one installation to the fleet server. Check compares the server's schema version with
 * this program's and then reads the fleet id. HandIn sends local history entries through
 * odoline.hand_in, all inside one transaction. Fetch pages through the entries of other
 * installations using a (transaction, seq) cursor, which TFleetCursor can write as text and Parse
 * reads back. All calls share the single connection held by reference.
 */
#include "fleet/FleetClient.h"

#include "fleet/FleetSchema.h"
#include "text/TextLines.h"

namespace odoline {

namespace {

// Parameters must follow odoline.hand_in's signature in order. The last one, unconfirmed, has a
// default on the server but is always sent from here.
constexpr const char* HandInSql =
    "SELECT odoline.hand_in($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19)";

// Own rows come without their content: this installation has it.
constexpr const char* FetchSql = R"sql(
SELECT tx::text, seq, origin IS NOT DISTINCT FROM $3::uuid, id, workshop, kind, at, wagon, serial, firmware,
       operator, km, il, is1, is2, zero_day,
       CASE WHEN origin IS NOT DISTINCT FROM $3::uuid THEN NULL ELSE record END,
       CASE WHEN origin IS NOT DISTINCT FROM $3::uuid THEN NULL ELSE days END,
       CASE WHEN origin IS NOT DISTINCT FROM $3::uuid THEN NULL ELSE day_end_km END,
       CASE WHEN origin IS NOT DISTINCT FROM $3::uuid THEN NULL ELSE day_km END,
       CASE WHEN origin IS NOT DISTINCT FROM $3::uuid THEN NULL ELSE unconfirmed END
FROM odoline.entries
WHERE (tx, seq) > ($1::xid8, $2::bigint) AND tx < pg_snapshot_xmin(pg_current_snapshot())
ORDER BY tx, seq
LIMIT $4)sql";

// Column numbers follow FetchSql: 0 to 2 hold the cursor and the own-row flag, 3 to 15 the entry's
// fields, and 16 to 20 the content that comes back NULL for own rows.
THistoryEntry EntryOf(const TPgResult& r, int row)
{
    THistoryEntry e;
    e.Id = r.Text(row, 3);
    e.Workshop = r.Text(row, 4);
    e.Kind = HistoryKindFromKey(r.Text(row, 5)).value_or(THistoryKind::Read);
    e.At = r.Text(row, 6);
    e.Wagon = r.Text(row, 7);
    e.Serial = r.Text(row, 8);
    e.Firmware = r.Text(row, 9);
    e.Operator = r.Text(row, 10);
    e.Km = r.Real(row, 11);
    // Narrows the server's bigint to int. A NULL column stays nullopt instead of becoming day 0.
    const auto day = [&](int column) {
        const auto v = r.Int(row, column);
        return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
    };
    e.IL = day(12);
    e.IS1 = day(13);
    e.IS2 = day(14);
    e.ZeroDay = day(15);
    e.Record = SplitLines(r.Text(row, 16));
    const std::vector<int> days = r.IntArray(row, 17);
    const std::vector<double> km = r.RealArray(row, 18), dayKm = r.RealArray(row, 19);
    for (std::size_t i = 0; i < days.size() && i < km.size() && i < dayKm.size(); ++i)
        e.Logbook.push_back({days[i], km[i], dayKm[i]});
    e.Unconfirmed = SplitLines(r.Text(row, 20));
    return e;
}

}  // namespace

std::string TFleetCursor::Text() const { return Transaction + ":" + std::to_string(Number); }

TFleetCursor TFleetCursor::Parse(const std::string& text)
{
    const std::size_t colon = text.find(':');
    // An empty part on either side of the colon, or no colon at all, gives the start "0:0".
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return {};
    const std::string tx = text.substr(0, colon), number = text.substr(colon + 1);
    const auto digits = [](const std::string& s) {
        return s.find_first_not_of("0123456789") == std::string::npos;
    };
    // Any sign or other non-digit is rejected, so "-1:3" gives the start. Capping the number at 18
    // digits keeps std::stoll from overflowing. Example: "7301:42" gives transaction "7301" and
    // number 42.
    if (!digits(tx) || !digits(number) || tx.size() > 20 || number.size() > 18)
        return {};
    return {tx, std::stoll(number)};
}

TPgResult TFleetClient::Check(std::string& fleetId)
{
    int version = 0;
    if (TPgResult r = FleetSchemaVersionOf(db_, version); !r)
        return r;
    // Version 0 means the server has no odoline.meta table or no schema_version row. Each mismatch
    // returns its own message without reading the fleet id.
    if (version != FleetSchemaVersion) {
        const std::string v = std::to_string(version), mine = std::to_string(FleetSchemaVersion);
        if (version == 0)
            return {TPgStatus::Failed,
                    "Die Datenbank des Flottenservers hat kein Flottenschema (odoline-cli fleet "
                    "init legt es an)."};
        return {TPgStatus::Failed, version > FleetSchemaVersion
                                       ? "Der Flottenserver hat ein neueres Schema (Version " + v +
                                             ") als dieses Programm (Version " + mine +
                                             "): Odoline muss erneuert werden."
                                       : "Der Flottenserver hat ein älteres Schema (Version " + v +
                                             ") als dieses "
                                             "Programm (Version " +
                                             mine + "): odoline-cli fleet init bringt es auf den Stand."};
    }
    TPgResult r = db_.Exec("SELECT value FROM odoline.meta WHERE key = 'fleet_id'");
    if (r)
        fleetId = r.Text(0, 0);
    return r;
}

TPgResult TFleetClient::HandInOne(const THistoryEntry& e, const std::string& origin, std::string& workshop)
{
    std::vector<int> days;
    std::vector<double> km, dayKm;
    for (const TLogbookDay& d : e.Logbook) {
        days.push_back(d.Day);
        km.push_back(d.Km);
        dayKm.push_back(d.DayKm);
    }
    TPgParams p;
    // The order must match $1 to $19 in HandInSql.
    p.Add(e.Id).Add(origin).Add(HistoryKindKey(e.Kind)).Add(e.At).Add(e.Wagon).Add(e.Serial).Add(e.Firmware);
    p.Add(e.Operator)
        .Add(e.Km)
        .Add(e.IL)
        .Add(e.IS1)
        .Add(e.IS2)
        .Add(e.ZeroDay)
        .Add(JoinLines(e.Record))
        .Add(e.File);
    p.AddArray(days).AddArray(km).AddArray(dayKm).Add(JoinLines(e.Unconfirmed));
    TPgResult r = db_.Exec(HandInSql, p);
    if (r)
        workshop = r.Text(0, 0);
    return r;
}

TPgResult TFleetClient::HandIn(const std::vector<THistoryEntry>& entries, const std::string& origin,
                               std::string& workshop)
{
    TPgResult r = db_.Exec("BEGIN");
    // The loop stops at the first failed statement, and a failed BEGIN means nothing is sent.
    // hand_in skips any id the server already has, so handing the same entries in again adds no
    // rows.
    for (std::size_t i = 0; r && i < entries.size(); ++i)
        r = HandInOne(entries[i], origin, workshop);
    if (r)
        return db_.Exec("COMMIT");
    // ROLLBACK undoes the entries already sent in this transaction. Its own result is dropped so
    // that the first error is what gets returned.
    if (db_.IsOpen())
        db_.Exec("ROLLBACK");
    return r;
}

TPgResult TFleetClient::Fetch(const TFleetCursor& after, int limit, const std::string& origin,
                              TFetchedEntries& fetched)
{
    // after may be fetched.Next itself.
    const TFleetCursor start = after;
    // The copy in start is needed because resetting fetched would also reset the cursor if after
    // aliases fetched.Next.
    fetched = {};
    // If no rows come back, Next stays at start.
    fetched.Next = start;
    TPgResult r =
        db_.Exec(FetchSql, TPgParams().Add(start.Transaction).Add(start.Number).Add(origin).Add(limit));
    if (!r)
        return r;
    fetched.Rows = r.Rows();
    for (int row = 0; row < r.Rows(); ++row) {
        // Next also advances over own rows, so a page made only of own rows still moves the cursor
        // on. Rows counts these rows but Entries does not.
        fetched.Next = {r.Text(row, 0), r.Int(row, 1).value_or(0)};
        // Column 2 is 't' only when the row's origin equals this installation's id. A NULL origin
        // never counts as own when an id is given.
        if (r.Text(row, 2) != "t")
            fetched.Entries.push_back(EntryOf(r, row));
    }
    return r;
}

}  // namespace odoline
