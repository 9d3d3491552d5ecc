// The plausibility hints: each rule with cases that give a hint and cases that must not.
#include "upkeep/Plausibility.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

namespace odoline {
namespace {

// Converts a calendar date to the day number the code under test counts in.
int Day(int y, int m, int d) { return DayNumber(TCivilDate{y, m, d}); }

// Builds a history operation from a kind, a time text, an optional reading and optional record
// lines, leaving every other field at its default.
THistoryOperation Op(THistoryKind kind, const std::string& at, std::optional<double> km = {},
                     std::vector<std::string> record = {})
{
    THistoryOperation o;
    o.Kind = kind;
    o.At = at;
    o.Km = km;
    o.Record = std::move(record);
    return o;
}

// A reading lower than an earlier one gives a hint naming both. No hint comes when a zeroing,
// confirmed or not, lies between them, or when the counter reports a zeroing day after the earlier
// read. A write counts as a reading, and an operation without kilometres is skipped.
TEST(Plausibility, AReadingLowerThanThePreviousOneNeedsAZeroingBetween)
{
    // The two reads differ only in ZeroDay. One lies after the first read of 05.01.2026 and one
    // before it.
    THistoryOperation reportsZeroing = Op(THistoryKind::Read, "2026-03-01 10:00:00", 200);
    reportsZeroing.ZeroDay = Day(2026, 2, 1);
    THistoryOperation zeroedBefore = Op(THistoryKind::Read, "2026-03-01 10:00:00", 200);
    zeroedBefore.ZeroDay = Day(2025, 12, 1);
    const struct {
        const char* what;
        std::vector<THistoryOperation> ops;
        std::string hints;
    } cases[] = {
        {"going back",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500),
          Op(THistoryKind::Read, "2026-03-01 10:00:00", 12000)},
         "Kilometerstand 12.000,0 (Lesen 01.03.2026 10:00) kleiner als 13.500,0 (Lesen 05.01.2026 09:00) "
         "ohne "
         "Nullstellung"},
        {"a write reads the counter too",
         {Op(THistoryKind::Write, "2026-01-05 09:00:00", 13500),
          Op(THistoryKind::Read, "2026-03-01 10:00:00", 12000)},
         "Kilometerstand 12.000,0 (Lesen 01.03.2026 10:00) kleiner als 13.500,0 (Schreiben 05.01.2026 09:00) "
         "ohne "
         "Nullstellung"},
        {"a zeroing recorded between",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500),
          Op(THistoryKind::Zeroing, "2026-02-01 08:00:00"),
          Op(THistoryKind::Read, "2026-03-01 10:00:00", 200)},
         ""},
        {"a zeroing that may have happened counts",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500),
          Op(THistoryKind::ZeroingUnconfirmed, "2026-02-01 08:00:00"),
          Op(THistoryKind::Read, "2026-03-01 10:00:00", 200)},
         ""},
        {"the counter reports a zeroing since",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500), reportsZeroing},
         ""},
        {"the counter's zeroing is older than the previous read",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500), zeroedBefore},
         "Kilometerstand 200,0 (Lesen 01.03.2026 10:00) kleiner als 13.500,0 (Lesen 05.01.2026 09:00) ohne "
         "Nullstellung"},
        {"the same reading, and one without kilometres between",
         {Op(THistoryKind::Read, "2026-01-05 09:00:00", 13500), Op(THistoryKind::Read, "2026-02-05 09:00:00"),
          Op(THistoryKind::Read, "2026-03-01 10:00:00", 13500)},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wagon number has a fitting check digit, so only the rule under test can give a hint.
        EXPECT_EQ(HintsText(WagonHints({"338047952183", c.ops, {}})), c.hints);
    }
}

