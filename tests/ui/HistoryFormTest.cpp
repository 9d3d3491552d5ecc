// The history window offscreen, on a history file filled through THistoryDatabase::Record.
#include "HistoryForm.h"
#include "KmChart.h"
#include "WheelsetPanel.h"

#include "ModalCloser.h"
#include "record/Dates.h"
#include "support/TempDir.h"

#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace odoline;
using odoline::test::TTempDir;

namespace {

// Every age in these tests is counted from this fixed day, which Open passes to the form, so "days
// since" values and due dates never depend on the clock.
const int Today = DayNumber(TCivilDate{2026, 12, 14});

// The wagons of the history below.
const std::string Big = "338047952183";       // 2191 logbook days, zeroed in between
const std::string LateIL = "318012345678";    // IL 800 days ago, 900 km
const std::string RecentIL = "318099990001";  // IL 100 days ago, IS2 due today
const std::string LateIS1 = "998877665544";   // IS1 400 days ago, no kilometres, a logbook with a gap
// With the first logbook day at Today - 2190, the zeroing falls on Today - 690: the logbook read
// before it holds 1500 days and the one after it 691, 2191 chart points in all.
constexpr int BigZeroing = 1500;              // days after the first logbook day

// Builds the "YYYY-MM-DD HH:MM:SS" text of an entry's At field for a day number; the default time
// 09:30:00 is what the list later shows as "09:30", without seconds.
std::string AtOf(int day, const char* time = "09:30:00")
{
    const TCivilDate d = DateFromDayNumber(day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", d.year, d.month, d.day, time);
    return text;
}

// Formats a day number as DD.MM.YYYY, the form's date text, so expected cells can be built from
// the same day numbers the entries use; 16 bytes hold the 10 characters and the terminator.
std::string GermanDateOf(int day)
{
    const TCivilDate d = DateFromDayNumber(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    return text;
}

// Fills the fields every entry shares; the serial is "LZ" plus the wagon's first six digits, so
// LateIS1 gets "LZ998877", the serial later expected in the saved days CSV.
THistoryEntry Entry(THistoryKind kind, const std::string& wagon, int day)
{
    THistoryEntry e;
    e.Kind = kind;
    e.At = AtOf(day);
    e.Wagon = wagon;
    e.Serial = "LZ" + wagon.substr(0, 6);
    e.Firmware = "2.1";
    return e;
}

// Builds one logbook day per day number from first to last with a running total. With dayKm above
// zero each day adds dayKm; otherwise a day number divisible by 7 adds 0 and any other adds 150 +
// d % 200 (d = 215 adds 165). startKm lets the last total land on a chosen reading: 12345.6 - 1005
// plus ten days of 100.5 ends at 12345.6.
std::vector<TLogbookDay> Days(int first, int last, double dayKm, double startKm = 0)
{
    std::vector<TLogbookDay> days;
    double km = startKm;
    for (int d = first; d <= last; ++d) {
        const double today = dayKm > 0 ? dayKm : (d % 7 == 0 ? 0 : 150 + d % 200);
        km += today;
        days.push_back({d, km, today});
    }
    return days;
}

class HistoryFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.UserDataDir = dir.Folder();
        folders.ExportDir = dir.SubFolder("Export");
        folders.ArchiveDir = folders.ExportDir + "Archiv" + TTempDir::Separator;
        // The database lives in the temporary folder of this test, so each test starts with only
        // the six entries recorded here.
        ASSERT_TRUE(db.Open(dir.Folder() + "Verlauf.sqlite")) << db.Path();

        // The big wagon: a full logbook read before a zeroing and one after it.
        const int first = Today - 2190, zeroing = first + BigZeroing;
        // The read before the zeroing is dated on its last logbook day and carries that day's
        // running total as its reading.
        THistoryEntry before = Entry(THistoryKind::Read, Big, zeroing - 1);
        before.Logbook = Days(first, zeroing - 1, 0);
        before.Km = before.Logbook.back().Km;
        before.File = "Wartung lesen " + Big + "_1.csv";
        THistoryEntry zero = Entry(THistoryKind::Zeroing, Big, zeroing);
        // The zeroing gets its own time, 08:15, which the operations table is expected to show for
        // it.
        zero.At = AtOf(zeroing, "08:15:00");
        zero.Operator = "Meister";
        zero.Km = 0;
        THistoryEntry after = Entry(THistoryKind::Read, Big, Today);
        after.Logbook = Days(zeroing, Today, 0);
        after.Km = after.Logbook.back().Km;
        after.ZeroDay = zeroing;  // the counter reports the same zeroing
        after.File = "Wartung lesen " + Big + "_2.csv";
        // Recorded oldest first; the operations table is later expected to list them newest first.
        for (const THistoryEntry* e : {&before, &zero, &after})
            ASSERT_TRUE(db.Record(*e));

        // LateIL has a write with 900 km but no logbook, so its mean per day is "-" and its
        // kilometres since the IL stay unknown.
        THistoryEntry late = Entry(THistoryKind::Write, LateIL, Today - 3);
        late.Km = 900;
        late.IL = Today - 800;
        late.IS1 = Today - 30;
        THistoryEntry recent = Entry(THistoryKind::Read, RecentIL, Today - 1);
        recent.Km = 12345.6;
        recent.IL = Today - 100;
        recent.IS2 = DayNumber(TCivilDate{2020, 12, 14});  // due today with 72 months: not overdue yet
        recent.Logbook = Days(Today - 10, Today - 1, 100.5, 12345.6 - 1005);
        // LateIS1's logbook has ten days from Today - 30 to Today - 21 and six from Today - 10 to
        // Today - 5, with nothing in between: 16 chart points in 2 runs and 1 + 10 + 6 lines in
        // its days CSV.
        THistoryEntry gap = Entry(THistoryKind::Read, LateIS1, Today - 2);
        gap.IS1 = Today - 400;
        gap.Logbook = Days(Today - 30, Today - 21, 50);
        const auto tail = Days(Today - 10, Today - 5, 50);
        gap.Logbook.insert(gap.Logbook.end(), tail.begin(), tail.end());
        for (const THistoryEntry* e : {&late, &recent, &gap})
            ASSERT_TRUE(db.Record(*e));
    }

    // The window is shown and waited for, so size, focus and visibility checks see a real window;
    // empty intervals mean no due columns and nothing overdue.
    std::unique_ptr<THistoryForm> Open(TMaintenanceIntervals intervals = {})
    {
        auto form = std::make_unique<THistoryForm>(db, folders, intervals, Today);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // The view's model, so row numbers follow what the view shows after the search filter and any
    // sorting.
    static QAbstractItemModel& Model(THistoryForm& form) { return *form.WagonView()->model(); }
    static QString Cell(THistoryForm& form, int row, int column, int role = Qt::DisplayRole)
    {
        return Model(form).index(row, column).data(role).toString();
    }
    // Returns -1 when the wagon is not listed; callers pass the result straight on to Cell.
    static int RowOf(THistoryForm& form, const std::string& wagon)
    {
        for (int r = 0; r < Model(form).rowCount(); ++r)
            if (Cell(form, r, 0).toStdString() == wagon)
                return r;
        return -1;
    }
    static QStringList Column(THistoryForm& form, int column)
    {
        QStringList texts;
        for (int r = 0; r < Model(form).rowCount(); ++r)
            texts << Cell(form, r, column);
        return texts;
    }
    static QStringList Headers(THistoryForm& form)
    {
        QStringList texts;
        for (int c = 0; c < Model(form).columnCount(); ++c)
            texts << Model(form).headerData(c, Qt::Horizontal).toString();
        return texts;
    }

    // Members are destroyed in reverse order, so db goes before folders and dir.
    TTempDir dir{"odoline-history-form"};
    TDataFolders folders;
    THistoryDatabase db;
};

}  // namespace

TEST_F(HistoryFormTest, ListShowsEveryWagonAndTheSearchFiltersIt)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Verlauf");
    EXPECT_EQ(form->SearchEdit()->placeholderText(), QString::fromUtf8("Wagennummer suchen …"));
    EXPECT_LE(form->width(), 1024);
    EXPECT_LE(form->height(), 768);
    // Nine fixed columns, with Hinweise last when no intervals are set.
    EXPECT_EQ(Headers(*form), QStringList({"Wagennummer", "Zuletzt gelesen", "Vorgang", "Kilometerstand",
                                           QString::fromUtf8("Ø km/Tag (90 Tage)"), "Tage seit IL",
                                           "Tage seit IS1", "Tage seit IS2", "Hinweise"}));
    // The list starts in wagon-number order, not in recording order: LateIL was recorded after
    // Big.
    EXPECT_EQ(Column(*form, 0),
              QStringList({"318012345678", "318099990001", "338047952183", "998877665544"}));
    EXPECT_EQ(form->StatusLabel()->text(), "4 Wagen");

