/*
 * Builds the German plausibility hints that go into the "Hinweise" column. WagonHints checks one
 * TWagonBook in a fixed order: the check digit first, then falling kilometres, then logbook days
 * after their read, then days with too many kilometres. Each step appends to one shared vector.
 * FleetHints compares fitments that share a wheelset key, and counter sightings that share a
 * serial, across different wagons, and files each hint under the wagon it is shown at. HintsText
 * joins one wagon's hints into a single cell.
 */
#include "upkeep/Plausibility.h"

#include "record/NumberFormat.h"
#include "upkeep/CheckDigit.h"

#include <algorithm>
#include <cmath>

namespace odoline {

namespace {

bool IsZeroing(THistoryKind kind)
{
    // Both zeroing kinds count, whether confirmed or not.
    return kind == THistoryKind::Zeroing || kind == THistoryKind::ZeroingUnconfirmed;
}

std::string Km(double km) { return FormatNumber(km, TNumberSeparators{}); }

std::string Whole(double km) { return WholeKmText(km, TNumberSeparators{}); }

// A read at previous, then this one: a zeroing recorded between them, or one the counter
// reports on or after the day of the previous read.
bool ZeroedBetween(const TWagonBook& book, const THistoryOperation& previous, const THistoryOperation& op)
{
    // The times are compared as texts; "YYYY-MM-DD hh:mm:ss" sorts in the same order as the times
    // it names.
    for (const THistoryOperation& z : book.Operations)
        if (IsZeroing(z.Kind) && z.At > previous.At && z.At <= op.At)
            return true;
    const std::optional<int> previousDay = HistoryDayOf(previous.At);
    // If either day is missing, only a recorded zeroing can explain the drop.
    return op.ZeroDay && previousDay && *op.ZeroDay >= *previousDay;
}

void KmGoingBack(const TWagonBook& book, std::vector<std::string>& hints)
{
    // Points into book.Operations, which is not changed during the loop.
    const THistoryOperation* previous = nullptr;
    for (const THistoryOperation& op : book.Operations) {
        // Only reads and writes that carry a kilometre value take part; other operations neither
        // trigger a hint nor move previous.
        if (!op.Km || (op.Kind != THistoryKind::Read && op.Kind != THistoryKind::Write))
            continue;
        // A tolerance of 0.05 km absorbs rounding: 1000.00 after 1000.04 gives no hint, but 999.9
        // after 1000.0 does, because 999.9 < 999.95.
        if (previous && *op.Km < *previous->Km - 0.05 && !ZeroedBetween(book, *previous, op))
            hints.push_back("Kilometerstand " + Km(*op.Km) + " (" + OperationName(op.Kind, op.At) +
                            ") kleiner als " + Km(*previous->Km) + " (" +
                            OperationName(previous->Kind, previous->At) + ") ohne Nullstellung");
        // Moves on even after a hint, so each reading is compared only with the one directly
        // before it.
        previous = &op;
    }
}

// "am 05.03.2026" or "am 05.03.2026 und 2 weiteren Tagen".
std::string DaysText(const std::vector<int>& days)
{
    // days must not be empty; callers pass only the lists they have just filled. Three days give
    // "am <first> und 2 weiteren Tagen".
    std::string text = "am " + HistoryDateText(days.front());
    if (days.size() == 2)
        text += " und 1 weiteren Tag";
    else if (days.size() > 2)
        text += " und " + std::to_string(days.size() - 1) + " weiteren Tagen";
    return text;
}

void DaysAfterTheRead(const TWagonBook& book, std::vector<std::string>& hints)
{
    // Keyed by the read's YYYYMMDDhhmmss number, so the reads come out oldest first.
    std::map<std::int64_t, std::vector<int>> byRead;
    for (const TKnownDay& d : book.Days) {
        // A Seen of 0 or less gives an empty text and therefore no day, so that day is never
        // flagged.
        const std::optional<int> readDay = HistoryDayOf(HistoryTimeOfNumber(d.Seen));
        if (readDay && d.Day > *readDay)
            byRead[d.Seen].push_back(d.Day);
    }
    for (const auto& [seen, days] : byRead)
        hints.push_back("Fahrtenbuchtag nach dem Lesetag " + DaysText(days) + " (" +
                        OperationName(THistoryKind::Read, HistoryTimeOfNumber(seen)) + ")");
}

void DaysTooLong(const TWagonBook& book, std::vector<std::string>& hints)
{
    std::optional<double> topSpeed;
    for (const THistoryOperation& op : book.Operations) {
        const std::optional<double> speed =
            ParseExportNumber(RecordFieldValue(op.Record, "TempoMax").value_or(""));
        if (speed && *speed > 0)
            topSpeed = std::max(topSpeed.value_or(0), *speed);
    }
    // For example, a top speed of 100 km/h gives a limit of 2400 km per day; only days strictly
    // above it are flagged.
    const double limit = topSpeed ? 24 * *topSpeed : DefaultMaxDayKm;
    const std::string why = topSpeed ? " (24 h × " + Whole(*topSpeed) + " km/h)" : "";
    std::map<std::int64_t, std::vector<int>> byRead;
    for (const TKnownDay& d : book.Days)
        if (d.DayKm > limit)
            byRead[d.Seen].push_back(d.Day);
    for (const auto& [seen, days] : byRead) {
        const std::string read = HistoryTimeOfNumber(seen);
        // A day without a read time (Seen 0 or less) is reported without naming a read.
        hints.push_back("Tageskilometer über " + Whole(limit) + " km" + why + " " + DaysText(days) +
                        (read.empty() ? "" : " (" + OperationName(THistoryKind::Read, read) + ")"));
    }
}

std::string FitmentText(const TFitment& f)
{
    // A fitment seen at only one operation is named by that operation alone.
    return "Wagen " + f.Wagon + " Position " + std::to_string(f.Position) + ", " +
           OperationName(f.FirstKind, f.FirstAt) +
           (f.FirstAt == f.LastAt ? "" : " bis " + OperationName(f.LastKind, f.LastAt));
}

// Whether two fitments share a day; one that ends on the day the other begins is a move on
// that day, not an overlap.
bool Overlap(const TFitment& a, const TFitment& b)
{
    // from..to is the intersection of the two day ranges. For example, a = 1..5 and b = 5..9 give
    // from = to = 5; a ends on 5 and b starts on 5, so this is a move, not an overlap. Two one-day
    // fitments on the same day also count as a move.
    const int from = std::max(a.FirstDay, b.FirstDay), to = std::min(a.LastDay, b.LastDay);
    // from > to means the ranges are disjoint; from < to means they share at least two days.
    if (from != to)
        return from < to;
    return !((a.LastDay == from && b.FirstDay == from) || (b.LastDay == from && a.FirstDay == from));
}

}  // namespace

std::vector<std::string> WagonHints(const TWagonBook& book)
{
    std::vector<std::string> hints;
    // An empty text means the check digit fits.
    if (const std::string digit = WagonCheckDigitHint(book.Wagon); !digit.empty())
        hints.push_back("Wagennummer: " + digit);
    KmGoingBack(book, hints);
    DaysAfterTheRead(book, hints);
    DaysTooLong(book, hints);
    return hints;
}

std::map<std::string, std::vector<std::string>> FleetHints(const std::vector<TFitment>& fitments,
                                                           const std::vector<TSerialSighting>& sightings)
{
    std::map<std::string, std::vector<std::string>> hints;
    // Pointers into fitments, valid only for this call.
    std::map<std::string, std::vector<const TFitment*>> byKey;
    for (const TFitment& f : fitments)
        byKey[f.Key].push_back(&f);
    // Every ordered pair is visited, so an overlap between wagons A and B gives one hint at A and
    // one at B. Pairs on the same wagon are skipped.
    for (const auto& [key, list] : byKey)
        for (const TFitment* a : list)
            for (const TFitment* b : list)
                if (a->Wagon != b->Wagon && Overlap(*a, *b))
                    hints[a->Wagon].push_back("Radsatz " + a->Number + " zugleich an " + FitmentText(*b) +
                                              " (hier: " + FitmentText(*a) + ")");
    std::map<std::string, std::vector<const TSerialSighting*>> bySerial;
    // Sightings without a serial cannot be matched and are skipped.
    for (const TSerialSighting& s : sightings)
        if (!s.Serial.empty())
            bySerial[s.Serial].push_back(&s);
    // A serial seen on three wagons gives each of them two hints, one per other wagon.
    for (const auto& [serial, list] : bySerial)
        for (const TSerialSighting* a : list)
            for (const TSerialSighting* b : list)
                if (a->Wagon != b->Wagon)
                    hints[a->Wagon].push_back(
                        "Zähler " + serial + " auch an Wagen " + b->Wagon + " (" +
                        OperationName(b->FirstKind, b->FirstAt) +
                        (b->FirstAt == b->LastAt ? "" : " bis " + OperationName(b->LastKind, b->LastAt)) +
                        ")");
    return hints;
}

std::string HintsText(const std::vector<std::string>& hints)
{
    // An empty list gives empty text; "; " goes only between hints.
    std::string text;
    for (const std::string& h : hints)
        text += (text.empty() ? "" : "; ") + h;
    return text;
}

}  // namespace odoline
