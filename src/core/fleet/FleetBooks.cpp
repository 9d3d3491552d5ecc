/*
 * Builds wagon books and wheelset passports from the fleet server's odoline.entries rows, so the
 * upkeep rules can run on server data. FleetWagonBook turns one wagon's rows into operations and a
 * per-day logbook. FleetPassport first asks the server which wagons' records might contain the
 * wheelset key. It then builds each of those wagons' books on the same connection and pools their
 * fitments, stopping at the first failed query.
 */
#include "fleet/FleetBooks.h"

#include "text/TextLines.h"

#include <map>

namespace odoline {

namespace {

// Sorting by at and then seq keeps operations oldest first, and rows with equal times stay in the
// order the server stored them. The logbook arrays are columns 6 to 8.
constexpr const char* BookSql = R"sql(
SELECT kind, at, serial, km, zero_day, record, days, day_end_km, day_km, workshop, unconfirmed, firmware, operator,
       file
FROM odoline.entries WHERE wagon = $1 ORDER BY at, seq)sql";

// The wagons whose records may name the wheelset: narrowed by the server, decided by the rules.
constexpr const char* CandidatesSql = R"sql(
SELECT DISTINCT wagon FROM odoline.entries
WHERE record <> '' AND strpos(upper(replace(record, ' ', '')), upper($1)) > 0 ORDER BY wagon)sql";

}  // namespace

TPgResult FleetWagonBook(TPgConnection& db, const std::string& wagon, TWagonBook& book)
{
    book = TWagonBook{};
    book.Wagon = wagon;
    TPgResult r = db.Exec(BookSql, TPgParams().Add(wagon));
    if (!r)
        return r;
    // Keyed by day number, so each day is kept once and book.Days comes out in ascending day
    // order.
    std::map<int, TKnownDay> days;
    for (int row = 0; row < r.Rows(); ++row) {
        THistoryOperation& o = book.Operations.emplace_back();
        o.Kind = HistoryKindFromKey(r.Text(row, 0)).value_or(THistoryKind::Read);
        o.At = r.Text(row, 1);
        o.Serial = r.Text(row, 2);
        o.Km = r.Real(row, 3);
        if (const auto zero = r.Int(row, 4))
            o.ZeroDay = static_cast<int>(*zero);
        o.Record = SplitLines(r.Text(row, 5));
        o.Workshop = r.Text(row, 9);
        o.Unconfirmed = SplitLines(r.Text(row, 10));
        o.Firmware = r.Text(row, 11);
        o.Operator = r.Text(row, 12);
        o.File = r.Text(row, 13);
        o.Sent = true;
        const std::vector<int> day = r.IntArray(row, 6);
        const std::vector<double> km = r.RealArray(row, 7), dayKm = r.RealArray(row, 8);
        const std::int64_t seen = HistoryTimeNumber(o.At);
        // Pairs the three parallel arrays by index and stops at the shortest one.
        for (std::size_t i = 0; i < day.size() && i < km.size() && i < dayKm.size(); ++i) {
            TKnownDay& d = days[day[i]];
            // Rows arrive sorted by at and seq, so with >= the latest read of a day wins. At equal
            // times the later-stored row wins. Example: day 12 read at 08:00 and again at 09:00
            // keeps the 09:00 kilometres.
            if (seen >= d.Seen)
                d = {day[i], km[i], dayKm[i], o.Serial, seen};
        }
    }
    for (auto& [day, d] : days)
        book.Days.push_back(std::move(d));
    return r;
}

TPgResult FleetPassport(TPgConnection& db, std::string_view number, TWheelsetPassport& passport)
{
    passport = TWheelsetPassport{};
    passport.Key = WheelsetKey(number);
    // An empty key returns an empty passport and a default result without querying the server.
    if (passport.Key.empty())
        return {};
    // The SQL only narrows the list with a space-stripped, case-insensitive substring match.
    // Whether a record really names the wheelset is decided by FitmentsOf.
    TPgResult candidates = db.Exec(CandidatesSql, TPgParams().Add(passport.Key));
    if (!candidates)
        return candidates;
    std::vector<TFitment> fitments;
    for (int row = 0; row < candidates.Rows(); ++row) {
        TWagonBook book;
        if (TPgResult r = FleetWagonBook(db, candidates.Text(row, 0), book); !r)
            return r;
        for (TFitment& f : FitmentsOf(book))
            fitments.push_back(std::move(f));
    }
    passport = PassportOf(number, fitments);
    // On success the candidates query's result is returned; each book's result is only checked for
    // failure.
    return candidates;
}

}  // namespace odoline