    const int recent = RowOf(*form, RecentIL);
    // RecentIL's last read was Today - 1 at the default 09:30:00, shown as date and hours:minutes.
    EXPECT_EQ(Cell(*form, recent, 1), GermanDateOf(Today - 1).c_str() + QString(" 09:30"));
    EXPECT_EQ(Cell(*form, recent, 2), "Lesen");
    // German number format: a dot groups thousands and a comma marks decimals; 100,5 is the mean
    // of its ten logbook days of 100.5 km.
    EXPECT_EQ(Cell(*form, recent, 3), "12.345,6");
    EXPECT_EQ(Cell(*form, recent, 4), "100,5");
    // IL was Today - 100; RecentIL has no IS1 date, so its IS1 column shows "-".
    EXPECT_EQ(Cell(*form, recent, 5), "100");
    EXPECT_EQ(Cell(*form, recent, 6), "-");
    const int late = RowOf(*form, LateIL);
    EXPECT_EQ(Cell(*form, late, 2), "Schreiben");
    EXPECT_EQ(Cell(*form, late, 3), "900,0");
    EXPECT_EQ(Cell(*form, late, 4), "-") << "no logbook, no mean";
    EXPECT_EQ(Cell(*form, late, 5), "800");
    // Without intervals nothing is overdue, however old a date.
    EXPECT_EQ(Cell(*form, late, 0, Qt::ToolTipRole), "");
    EXPECT_FALSE(Model(*form).index(late, 0).data(Qt::BackgroundRole).isValid());

