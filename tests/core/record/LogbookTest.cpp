/*
 * Checks the logbook export. This covers the status, header and progress lines, and the CSV lines
 * built from the zeroing date and the readings taken from the device. Days with no reading are
 * filled in between entries and after the last one, up to today. TLogbookBuilder is driven by
 * Start, then AddEntry for each reading, then Finish, and hands each line to its callback as soon
 * as it is known. BuildLogbook takes the entries as a list and returns ok, an optional status line
 * and all lines. Separators are fixed to German so the texts do not depend on the machine's
 * locale.
 */
#include "record/Logbook.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

#include <limits>

using namespace odoline;
using Lines = std::vector<std::string>;

namespace {

// Thousands separator '.', decimal separator ','.
const TNumberSeparators German{".", ","};

int Day(int y, int m, int d) { return DayNumber({y, m, d}); }

}  // namespace

TEST(Logbook, StatusAndHeaderLines)
{
    // The argument is the zero-based last index. 0 means one day is stored, and the logbook holds
    // 2191 days, so index 2190 leaves none free.
    EXPECT_EQ(LogbookStatusLine(0), " 1 Tage im Fahrtenbuch gespeichert, noch 2190 Tage frei.");
    EXPECT_EQ(LogbookStatusLine(2190), " 2191 Tage im Fahrtenbuch gespeichert, noch 0 Tage frei.");
    EXPECT_EQ(LogbookHeaderLine(), "Wagennummer;Index;Kilometerstand;Tageskilometer;Datum");
}

TEST(Logbook, ProgressAndAFullLogbookWarned)
{
    // Progress also counts from the zero-based last index, so 364 reads as 365 days.
    EXPECT_EQ(LogbookProgressLine(0, 364), "Fahrtenbuch: 0 von 365 Tagen gelesen");
    EXPECT_EQ(LogbookProgressLine(812, 2190), "Fahrtenbuch: 812 von 2191 Tagen gelesen");

    struct Case {
        int lastIndex;
        bool full;
    };
    // The logbook is full from index 2190, the last of 2191 days, and any larger index also counts
    // as full.
    for (const Case c : {Case{0, false}, Case{2189, false}, Case{2190, true}, Case{2500, true}}) {
        EXPECT_EQ(LogbookFull(c.lastIndex), c.full) << c.lastIndex;
        const std::string line = LogbookStatusLineAfterRead(c.lastIndex);
        // The line of a logbook with room is the plain status line; a full one is warned of
        // after it.
        EXPECT_EQ(line.rfind(LogbookStatusLine(c.lastIndex), 0), 0U) << line;
        if (c.full)
            EXPECT_EQ(line, LogbookStatusLine(c.lastIndex) +
                                "  Achtung: Das Fahrtenbuch ist voll, bitte den Zähler nullstellen!");
        else
            EXPECT_EQ(line, LogbookStatusLine(c.lastIndex));
    }
}

// Zeroed on 01.03.15, one entry on 03.03.15 with 120.0 km, read on 05.03.15.
TEST(Logbook, FillsInDaysBeforeAndAfterTheEntries)
{
    Lines lines;
    // The wagon number keeps its blanks and is quoted in every line. Lines go to the callback, not
    // to a return value.
    TLogbookBuilder book(" 31 80 4951 123-4 ", Day(2015, 3, 5), German,
                         [&lines](const std::string& l) { lines.push_back(l); });
    // Start takes the zeroing text and the last index. The status line is ready right away, before
    // any line has been written.
    ASSERT_TRUE(book.Start("01.03.15", 0));
    EXPECT_EQ(book.StatusLine(), " 1 Tage im Fahrtenbuch gespeichert, noch 2190 Tage frei.");
    EXPECT_TRUE(lines.empty());

    ASSERT_TRUE(book.AddEntry(120.0F, "03.03.15"));
    // The first entry writes 01.03 and 02.03 as filled days with reading 0,0 and day distance 0.
    // It then writes 03.03 itself, with 120,0 and a distance of 120,0.
    EXPECT_EQ(lines.size(), 3U);  // lines go out while the logbook is read
    book.Finish();

    EXPECT_TRUE(book.Ok());
    // Finish fills in 04.03 and 05.03 up to today. Each repeats 120,0 with distance 0, for five
    // lines in all.
    EXPECT_EQ(book.LineCount(), 5);
    EXPECT_EQ(lines, (Lines{
                         "\" 31 80 4951 123-4 \";0;0,0;0;01.03.15",
                         "\" 31 80 4951 123-4 \";1;0,0;0;02.03.15",
                         "\" 31 80 4951 123-4 \";2;120,0;120,0;03.03.15",
                         "\" 31 80 4951 123-4 \";3;120,0;0;04.03.15",
                         "\" 31 80 4951 123-4 \";4;120,0;0;05.03.15",
                     }));
}

