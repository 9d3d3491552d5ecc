// Wheelset fitments and changes from a wagon's maintenance records, and a wheelset's passport
// across wagons.
#include "upkeep/Wheelsets.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

namespace odoline {
namespace {

// Turns a civil date into the day number that FirstDay, LastDay and the change days hold, so the
// expected values can be written as dates.
int Day(int y, int m, int d) { return DayNumber(TCivilDate{y, m, d}); }

// A maintenance record as the export file writes it: wheelset numbers by position (empty:
// none), their offsets, and the position that carries the counter.
std::vector<std::string> Record(const std::vector<std::string>& numbers, const std::string& carrying = "1",
                                const std::string& offset = "0")
{
    // Values carry trailing blanks, as the export pads them, so every number, offset and carrying
    // position has to come out of the parser trimmed.
    std::vector<std::string> lines{"Halter;Halter  ", "Wagennummer;W1"};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        lines.push_back("Radsatznummer" + std::to_string(i + 1) + ";" + numbers[i] + "   ");
    // One offset line per position, all with the same value; Record passes an empty offset through
    // as an empty value.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        lines.push_back("DifferenzRadsatz" + std::to_string(i + 1) + "/km;" + offset + "  ");
    // The carrying position is a 1-based position number, counted like the Radsatznummer lines
    // above.
    lines.push_back("RadsatznummerLLZ;" + carrying + " ");
    lines.push_back("SerienNrLLZ;LZ1");
    return lines;
}

// Zeroing operations are built with an empty record, which gives them no wheelsets to contribute.
THistoryOperation Op(THistoryKind kind, const std::string& at, std::vector<std::string> record = {})
{
    THistoryOperation o;
    o.Kind = kind;
    o.At = at;
    o.Record = std::move(record);
    return o;
}

// 100 km every day of the first half of 2026, the first ten days of April unknown.
std::vector<TKnownDay> HalfYear()
{
    std::vector<TKnownDay> days;
    for (int d = Day(2026, 1, 1); d <= Day(2026, 6, 30); ++d)
        if (d < Day(2026, 4, 1) || d > Day(2026, 4, 10))
            days.push_back({d, 0, 100, "LZ1", 0});
    return days;
}

TWagonBook ThreeRecords()
{
    TWagonBook book;
    book.Wagon = "W1";
    book.Operations = {
        Op(THistoryKind::Read, "2026-01-10 08:00:00", Record({"RS A", "RS B", "RS C"}, "2", "1500")),
        Op(THistoryKind::Zeroing, "2026-02-01 08:00:00"),
        // Broke off: holds only what it confirmed, not the wagon's wheelsets.
        Op(THistoryKind::WriteBroken, "2026-02-20 08:00:00", Record({"RS X"})),
        Op(THistoryKind::Write, "2026-03-10 09:30:00", Record({"RS A", "RS D", "RS C"}, "2", "0")),
        Op(THistoryKind::Read, "2026-06-10 10:00:00", Record({"rs a", "RS D", ""}, "1", "200")),
    };
    book.Days = HalfYear();
    return book;
}

TEST(Wheelsets, ThreeRecordsGiveTheFitmentsWithTheirSpansAndKilometres)
{
    // Fitments come ordered by position and, within a position, by first day, so RS B precedes RS
    // D at position 2.
    const std::vector<TFitment> fitments = FitmentsOf(ThreeRecords());
    const struct {
        std::string number;
        int position, first, last;
        TKmSince km;
        std::optional<double> offset;
        bool carries;
    } expected[] = {
        // Letter case and blanks do not make another wheelset; the last record names it.
        {"rs a", 1, Day(2026, 1, 10), Day(2026, 6, 10), {14100, 141, 10}, 200, true},
        {"RS B", 2, Day(2026, 1, 10), Day(2026, 1, 10), {0, 0, 0}, 1500, true},
        {"RS D", 2, Day(2026, 3, 10), Day(2026, 6, 10), {8200, 82, 10}, 200, false},
        {"RS C", 3, Day(2026, 1, 10), Day(2026, 3, 10), {5900, 59, 0}, 0, false},
    };
    ASSERT_EQ(fitments.size(), std::size(expected));
    for (std::size_t i = 0; i < fitments.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        const TFitment& f = fitments[i];
        EXPECT_EQ(f.Number, expected[i].number);
        EXPECT_EQ(f.Wagon, "W1");
        EXPECT_EQ(f.Position, expected[i].position);
        EXPECT_EQ(f.FirstDay, expected[i].first);
        EXPECT_EQ(f.LastDay, expected[i].last);
        EXPECT_EQ(f.Km, expected[i].km);
        EXPECT_EQ(f.OffsetKm, expected[i].offset);
        EXPECT_EQ(f.CarriesCounter, expected[i].carries);
    }
    // FirstAt and FirstKind come from the operation that first names the wheelset, here the Write.
    EXPECT_EQ(fitments[2].FirstAt, "2026-03-10 09:30:00");
    EXPECT_EQ(fitments[2].FirstKind, THistoryKind::Write);

    // B gave way to D between the two records; C was taken off, which is no change.
    const std::vector<TWheelsetChange> changes = ChangesOf(fitments);
    ASSERT_EQ(changes.size(), 1u);
    // The change runs from the last day RS B was seen to the first day RS D was.
    EXPECT_EQ(changes[0], (TWheelsetChange{"W1", 2, "RS B", "RS D", Day(2026, 1, 10), Day(2026, 3, 10)}));
    EXPECT_EQ(WheelsetChangeText(changes[0]),
              "Wechsel: Wagen W1 Position 2: RS B → RS D zwischen 10.01.2026 und "
              "10.03.2026");
    EXPECT_EQ(WheelsetChangeText({"W1", 2, "RS B", "RS D", Day(2026, 3, 10), Day(2026, 3, 10)}),
              "Wechsel: Wagen W1 Position 2: RS B → RS D am 10.03.2026")
        << "taken off and fitted on one day";
}

TEST(Wheelsets, AWheelsetThatComesBackIsASecondFitment)
{
    TWagonBook book;
    book.Wagon = "W1";
    book.Operations = {Op(THistoryKind::Read, "2026-01-10 08:00:00", Record({"RS A"})),
                       Op(THistoryKind::Read, "2026-02-10 08:00:00", Record({"RS B"})),
                       Op(THistoryKind::Read, "2026-03-10 08:00:00", Record({"RS A"}))};
    // A wheelset that returns after another gives a new fitment, so the changes are A to B and B
    // to A.
    const std::vector<TFitment> fitments = FitmentsOf(book);
    ASSERT_EQ(fitments.size(), 3u);
    EXPECT_EQ(fitments[0].Number, "RS A");
    EXPECT_EQ(fitments[2].Number, "RS A");
    EXPECT_EQ(fitments[2].FirstDay, Day(2026, 3, 10));
    EXPECT_EQ(ChangesOf(fitments).size(), 2u);
}

TEST(Wheelsets, APassportFollowsTheWheelsetAcrossWagons)
{
    std::vector<TFitment> fitments = FitmentsOf(ThreeRecords());
    TWagonBook second;
    second.Wagon = "W2";
    // W2 names RS B only at position 5; the double blank in the first read still joins it with the
    // second.
    second.Operations = {Op(THistoryKind::Read, "2026-04-20 08:00:00", Record({"", "", "", "", "RS  B"})),
                         Op(THistoryKind::Read, "2026-06-20 08:00:00", Record({"", "", "", "", "RS B"}))};
    second.Days = HalfYear();
    for (TFitment& f : FitmentsOf(second))
        fitments.push_back(f);

    // The lookup key drops blanks and letter case, so all four spellings meet at RSB.
    for (const char* typed : {"RS B", "rs b", "RSB", " RS  B "}) {
        SCOPED_TRACE(typed);
        const TWheelsetPassport p = PassportOf(typed, fitments);
        EXPECT_EQ(p.Key, "RSB");
        ASSERT_EQ(p.Fitments.size(), 2u);
        EXPECT_EQ(p.Fitments[0].Wagon, "W1");
        EXPECT_EQ(p.Fitments[1].Wagon, "W2");
        EXPECT_EQ(p.Fitments[1].Position, 5);
        // RS B's fitments add up: 0 on W1, plus 21 April to 20 June on W2, which is 61 days at 100
        // km.
        EXPECT_EQ(p.Total, (TKmSince{6100, 61, 0}));
        ASSERT_EQ(p.Changes.size(), 1u);
        // The passport keeps only the changes this wheelset takes part in: RS B giving way to RS D
        // on W1.
        EXPECT_EQ(p.Changes[0].Fitted, "RS D");
    }
    EXPECT_TRUE(PassportOf("RS Z", fitments).Fitments.empty());
}

TEST(Wheelsets, ARecordNamesOnlyThePositionsThatHoldANumber)
{
    // Positions 2 and 3 hold nothing or only blanks; the empty offset argument leaves every offset
    // line without a value.
    const std::vector<TWheelsetInRecord> w = WheelsetsOfRecord(Record({"RS 1", "", "  ", "RS 4"}, "4", ""));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].Position, 1);
    EXPECT_EQ(w[1].Position, 4);
    EXPECT_EQ(w[1].Number, "RS 4");
    EXPECT_TRUE(w[1].CarriesCounter);
    EXPECT_FALSE(w[1].OffsetKm) << "an empty offset is none";
    // An empty line list gives no wheelsets.
    EXPECT_TRUE(WheelsetsOfRecord({}).empty());
}

}  // namespace
}  // namespace odoline