    // Typing "3180" keeps only the two wagon numbers that contain it; the status line counts shown
    // of all.
    QTest::keyClicks(form->SearchEdit(), "3180");
    EXPECT_EQ(Column(*form, 0), QStringList({"318012345678", "318099990001"}));
    EXPECT_EQ(form->StatusLabel()->text(), "2 von 4 Wagen");
    EXPECT_FALSE(form->SelectWagon(QString::fromStdString(Big))) << "not in the filtered list";
    // The search text is now "318099", which only RecentIL contains.
    QTest::keyClicks(form->SearchEdit(), "99");
    EXPECT_EQ(Column(*form, 0), QStringList({"318099990001"}));
    // No wagon number contains % or _, so an empty list shows that these characters are not taken
    // as wildcards.
    form->SearchEdit()->setText("x%_");
    EXPECT_EQ(form->WagonRows(), 0);
    form->SearchEdit()->clear();
    EXPECT_EQ(form->WagonRows(), 4);

    // Numbers sort as numbers, an empty cell last in either order.
    form->WagonView()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(Column(*form, 0),
              QStringList({"318012345678", "318099990001", "338047952183", "998877665544"}));
    // Descending reverses the three readings but still puts LateIS1, the empty cell, last.
    form->WagonView()->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_EQ(Column(*form, 0),
              QStringList({"338047952183", "318099990001", "318012345678", "998877665544"}));
    // Last read newest first: Big today, RecentIL Today - 1, LateIS1 Today - 2, LateIL Today - 3.
    form->WagonView()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(Column(*form, 0),
              QStringList({"338047952183", "318099990001", "998877665544", "318012345678"}));
}