TEST(Logbook, Cases)
{
    // Each row gives a zeroing text, the zero-based last index reported by the device, and the
    // entries that could be read. Fewer entries than lastIndex + 1 means a read failed. The row
    // also gives today, the expected ok flag, whether a status line exists, and the expected
    // lines.
    struct Case {
        const char* name;
        const char* zeroDate;
        int lastIndex;
        std::vector<TLogbookEntry> entries;
        int today;
        bool ok;
        bool status;
        Lines lines;
    };
    // Entries keep the order in which they were read, and each distance is the reading minus the
    // previous one, whatever the dates. Filled days appear only before an entry dated later than
    // the previous day, and they start at the zeroing date. Readings are rounded half to even
    // before the distance is taken: 12.25 and 12.75 become 12,2 and 12,8, so the distance is 0,6.
    // In the future-dated row, 03.03 to 09.03 are filled with 0,0 before the entry, and nothing
    // comes after it.
    const std::vector<Case> cases = {
        {"entries out of order and on the same day",
         "01.03.15",
         3,
         {{10.0F, "03.03.15"}, {20.0F, "02.03.15"}, {25.0F, "02.03.15"}, {30.0F, "04.03.15"}},
         Day(2015, 3, 4),
         true,
         true,
         {"\"W\";0;0,0;0;01.03.15", "\"W\";1;0,0;0;02.03.15", "\"W\";2;10,0;10,0;03.03.15",
          "\"W\";3;20,0;10,0;02.03.15", "\"W\";4;25,0;5,0;02.03.15", "\"W\";5;30,0;5,0;04.03.15"}},
        {"last entry dated today",
         "01.03.15",
         1,
         {{5.0F, "01.03.15"}, {7.5F, "02.03.15"}},
         Day(2015, 3, 2),
         true,
         true,
         {"\"W\";0;5,0;5,0;01.03.15", "\"W\";1;7,5;2,5;02.03.15"}},
        {"halves round to even at the first decimal",
         "01.03.15",
         1,
         {{12.25F, "01.03.15"}, {12.75F, "02.03.15"}},
         Day(2015, 3, 2),
         true,
         true,
         {"\"W\";0;12,2;12,2;01.03.15", "\"W\";1;12,8;0,6;02.03.15"}},
        {"an entry fails: days up to today from the last entry read",
         "01.03.15",
         2,
         {{10.0F, "01.03.15"}},
         Day(2015, 3, 3),
         false,
         true,
         {"\"W\";0;10,0;10,0;01.03.15", "\"W\";1;10,0;0;02.03.15", "\"W\";2;10,0;0;03.03.15"}},
        {"the first entry fails", "01.03.15", 0, {}, Day(2015, 3, 3), false, true, {}},
        {"zeroing date is no date",
         "--.--.----",
         0,
         {{10.0F, "01.03.15"}},
         Day(2015, 3, 3),
         false,
         false,
         {}},
        {"an entry without date: no days filled in around it",
         "01.03.15",
         1,
         {{10.0F, "00.00.00"}, {20.0F, "03.03.15"}},
         Day(2015, 3, 3),
         true,
         true,
         {"\"W\";0;10,0;10,0;00.00.00", "\"W\";1;10,0;0;01.03.15", "\"W\";2;10,0;0;02.03.15",
          "\"W\";3;20,0;10,0;03.03.15"}},
        {"the last entry without date: no days after it, logbook incomplete",
         "01.03.15",
         1,
         {{10.0F, "01.03.15"}, {20.0F, "31.02.15"}},
         Day(2015, 3, 3),
         false,
         true,
         {"\"W\";0;10,0;10,0;01.03.15", "\"W\";1;20,0;10,0;31.02.15"}},
        {"a reading that is no number ends the logbook",
         "01.03.15",
         1,
         {{10.0F, "01.03.15"}, {std::numeric_limits<float>::quiet_NaN(), "02.03.15"}},
         Day(2015, 3, 3),
         false,
         true,
         {"\"W\";0;10,0;10,0;01.03.15"}},
        {"two-digit years across the century",
         "30.12.99",
         0,
         {{1.0F, "01.01.00"}},
         Day(2000, 1, 2),
         true,
         true,
         {"\"W\";0;0,0;0;30.12.99", "\"W\";1;0,0;0;31.12.99", "\"W\";2;1,0;1,0;01.01.00",
          "\"W\";3;1,0;0;02.01.00"}},
        {"zeroing text with time of day",
         "01.03.15-09:30",
         0,
         {{1.0F, "01.03.15"}},
         Day(2015, 3, 1),
         true,
         true,
         {"\"W\";0;1,0;1,0;01.03.15"}},
        {"a reading dated in the future gets no days after it",
         "01.03.15",
         0,
         {{1.0F, "10.03.15"}},
         Day(2015, 3, 2),
         true,
         true,
         {"\"W\";0;0,0;0;01.03.15", "\"W\";1;0,0;0;02.03.15", "\"W\";2;0,0;0;03.03.15",
          "\"W\";3;0,0;0;04.03.15", "\"W\";4;0,0;0;05.03.15", "\"W\";5;0,0;0;06.03.15",
          "\"W\";6;0,0;0;07.03.15", "\"W\";7;0,0;0;08.03.15", "\"W\";8;0,0;0;09.03.15",
          "\"W\";9;1,0;1,0;10.03.15"}},
    };
    for (const auto& c : cases) {
        // From the failing rows: if readings run out before lastIndex, ok is false, but days up to
        // today are still filled from the last reading. If no reading was read, there are no
        // lines. An undated entry is written with its own text. A NaN reading ends the lines
        // before itself. A zeroing text that is not a date gives no status line and no lines.
        const TLogbookResult r = BuildLogbook("W", c.zeroDate, c.lastIndex, c.entries, c.today, German);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.statusLine.has_value(), c.status) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
    }
}

