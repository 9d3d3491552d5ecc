/*
 * Turns maintenance records into wheelset fitments, changes and passports. WheelsetsOfRecord reads
 * the six position fields of one record. FitmentsOf walks a wagon's operations in order and keeps
 * at most one open fitment per position; that fitment is closed when the position is empty or
 * shows another key. ChangesOf pairs fitments that follow each other at a position, and PassportOf
 * gathers one key's fitments, summed kilometres and changes.
 */
#include "upkeep/Wheelsets.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace odoline {

namespace {

bool IsRecordOfTheWagon(const THistoryOperation& op)
{
    // Empty records and writes that broke off are not treated as records of the wagon.
    return !op.Record.empty() && op.Kind != THistoryKind::WriteBroken;
}

}  // namespace

std::vector<TWheelsetInRecord> WheelsetsOfRecord(const std::vector<std::string>& record)
{
    std::vector<TWheelsetInRecord> wheelsets;
    // Holds a position number as text; for example, "3" marks position 3 as the one carrying the
    // counter.
    const std::string carrying(TrimmedExportValue(RecordFieldValue(record, "RadsatznummerLLZ").value_or("")));
    for (int n = 1; n <= WheelsetPositions; ++n) {
        const std::string position = std::to_string(n);
        const std::string_view number =
            TrimmedExportValue(RecordFieldValue(record, "Radsatznummer" + position).value_or(""));
        // A number made only of blanks gives an empty key, so the position counts as empty.
        if (WheelsetKey(number).empty())
            continue;
        const std::string_view offset =
            TrimmedExportValue(RecordFieldValue(record, "DifferenzRadsatz" + position + "/km").value_or(""));
        wheelsets.push_back({n, std::string(number), ParseExportNumber(offset), carrying == position});
    }
    return wheelsets;
}

std::string WheelsetKey(std::string_view number)
{
    std::string key;
    for (const char c : number)
        if (c != ' ')
            key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return key;
}

std::vector<TFitment> FitmentsOf(const TWagonBook& book)
{
    std::vector<TFitment> done;
    std::map<int, TFitment> open;  // by position
    for (const THistoryOperation& op : book.Operations) {
        const std::optional<int> day = HistoryDayOf(op.At);
        // Such operations are skipped entirely: they neither close nor extend any fitment.
        if (!IsRecordOfTheWagon(op) || !day)
            continue;
        std::map<int, TWheelsetInRecord> seen;
        for (TWheelsetInRecord& w : WheelsetsOfRecord(op.Record))
            seen.emplace(w.Position, std::move(w));
        for (int p = 1; p <= WheelsetPositions; ++p) {
            const auto now = seen.find(p);
            const auto was = open.find(p);
            // A fitment closes when its position is now empty or holds a different key. For
            // example, RS A, then a record without position 2, then RS A again gives two separate
            // fitments.
            if (was != open.end() &&
                (now == seen.end() || WheelsetKey(now->second.Number) != was->second.Key)) {
                done.push_back(std::move(was->second));
                open.erase(was);
            }
            if (now == seen.end())
                continue;
            TFitment& f = open[p];
            // A newly inserted entry has an empty Key, so only the first record of a span sets its
            // start fields.
            if (f.Key.empty()) {
                f.Key = WheelsetKey(now->second.Number);
                f.Wagon = book.Wagon;
                f.Position = p;
                f.FirstDay = *day;
                f.FirstAt = op.At;
                f.FirstKind = op.Kind;
            }
            // The number, end, offset and counter flag always follow the latest record of the
            // span.
            f.Number = now->second.Number;
            f.LastDay = *day;
            f.LastAt = op.At;
            f.LastKind = op.Kind;
            f.OffsetKm = now->second.OffsetKm;
            f.CarriesCounter = now->second.CarriesCounter;
        }
    }
    // Fitments still open at the end are kept, ending at their last record.
    for (auto& [position, f] : open)
        done.push_back(std::move(f));
    for (TFitment& f : done)
        f.Km = KmBetween(book.Days, f.FirstDay, f.LastDay);
    std::sort(done.begin(), done.end(), [](const TFitment& a, const TFitment& b) {
        return std::tie(a.Position, a.FirstDay, a.FirstAt) < std::tie(b.Position, b.FirstDay, b.FirstAt);
    });
    return done;
}

std::vector<TWheelsetChange> ChangesOf(std::vector<TFitment> fitments)
{
    // Sorted by wagon, then position, then first time (the time texts sort chronologically), so
    // neighbours in the list are successive fitments at one position.
    std::sort(fitments.begin(), fitments.end(), [](const TFitment& a, const TFitment& b) {
        return std::tie(a.Wagon, a.Position, a.FirstAt) < std::tie(b.Wagon, b.Position, b.FirstAt);
    });
    std::vector<TWheelsetChange> changes;
    for (std::size_t i = 1; i < fitments.size(); ++i) {
        const TFitment& a = fitments[i - 1];
        const TFitment& b = fitments[i];
        // Neighbours with the same key are not a change: for example, the same wheelset seen again
        // after a gap at that position.
        if (a.Wagon == b.Wagon && a.Position == b.Position && a.Key != b.Key)
            changes.push_back({a.Wagon, a.Position, a.Number, b.Number, a.LastDay, b.FirstDay});
    }
    return changes;
}

std::string WheelsetChangeText(const TWheelsetChange& c)
{
    return "Wechsel: Wagen " + c.Wagon + " Position " + std::to_string(c.Position) + ": " + c.Removed +
           " → " + c.Fitted +
           (c.From == c.To ? " am " + HistoryDateText(c.To)
                           : " zwischen " + HistoryDateText(c.From) + " und " + HistoryDateText(c.To));
}

TWheelsetPassport PassportOf(std::string_view number, const std::vector<TFitment>& fitments)
{
    TWheelsetPassport passport;
    // The typed number is compared by its key, so blanks and letter case do not matter.
    passport.Key = WheelsetKey(number);
    for (const TFitment& f : fitments)
        if (f.Key == passport.Key) {
            passport.Fitments.push_back(f);
            passport.Total.Km += f.Km.Km;
            passport.Total.KnownDays += f.Km.KnownDays;
            passport.Total.UnknownDays += f.Km.UnknownDays;
        }
    std::sort(passport.Fitments.begin(), passport.Fitments.end(), [](const TFitment& a, const TFitment& b) {
        return std::tie(a.FirstAt, a.Wagon, a.Position) < std::tie(b.FirstAt, b.Wagon, b.Position);
    });
    // Changes are built from all fitments passed in, and only those where this wheelset was
    // removed or fitted are kept.
    for (TWheelsetChange& c : ChangesOf(fitments))
        if (WheelsetKey(c.Removed) == passport.Key || WheelsetKey(c.Fitted) == passport.Key)
            passport.Changes.push_back(std::move(c));
    return passport;
}

std::string PassportTotalText(const TWheelsetPassport& p, const TNumberSeparators& separators)
{
    std::string text = "Summe: " + WholeKmText(p.Total.Km, separators) + " km";
    // Unknown days make the total a lower bound, hence "mind.".
    if (p.Total.UnknownDays > 0)
        text += " (mind.; " + std::to_string(p.Total.UnknownDays) + " Tage unbekannt)";
    return text + " in " + std::to_string(p.Fitments.size()) +
           (p.Fitments.size() == 1 ? " Einbau" : " Einbauten");
}

}  // namespace odoline