TEST_F(HistoryFormTest, IntervalsAddDueColumnsAndMarkOverdueWagons)
{
    struct TCase {
        TMaintenanceIntervals intervals;
        QStringList dueHeaders;
        QStringList overdue;
        QString status;
    };
    // Each case gives months for IL, IS1 and IS2 in that order; the header lists show one due date
    // and one days-left column for every interval set, then the next due date.
    const TCase cases[] = {
        {{}, {}, {}, "4 Wagen"},
        {{24, {}, {}},
         {QString::fromUtf8("IL fällig"), "IL Rest Tage", QString::fromUtf8("Nächste Fälligkeit")},
         {"318012345678"},
         QString::fromUtf8("4 Wagen, davon 1 überfällig")},
        {{24, 12, 72},
         {QString::fromUtf8("IL fällig"), "IL Rest Tage", QString::fromUtf8("IS1 fällig"), "IS1 Rest Tage",
          QString::fromUtf8("IS2 fällig"), "IS2 Rest Tage", QString::fromUtf8("Nächste Fälligkeit")},
         {"318012345678", "998877665544"},
         QString::fromUtf8("4 Wagen, davon 2 überfällig, 1 in 30 Tagen fällig")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        auto form = Open(c.intervals);
        // The due columns sit after the eight fixed columns and before Hinweise.
        EXPECT_EQ(Headers(*form).mid(8), c.dueHeaders + QStringList{"Hinweise"});
        EXPECT_EQ(form->StatusLabel()->text(), c.status);
        QStringList overdue;
        for (int r = 0; r < form->WagonRows(); ++r) {
            // The tooltip of the wagon cell tells the state; only marked and due-soon rows may
            // have a background in the reading column.
            const bool marked = Cell(*form, r, 0, Qt::ToolTipRole) == QString::fromUtf8("überfällig");
            const bool soon = Cell(*form, r, 0, Qt::ToolTipRole) == QString::fromUtf8("fällig in 0 Tagen");
            const QVariant background = Model(*form).index(r, 3).data(Qt::BackgroundRole);
            EXPECT_EQ(background.isValid(), marked || soon) << r;
            if (marked) {
                // Overdue is reddish (green at least 30 below red); due soon is amber (green at
                // least 30 above blue).
                EXPECT_LT(background.value<QColor>().green(), background.value<QColor>().red() - 30)
                    << "reddish";
                overdue << Cell(*form, r, 0);
            }
            if (soon) {
                const QColor amber = background.value<QColor>();
                EXPECT_GT(amber.green(), amber.blue() + 30) << "amber";
                EXPECT_EQ(Cell(*form, r, 0).toStdString(), RecentIL) << "IS2 due today";
            }
        }
        EXPECT_EQ(overdue, c.overdue);
        if (c.intervals.IL) {
            // Column 8 is "IL fällig": the IL day plus 24 months.
            EXPECT_EQ(Cell(*form, RowOf(*form, LateIL), 8).toStdString(),
                      GermanDateOf(AddMonths(Today - 800, 24)));
            // Big has no IL date, so it has no due date.
            EXPECT_EQ(Cell(*form, RowOf(*form, Big), 8), "-");
            // Due dates sort as dates: the overdue one first, the wagons without a date last.
            form->WagonView()->sortByColumn(8, Qt::AscendingOrder);
            // Only the first two are checked: LateIL's past due date, then RecentIL's (Today - 100
            // plus 24 months).
            EXPECT_EQ(Column(*form, 0).mid(0, 2), QStringList({"318012345678", "318099990001"}));
        }
    }
}

TEST_F(HistoryFormTest, SelectingAWagonShowsItsOperationsAndItsChart)
{
    auto form = Open();
    EXPECT_FALSE(form->SaveChartButton()->isEnabled()) << "no chart without a wagon";
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(Big)));
    EXPECT_EQ(form->ShownWagon().toStdString(), Big);

    QTableWidget* ops = form->OperationsTable();
    QStringList headers;
    for (int c = 0; c < ops->columnCount(); ++c)
        headers << ops->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Datum", "Vorgang", "Seriennummer", "Firmware", "Bearbeiter",
                                    "Kilometerstand", "Datei"}));
    // Big has three operations: the two reads and the zeroing.
    ASSERT_EQ(ops->rowCount(), 3);
    EXPECT_EQ(ops->item(0, 1)->text(), "Lesen") << "newest first";
    EXPECT_EQ(ops->item(0, 6)->text().toStdString(), "Wartung lesen " + Big + "_2.csv");
    // Row 1 is the zeroing, dated at the 08:15 it was recorded with.
    EXPECT_EQ(ops->item(1, 0)->text().toStdString(), GermanDateOf(Today - 2190 + BigZeroing) + " 08:15");
    EXPECT_EQ(ops->item(1, 1)->text(), "Nullstellung");
    EXPECT_EQ(ops->item(1, 4)->text(), "Meister");
    EXPECT_EQ(ops->item(1, 5)->text(), "0,0");

    const TKmChart* chart = form->Chart();
    EXPECT_EQ(chart->Title().toStdString(), Big + " – Kilometer pro Tag");
    // 1500 days before the zeroing plus 691 after it.
    EXPECT_EQ(chart->PointCount(), 2191);
    EXPECT_EQ(chart->RunCount(), 1);
    EXPECT_EQ(chart->ZeroingCount(), 1)
        << "the zeroing recorded and the one the counter reported are one day";

    // A gap in the logbook is no line: two runs.
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(LateIS1)));
    // 10 + 6 days, with the gap between Today - 21 and Today - 10 splitting the line.
    EXPECT_EQ(chart->PointCount(), 16);
    EXPECT_EQ(chart->RunCount(), 2);
    EXPECT_EQ(chart->ZeroingCount(), 0);

    // The wagon shown stays selected while the search keeps it.
    QTest::keyClicks(form->SearchEdit(), "99887");
    // After typing "99887" LateIS1 is the only row, row 0, and stays the one shown.
    EXPECT_EQ(form->WagonView()->currentIndex().row(), 0);
    EXPECT_EQ(form->ShownWagon().toStdString(), LateIS1);
}