TEST(Plausibility, LogbookDaysAfterTheReadAndDaysTooLongNameTheRead)
{
    // A zero in this field of a day means no read is known, and such a day gives no hint.
    const std::int64_t read = 20260301100000;  // "2026-03-01 10:00:00"
    // Record lines are name;value pairs, and TempoMax sets the top speed that the daily limit is
    // built from.
    const std::vector<std::string> speed100{"Halter;H", "Wagennummer;W", "SerienNrLLZ;LZ1", "TempoMax;100"};
    const struct {
        const char* what;
        std::vector<std::string> record;
        std::vector<TKnownDay> days;
        // Each day is tied to the read that brought it. A day after the read's own day, or one
        // above the daily limit, gives one hint naming the first such day and counting the rest.
        // The limit is 2,500 km without a top speed, else 24 h times TempoMax: 100 × 24 = 2,400,
        // so 2,401 km exceeds it.
        std::string hints;
    } cases[] = {
        {"days up to the read's own day",
         {},
         {{Day(2026, 2, 28), 0, 10, "", read}, {Day(2026, 3, 1), 0, 10, "", read}},
         ""},
        {"days after it",
         {},
         {{Day(2026, 3, 1), 0, 10, "", read},
          {Day(2026, 3, 2), 0, 10, "", read},
          {Day(2026, 3, 5), 0, 10, "", read}},
         "Fahrtenbuchtag nach dem Lesetag am 02.03.2026 und 1 weiteren Tag (Lesen 01.03.2026 10:00)"},
        {"a read not known gives no hint", {}, {{Day(2026, 3, 5), 0, 10, "", 0}}, ""},
        {"no top speed recorded: 2,500 km a day",
         {},
         {{Day(2026, 2, 1), 0, 2500, "", read}, {Day(2026, 2, 2), 0, 2500.1, "", read}},
         "Tageskilometer über 2.500 km am 02.02.2026 (Lesen 01.03.2026 10:00)"},
        {"24 h at the top speed",
         speed100,
         {{Day(2026, 2, 1), 0, 2400, "", read},
          {Day(2026, 2, 2), 0, 2401, "", read},
          {Day(2026, 2, 3), 0, 3000, "", read},
          {Day(2026, 2, 4), 0, 9000, "", read}},
         "Tageskilometer über 2.400 km (24 h × 100 km/h) am 02.02.2026 und 2 weiteren Tagen (Lesen "
         "01.03.2026 "
         "10:00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWagonBook book{"338047952183", {}, c.days};
        // Record lines reach the check only through an operation, so a read carrying them is added
        // when the row has any.
        if (!c.record.empty())
            book.Operations.push_back(Op(THistoryKind::Read, "2026-03-01 10:00:00", {}, c.record));
        EXPECT_EQ(HintsText(WagonHints(book)), c.hints);
    }
}

TEST(Plausibility, AWagonNumberWithAWrongCheckDigitIsMarked)
{
    EXPECT_EQ(HintsText(WagonHints({"338047952184", {}, {}})),
              "Wagennummer: Prüfziffer passt nicht (erwartet: 3)");
    // Only a 12-digit wagon number is checked, so a counter name gives no hint.
    EXPECT_EQ(HintsText(WagonHints({"LLZ LZ190417", {}, {}})), "");
}

// Builds a stay of the wheelset "RS 7" on one wagon position from a first to a last day. The time
// texts are made from those day numbers.
TFitment Fitted(const std::string& wagon, int position, int first, int last)
{
    TFitment f;
    f.Number = "RS 7";
    f.Key = "RS7";
    f.Wagon = wagon;
    f.Position = position;
    f.FirstDay = first;
    f.LastDay = last;
    f.FirstAt = HistoryDateText(first);
    f.LastAt = HistoryDateText(last);
    return f;
}

// The rows show a clash needs each stay to begin strictly before the other ends. Two stays sharing
// only a boundary day count as a move, and two positions on one wagon never clash. The count is of
// wagons with a hint, so a clash marks both.
TEST(Plausibility, OneWheelsetOnTwoWagonsAtOnceAndOneCounterOnTwoWagons)
{
    const int d = Day(2026, 3, 1);
    const struct {
        const char* what;
        std::vector<TFitment> fitments;
        std::size_t hinted;  // wagons with a hint
    } cases[] = {
        {"overlapping", {Fitted("W1", 1, d, d + 60), Fitted("W2", 3, d + 30, d + 90)}, 2},
        {"one within the other", {Fitted("W1", 1, d, d + 90), Fitted("W2", 3, d + 30, d + 40)}, 2},
        {"seen once, within the other's span",
         {Fitted("W1", 1, d + 40, d + 40), Fitted("W2", 3, d, d + 90)},
         2},
        {"seen once, on the day the other begins", {Fitted("W1", 1, d, d), Fitted("W2", 3, d, d + 90)}, 0},
        {"moved on the day it was last seen",
         {Fitted("W1", 1, d, d + 30), Fitted("W2", 3, d + 30, d + 90)},
         0},
        {"one after the other", {Fitted("W1", 1, d, d + 29), Fitted("W2", 3, d + 30, d + 90)}, 0},
        {"two positions of one wagon are no two wagons",
         {Fitted("W1", 1, d, d + 60), Fitted("W1", 2, d, d + 60)},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FleetHints(c.fitments, {}).size(), c.hinted);
    }
    // W1's hint names W2's stay first, from d + 30 (31.03.2026) to d + 90 (30.05.2026). It then
    // names its own stay, from d (01.03.2026) to d + 60 (30.04.2026).
    const auto hints = FleetHints({Fitted("W1", 1, d, d + 60), Fitted("W2", 3, d + 30, d + 90)}, {});
    EXPECT_EQ(
        HintsText(hints.at("W1")),
        "Radsatz RS 7 zugleich an Wagen W2 Position 3, Lesen 31.03.2026 bis Lesen 30.05.2026 (hier: Wagen W1 "
        "Position 1, Lesen 01.03.2026 bis Lesen 30.04.2026)");

    // Each sighting gives the counter, the wagon, the first and last time and the kinds of those
    // two operations. LZ1 appears on two wagons while LZ2 is alone, so only W1 and W2 get a hint.
    // Each hint names the other wagon's span, and a single sighting shows one time only.
    const std::vector<TSerialSighting> sightings{
        {"LZ1", "W1", "2026-01-05 09:00:00", "2026-02-05 09:00:00", THistoryKind::Read, THistoryKind::Write},
        {"LZ1", "W2", "2026-03-01 10:00:00", "2026-03-01 10:00:00", THistoryKind::Read, THistoryKind::Read},
        {"LZ2", "W3", "2026-03-01 10:00:00", "2026-03-01 10:00:00", THistoryKind::Read, THistoryKind::Read},
    };
    const auto counters = FleetHints({}, sightings);
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_EQ(HintsText(counters.at("W1")), "Zähler LZ1 auch an Wagen W2 (Lesen 01.03.2026 10:00)");
    EXPECT_EQ(HintsText(counters.at("W2")),
              "Zähler LZ1 auch an Wagen W1 (Lesen 05.01.2026 09:00 bis Schreiben 05.02.2026 09:00)");
}

}  // namespace
}  // namespace odoline