TEST(Logbook, WagonNumberKeptAsShownWithQuotesDoubled)
{
    // Quotes are doubled inside the quoted field. The semicolon and the trailing blank stay inside
    // it, so the column still reads as one value.
    const TLogbookResult r =
        BuildLogbook("12\"34;5 ", "01.03.15", 0, {{1.0F, "01.03.15"}}, Day(2015, 3, 1), German);
    EXPECT_EQ(r.lines, (Lines{"\"12\"\"34;5 \";0;1,0;1,0;01.03.15"}));
}

TEST(Logbook, FullLogbookHasOneLinePerDay)
{
    // 2191 daily entries of 100 km each, read the day after the last one.
    const int first = Day(2019, 1, 1);
    std::vector<TLogbookEntry> entries;
    // Day i carries reading 100*(i+1). With LogbookCapacity entries the last index is 2190.
    for (int i = 0; i < LogbookCapacity; ++i)
        entries.push_back({100.0F * static_cast<float>(i + 1), FormatShortDate(first + i)});
    const int today = first + LogbookCapacity;
    const TLogbookResult r =
        BuildLogbook("W", FormatShortDate(first), LogbookCapacity - 1, entries, today, German);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(*r.statusLine, " 2191 Tage im Fahrtenbuch gespeichert, noch 0 Tage frei.");
    ASSERT_EQ(r.lines.size(), static_cast<std::size_t>(LogbookCapacity + 1));
    EXPECT_EQ(r.lines[2190], "\"W\";2190;219.100,0;100,0;" + FormatShortDate(first + 2190));
    EXPECT_EQ(r.lines[2191], "\"W\";2191;219.100,0;0;" + FormatShortDate(today));
}