TEST_F(HistoryFormTest, ChartSavesAsPngAndAFailureIsSaid)
{
    auto form = Open();
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(Big)));
    EXPECT_TRUE(form->SaveChartButton()->isEnabled());
    // Saves into the temporary folder of the test.
    const std::string path = (dir / "Diagramm.png").string();
    const TResult saved = form->SaveChartPng(QString::fromStdString(path));
    ASSERT_TRUE(saved) << saved.message;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
    // The PNG has the chart widget's size.
    EXPECT_EQ(image.size(), form->Chart()->size());

    // A folder that does not exist cannot be written into; the message must hold its fixed
    // sentence and the path.
    const std::string missing = (dir / "fehlt" / "Diagramm.png").string();
    const TResult failed = form->SaveChartPng(QString::fromStdString(missing));
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.message.find("Das Diagramm konnte nicht gespeichert werden."), std::string::npos);
    EXPECT_NE(failed.message.find(missing), std::string::npos) << failed.message;
}

TEST_F(HistoryFormTest, ImportSaysWhatItReadAndReloadsTheList)
{
    auto form = Open();
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(RecentIL)));
    // Meanwhile another copy of the program recorded a new wagon and a read of the one shown.
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, "123456789012", Today)));
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, RecentIL, Today)));
    // An export file that cannot be read is named in the report.
    const std::string bad = folders.ExportDir + "Wartung lesen 111122223333_20261214-093005.csv";
    {
        // Binary mode writes the CR LF bytes unchanged.
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("kein Inhalt\r\n", f);
        std::fclose(f);
    }

    // The closer exists before the click; closer.closed is expected right after click() returns,
    // so the report box is handled while the click still runs.
    TModalCloser closer;
    form->ImportButton()->click();
    ASSERT_TRUE(closer.closed);
    EXPECT_TRUE(closer.text.contains(QString::fromUtf8("0 Vorgänge eingelesen")))
        << closer.text.toStdString();
    EXPECT_TRUE(closer.text.contains(QString::fromStdString(bad))) << closer.text.toStdString();
    // Four wagons plus 123456789012.
    EXPECT_EQ(form->WagonRows(), 5);
    EXPECT_EQ(form->ShownWagon().toStdString(), RecentIL);
    // RecentIL's original read plus the read just recorded.
    EXPECT_EQ(form->OperationsTable()->rowCount(), 2) << "the wagon shown is read again";
}

TEST_F(HistoryFormTest, KilometreIntervalsSayWhatIsUnknownAndSortByTheNearestDueDate)
{
    // RecentIL: 1,005 km known in the 10 days read, 89 days since its IL unknown.
    auto form = Open({{}, {}, 24, 1000});
    const QStringList headers = Headers(*form);
    // indexOf returns -1 when a header is missing, which the ASSERT_GT checks below catch before
    // the index is used.
    const int kmSince = static_cast<int>(headers.indexOf("km seit IL"));
    const int next = static_cast<int>(headers.indexOf(QString::fromUtf8("Nächste Fälligkeit")));
    ASSERT_GT(kmSince, 0);
    ASSERT_GT(next, 0);
    const int recent = RowOf(*form, RecentIL);
    // 1,005 km are the ten logbook days of 100.5; the 89 unknown days run from Today - 99 to Today
    // - 11, between the IL and the first logbook day.
    EXPECT_EQ(Cell(*form, recent, kmSince), "mind. 1.005 km, 89 Tage unbekannt");
    EXPECT_EQ(Cell(*form, recent, kmSince + 1), "-5") << "IL Rest km";
    // The known kilometres already pass the limit (-5 left), so the wagon is marked overdue.
    EXPECT_EQ(Cell(*form, recent, 0, Qt::ToolTipRole), QString::fromUtf8("überfällig"));
    EXPECT_EQ(Cell(*form, RowOf(*form, LateIL), kmSince), "-") << "no logbook day: kilometres not known";
    // No IL months are set, so LateIL's IL due date stays "-".
    EXPECT_EQ(Cell(*form, RowOf(*form, LateIL), kmSince - 2), "-") << "IL fällig";

    form->WagonView()->sortByColumn(next, Qt::AscendingOrder);
    // RecentIL reached its kilometres on its last known day, and its IS2 is long overdue.
    EXPECT_EQ(Column(*form, 0).first().toStdString(), RecentIL);
    EXPECT_EQ(Column(*form, next).last(), "-") << "wagons without a due date last";
}

TEST_F(HistoryFormTest, AWagonsPageShowsItsHintsAndSavesItsDaysAsCsv)
{
    auto form = Open();
    // The hints column is found by its header, since due columns would move it.
    const int hints = static_cast<int>(Headers(*form).indexOf("Hinweise"));
    // 318012345678 has the check digit 0, not 8.
    EXPECT_EQ(Cell(*form, RowOf(*form, LateIL), hints), "Wagennummer: Prüfziffer passt nicht (erwartet: 0)");
    // The tooltip holds the same hint wrapped as an HTML paragraph.
    EXPECT_EQ(Cell(*form, RowOf(*form, LateIL), hints, Qt::ToolTipRole),
              "<p>Wagennummer: Prüfziffer passt nicht (erwartet: 0)</p>");
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(LateIL)));
    EXPECT_TRUE(form->HintsLabel()->isVisible());
    EXPECT_EQ(form->HintsLabel()->textFormat(), Qt::PlainText) << "numbers from counters are no markup";
    EXPECT_EQ(
        form->HintsLabel()->text(),
        QString::fromUtf8("Hinweise zu 318012345678: Wagennummer: Prüfziffer passt nicht (erwartet: 0)"));
    // Big's reading after the zeroing is lower than before, yet no hint is shown.
    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(Big)));
    EXPECT_FALSE(form->HintsLabel()->isVisible()) << "the zeroing explains the lower reading";

    ASSERT_TRUE(form->SelectWagon(QString::fromStdString(LateIS1)));
    EXPECT_TRUE(form->SaveDaysButton()->isEnabled());
    const std::string path = dir.Folder() + "Tage.csv";
    ASSERT_TRUE(form->SaveDaysCsv(QString::fromStdString(path)));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header line is 48 characters plus CR LF, 50 bytes.
    EXPECT_EQ(text.substr(0, 50), "Datum;Kilometerstand;Tageskilometer;Seriennummer\r\n");
    // The first logbook day of LateIS1: Today - 30, with 50 km both as total and as that day's
    // kilometres.
    EXPECT_NE(text.find("\r\n" + GermanDateOf(Today - 30) + ";50,0;50,0;LZ998877\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 10 + 6) << "the days on both sides of the gap";
    // Saving into a missing folder fails; rfind at position 0 checks that the message starts with
    // the fixed sentence.
    const TResult refused = form->SaveDaysCsv(QString::fromStdString(dir.Folder() + "fehlt/Tage.csv"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message.rfind("Das Fahrtenbuch konnte nicht gespeichert werden.", 0), 0u)
        << refused.message;
}

TEST_F(HistoryFormTest, TheWheelsetTabFindsAWheelsetsFitmentsAndChanges)
{
    // Records a read of the wagon on the given day whose lines put the wheelset number at position
    // 3, at 10:00 of that day.
    auto record = [&](const std::string& wagon, int day, const std::string& wheelset) {
        THistoryEntry e = Entry(THistoryKind::Read, wagon, day);
        ASSERT_FALSE(TakeMaintenanceLines(e, {"Halter;H", "Wagennummer;" + wagon, "SerienNrLLZ;" + e.Serial,
                                              "Radsatznummer3;" + wheelset, "RadsatznummerLLZ;3"}));
        // At is set after the lines are taken, so the recorded time is this day at 10:00 whatever
        // the lines held.
        e.At = AtOf(day, "10:00:00");
        ASSERT_TRUE(db.Record(e));
    };
    // RS 11 sits on LateIL at Today - 300 and is replaced there by RS 12 at Today - 200; at Today
    // - 150 RS 11 is on RecentIL.
    record(LateIL, Today - 300, "RS 11");
    record(LateIL, Today - 200, "RS 12");
    record(RecentIL, Today - 150, "RS 11");
    auto form = Open();
    EXPECT_EQ(form->Tabs()->tabText(1), QString::fromUtf8("Radsätze"));
    EXPECT_EQ(form->focusWidget(), form->findChild<QLineEdit*>(QStringLiteral("SearchEdit")))
        << "typing right away searches the wagons";
    auto* saveDays = form->findChild<QPushButton*>(QStringLiteral("SaveDaysBtn"));
    ASSERT_NE(saveDays, nullptr);
    EXPECT_FALSE(saveDays->isHidden());
    // Switching to the wheelset tab hides the wagon page's buttons.
    form->Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(saveDays->isHidden()) << "the wagon's buttons belong to the wagon page";
    TWheelsetPanel& panel = *form->Wheelsets();
    panel.SearchEdit()->setFocus();
    // "rs11" is expected to find "RS 11": case and the space do not matter to this search.
    QTest::keyClicks(panel.SearchEdit(), "rs11");
    QTest::keyClick(panel.SearchEdit(), Qt::Key_Return);
    QTableWidget& table = *panel.FitmentsTable();
    // Both fitments of RS 11, the older one first.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 1)->text().toStdString(), LateIL);
    EXPECT_EQ(table.item(0, 3)->text().toStdString(), GermanDateOf(Today - 300));
    EXPECT_EQ(table.item(1, 1)->text().toStdString(), RecentIL);
    EXPECT_EQ(table.item(1, 8)->text(), "ja");
    EXPECT_NE(
        panel.SummaryLabel()->text().indexOf(QString::fromUtf8("Wechsel: Wagen 318012345678 Position 3: "
                                                               "RS 11 → RS 12")),
        -1)
        << panel.SummaryLabel()->text().toStdString();

    EXPECT_EQ(panel.SummaryLabel()->textFormat(), Qt::PlainText);
    // Find runs the search directly; an unknown wheelset empties the table and says so.
    panel.Find("RS 99");
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(panel.SummaryLabel()->text(),
              QString::fromUtf8("Der Radsatz „RS 99“ ist im Verlauf nicht bekannt."));
}
