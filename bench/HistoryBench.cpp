// History benchmark: export files of many wagons are generated, imported into a new history
// file, and the history is used as the window uses it: the wagon list, the due list by
// kilometres and months, a wheelset's passport, a wagon's operations, and the chart of a wagon
// with a full logbook (2191 days). Prints the figures.
//
//   QT_QPA_PLATFORM=offscreen history_bench [--wagons N] [--days D] [--dir DIR] [--keep]
//
// Defaults: 10,000 wagons with 500 logbook days each (5 million days). Every 5,000th wagon
// has the wheelset SharedWheelset at position 1 (a wheelset seen on several wagons).
#include "HistoryForm.h"
#include "KmChart.h"
#include "history/HistoryImport.h"
#include "history/Maintenance.h"
#include "record/Dates.h"
#include "record/ExportFiles.h"
#include "record/Logbook.h"
#include "record/NumberFormat.h"
#include "support/TempDir.h"
#include "upkeep/Wheelsets.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace odoline;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Ms(Clock::duration d) { return Seconds(d) * 1000.0; }

#ifndef _WIN32
double PeakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}
#endif

// Adds up the sizes of all regular files below dir, counting subfolders too, and returns the total
// in MiB.
double FolderMiB(const fs::path& dir)
{
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            bytes += e.file_size();
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// WheelsetNumber gives this number at position 1 of every wagon whose seed is a multiple of 5000,
// so with 10,000 wagons it sits on wagons 0 and 5000.
constexpr const char* SharedWheelset = "RS 24 99999-1";

// Any other number is built from seed mod 80000 plus 10000 and the position, e.g. seed 3 at
// position 2 gives "RS 24 10003-2"; seeds 80000 apart therefore share wheelsets.
std::string WheelsetNumber(int seed, int position)
{
    if (position == 1 && seed % 5000 == 0)
        return SharedWheelset;
    return "RS 24 " + std::to_string(10000 + seed % 80000) + "-" + std::to_string(position);
}

// "3180" followed by n padded to eight digits, e.g. n 42 gives "318000000042"; the 16-byte buffer
// holds these 12 characters and the terminator.
std::string WagonNumber(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "3180%08d", n);
    return text;
}

// One read of a wagon as the program saves it: the maintenance file and the logbook file.
void WriteRead(const std::string& dir, const std::string& wagon, int firstDay, int days, int seed)
{
    const TNumberSeparators sep;
    // The logbook covers firstDay through lastDay inclusive, one line per day.
    const int lastDay = firstDay + days - 1;
    const TCivilDate last = DateFromDayNumber(lastDay);
    char stamp[32];
    // The file stamp is the date of the last logbook day at a fixed 10:15:00, so both files of one
    // read get the same name.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-101500", last.year, last.month, last.day);

    std::vector<std::string> book{LogbookHeaderLine()};
    book.reserve(days + 1);
    double km = 0;
    // The seed is spread by a multiplicative hash, so each wagon gets its own repeatable series of
    // daily kilometres.
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int i = 0; i < days; ++i) {
        // Linear congruential step; unsigned overflow makes it wrap modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // Wagons stand still on about a third of the days.
        const double dayKm = (state >> 8) % 3 == 0 ? 0.0 : static_cast<double>((state >> 12) % 7000) / 10.0;
        km += dayKm;
        // Each line holds the quoted wagon, the day index from 0, the running kilometre total,
        // that day's kilometres and the day's short date.
        book.push_back("\"" + wagon + "\";" + std::to_string(i) + ";" + FormatNumber(km, sep) + ";" +
                       FormatNumber(dayKm, sep) + ";" + FormatShortDate(firstDay + i));
    }

    TMaintenanceScreen m;
    m["Halter"].Text = "Benchmark Wagenvermietung GmbH";
    m["Wagennummer"].Text = wagon;
    // Six wheelset positions, numbered 1 to 6; the difference field of position n+1 is n*1000.
    for (int n = 0; n < 6; ++n) {
        m["Radsatznummer" + std::to_string(n + 1)].Text = WheelsetNumber(seed, n + 1);
        m["DifferenzRadsatz" + std::to_string(n + 1) + "/km"].Text = std::to_string(n * 1000);
    }
    m["SerienNrLLZ"].Text = "LZ" + std::to_string(100000 + seed);
    // The last IL, IS1 and IS2 lie seed-dependent spans before the last day, so due dates spread
    // across the fleet; seed 0 puts IL 400, IS1 100 and IS2 50 days back.
    m["LetzteIL"].Day = lastDay - 400 - seed % 2000;
    m["LetzteIS1"].Day = lastDay - 100 - seed % 700;
    m["LetzteIS2"].Day = lastDay - 50 - seed % 300;
    m["WerkstattNrIL"].Text = "D-1473";
    m["WerkstattNrIS1"].Text = "D-2208";
    m["WerkstattNrIS2"].Text = "D-0916";
    m["RadDMR"].Text = "905";
    m["Kilometerstand"].Text = FormatNumber(km, sep);
    m["LetzteFahrt"].Text = FormatShortDate(lastDay);
    m["Laufzeit"].Text = RunningTimeText(static_cast<std::uint32_t>(days * 300));
    m["TempoMax"].Text = "98";
    m["TemperaturMax"].Text = "41";
    m["Batterie"].Number = 70;
    m["Batteriedatum"].Text = "01.01.25";
    m["Nullstellung Datum"].Text = FormatShortDate(firstDay);
    m["Nullstellung Uhrzeit"].Text = "08:15";
    m["Bearbeiter"].Text = "Werk";
    // Both files share the name "<wagon>_<stamp>.csv" with different prefixes; dir must already
    // end in a separator, as main passes it.
    const std::string name = wagon + "_" + stamp + ".csv";
    WriteLinesCp1252(dir + "Wartung lesen " + name, MaintenanceLines(m), true);
    WriteLinesCp1252(dir + "Fahrten lesen " + name, book, true);
}

struct TOptions {
    int wagons = 10000;
    int days = 500;
    std::string dir;
    bool keep = false;
};

// False with a usage line for anything it does not know.
bool ParseOptions(int argc, char** argv, TOptions& o)
{
    // An option that needs a value but comes last falls through to the usage branch; atoi turns a
    // non-numeric value into 0 without complaint.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--wagons") && i + 1 < argc)
            o.wagons = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--days") && i + 1 < argc)
            o.days = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            o.dir = argv[++i];
        else if (!std::strcmp(argv[i], "--keep"))
            o.keep = true;
        else {
            std::fprintf(stderr, "Aufruf: history_bench [--wagons N] [--days D] [--dir ORDNER] [--keep]\n");
            return false;
        }
    }
    return true;
}

// Wagon w's logbook ends on day today-1-(w mod 300), e.g. w 301 ends two days before today, so the
// last reads spread over 300 days.
void GenerateExportFiles(const TOptions& o, const std::string& exportDir, int today)
{
    const auto t0 = Clock::now();
    for (int w = 0; w < o.wagons; ++w)
        WriteRead(exportDir, WagonNumber(w), today - o.days - w % 300, o.days, w);
    const double generate = Seconds(Clock::now() - t0);
    std::printf(
        "data: %d wagons x %d logbook days = %lld days; %d export files, %.1f MiB (generated in %.1f s)\n",
        o.wagons, o.days, static_cast<long long>(o.wagons) * o.days, o.wagons * 2, FolderMiB(exportDir),
        generate);
}

bool TimeImport(THistoryDatabase& db, const std::string& exportDir, const std::string& dbPath)
{
    const auto t0 = Clock::now();
    const TImportReport report = ImportExportFiles(db, {exportDir});
    const double import = Seconds(Clock::now() - t0);
    // The run stops when the database is missing or any problem is reported, printing the whole
    // report text.
    if (!report.Database || !report.Problems.empty()) {
        std::fprintf(stderr, "%s\n", ImportReportText(report).c_str());
        return false;
    }
    std::printf("import: %.1f s for %d operations and %d days (%.0f days/s); history file %.1f MiB\n", import,
                report.Entries, report.Days, report.Days / import, fs::file_size(dbPath) / (1024.0 * 1024.0));
    return true;
}

// A read of a wagon with a full logbook (six years) and a zeroing: what the user waits for
// after a read, in a history that already holds millions of days.
THistoryEntry FullWagonRead(int today)
{
    // The first of the 2191 days is today-2190, so the last one is today. Every third day (i mod 3
    // == 0) has 0 km, the others 180 plus i mod 250.
    THistoryEntry full;
    full.Kind = THistoryKind::Read;
    full.At = "2026-12-14 10:30:00";
    full.Wagon = "338047952183";
    full.Serial = "LZ190417";
    double km = 0;
    for (int i = 0; i < 2191; ++i) {
        const double dayKm = i % 3 ? 180.0 + i % 250 : 0.0;
        km += dayKm;
        full.Logbook.push_back({today - 2190 + i, km, dayKm});
    }
    // The zeroing day is set to the first logbook day.
    full.ZeroDay = today - 2190;
    return full;
}

bool TimeRecording(THistoryDatabase& db, const THistoryEntry& full)
{
    // A zeroing of the same wagon is recorded first and left out of the timing; its result is not
    // checked. Only the full read's recording is timed.
    THistoryEntry zeroing;
    zeroing.Kind = THistoryKind::Zeroing;
    zeroing.At = "2024-06-01 09:00:00";
    zeroing.Wagon = full.Wagon;
    zeroing.Operator = "Werk";
    db.Record(zeroing);
    const auto t0 = Clock::now();
    if (const TResult r = db.Record(full); !r) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return false;
    }
    std::printf("recording a read with 2191 logbook days: %.1f ms\n", Ms(Clock::now() - t0));
    return true;
}

void TimeWagonList(THistoryDatabase& reopened, const std::string& dbPath)
{
    // The first figure includes opening the file, because main closes the history before this is
    // called.
    auto t0 = Clock::now();
    reopened.Open(dbPath);
    std::vector<TWagonSummary> list;
    reopened.Wagons(list);
    std::printf("wagon list (open the file, %zu wagons): %.1f ms\n", list.size(), Ms(Clock::now() - t0));
    t0 = Clock::now();
    // The same vector is reused for the search result.
    reopened.Wagons(list, "4711");
    std::printf("search \"4711\": %zu wagons in %.1f ms\n", list.size(), Ms(Clock::now() - t0));
}

// The due list as the window and odoline-cli make it: every wagon's figures by kilometres and
// months, sorted by the nearest due date.
void TimeDueList(THistoryDatabase& db, int today)
{
    // Months are set for IL, IS1 and IS2, and kilometres only for IL and IS1.
    TMaintenanceIntervals intervals;
    intervals.IL = 72;
    intervals.IS1 = 24;
    intervals.IS2 = 12;
    intervals.ILKm = 120000;
    intervals.IS1Km = 60000;
    auto t0 = Clock::now();
    std::vector<TWagonSummary> wagons;
    db.Wagons(wagons);
    const double read = Ms(Clock::now() - t0);
    t0 = Clock::now();
    std::vector<TWagonDue> due;
    due.reserve(wagons.size());
    for (const TWagonSummary& w : wagons)
        due.push_back(WagonDueOf(w, intervals, today));
    // Indices are sorted instead of the records. A wagon without a next due date counts as
    // INT32_MAX and so goes last. stable_sort keeps the list order among equal dates.
    std::vector<std::size_t> order(due.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return due[a].Next.value_or(INT32_MAX) < due[b].Next.value_or(INT32_MAX);
    });
    // This figure covers working out the due dates and sorting them, not reading the wagons.
    const double rules = Ms(Clock::now() - t0);
    const auto overdue = std::count_if(due.begin(), due.end(), [](const TWagonDue& d) { return d.Overdue; });
    const auto soon = std::count_if(due.begin(), due.end(), [](const TWagonDue& d) { return d.Soon; });
    const auto hinted =
        std::count_if(wagons.begin(), wagons.end(), [](const TWagonSummary& w) { return !w.Hints.empty(); });
    std::printf("due list: %zu wagons read with figures and hints in %.1f ms; due dates by km and months "
                "worked out and sorted in %.1f ms (%lld overdue, %lld within %d days, %lld with hints)\n",
                wagons.size(), read, rules, static_cast<long long>(overdue), static_cast<long long>(soon),
                SoonDays, static_cast<long long>(hinted));
}

// A wheelset's passport: one on a single wagon, the one on several wagons, and the slowest of
// 200 spread over the fleet.
void TimeWheelsetLookUp(THistoryDatabase& db, int wagons)
{
    // Times one passport look-up and hands back its fitment count through the out parameter.
    auto once = [&](const std::string& number, std::size_t& fitments) {
        const auto t0 = Clock::now();
        TWheelsetPassport passport;
        db.Passport(number, passport);
        fitments = passport.Fitments.size();
        return Ms(Clock::now() - t0);
    };
    std::size_t fitments = 0, shared = 0;
    // Position 3 never gets SharedWheelset, so this number belongs to a single wagon unless
    // another seed matches it mod 80000.
    const double single = once(WheelsetNumber(wagons / 2 + 1, 3), fitments);
    const double several = once(SharedWheelset, shared);
    double slowest = 0, total = 0;
    for (int i = 0; i < 200; ++i) {
        std::size_t n = 0;
        // Stepping by 7919 modulo the wagon count spreads 200 seeds over the fleet; max(1, ...)
        // keeps the modulo away from zero when there are no wagons.
        const double ms = once(WheelsetNumber((i * 7919) % std::max(1, wagons), 1 + i % 6), n);
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf(
        "wheelset look-up in %d wagons: %.2f ms (%zu fitment), %.2f ms for the one on %zu wagons; 200 "
        "numbers: mean %.2f ms, slowest %.2f ms (goal: 1000 ms)\n",
        wagons, single, fitments, several, shared, total / 200, slowest);
}

void TimeChart(THistoryDatabase& db, const std::string& wagon)
{
    auto t0 = Clock::now();
    std::vector<THistoryOperation> ops;
    std::vector<TLogbookDay> book;
    std::vector<int> zeroings;
    db.Operations(wagon, ops);
    db.Logbook(wagon, book);
    db.ZeroingDays(wagon, zeroings);
    // The query time covers the operations, logbook and zeroing-day look-ups together.
    const double query = Ms(Clock::now() - t0);
    TKmChart chart;
    chart.resize(1000, 420);
    t0 = Clock::now();
    chart.SetData(QStringLiteral("338047952183 – Kilometer pro Tag"), book, zeroings);
    QImage image = chart.Image();
    // The first image includes SetData and the process's first drawing with font loading. The
    // second image is the one reported as the drawing time.
    const double first = Ms(Clock::now() - t0);
    t0 = Clock::now();
    image = chart.Image();
    const double again = Ms(Clock::now() - t0);
    std::printf("chart of %d days, %d zeroings: %.1f ms to query, %.1f ms to draw (%dx%d; the first drawing "
                "of the process, fonts loaded, %.1f ms)\n",
                chart.PointCount(), chart.ZeroingCount(), query, again, image.width(), image.height(), first);
}

// The window as the user opens it: the list of every wagon, then the full wagon selected.
void TimeWindow(THistoryDatabase& db, const std::string& wagon, int today)
{
    TMaintenanceIntervals intervals;
    intervals.IL = 72;
    intervals.IS1 = 24;
    intervals.IS2 = 12;
    // The opening time includes construction, showing, the wait until the window is exposed, and
    // the pending events.
    auto t0 = Clock::now();
    THistoryForm form(db, TDataFolders{}, intervals, today);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "the history window was not shown\n");
    QApplication::processEvents();
    const double open = Ms(Clock::now() - t0);
    t0 = Clock::now();
    form.SelectWagon(QString::fromStdString(wagon));
    // repaint() paints at once, so the selection time includes drawing the operations and the
    // chart.
    form.repaint();
    const double select = Ms(Clock::now() - t0);
    std::printf("history window: opened with %d wagons in %.1f ms; the full wagon selected, its operations "
                "and chart shown, in %.1f ms\n",
                form.WagonRows(), open, select);
}

}  // namespace

int main(int argc, char** argv)
{
    TOptions o;
    // Exit code 2 means unknown options; later failures return 1.
    if (!ParseOptions(argc, argv, o))
        return 2;
    // The offscreen platform is set only when the caller has chosen none.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    test::TTempDir temp("odoline-history-bench");
    // With --keep the temporary folder is left on disk when temp goes out of scope.
    if (o.keep)
        temp.Keep();
    // With --dir, that folder is used instead, and the temporary folder stays unused.
    const fs::path root = o.dir.empty() ? temp.Path() : fs::path(o.dir);
    const std::string exportDir = (root / "Export").string() + "/";
    fs::create_directories(exportDir);
    const std::string dbPath = (root / "Verlauf.sqlite").string();
    // An earlier history file is removed, so the import always goes into a new one.
    fs::remove(dbPath);

    // A fixed today makes the generated dates and due figures the same on every run.
    const int today = DayNumber(TCivilDate{2026, 12, 14});
    GenerateExportFiles(o, exportDir, today);
    THistoryDatabase db;
    if (const TResult r = db.Open(dbPath); !r) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return 1;
    }
    if (!TimeImport(db, exportDir, dbPath))
        return 1;
    const THistoryEntry full = FullWagonRead(today);
    if (!TimeRecording(db, full))
        return 1;
    // The history is closed and then opened afresh by TimeWagonList, so that timing starts from a
    // closed file.
    db.Close();

    THistoryDatabase reopened;
    TimeWagonList(reopened, dbPath);
    TimeDueList(reopened, today);
    TimeWheelsetLookUp(reopened, o.wagons);
    TimeChart(reopened, full.Wagon);
    TimeWindow(reopened, full.Wagon, today);
#ifndef _WIN32
    std::printf("peak memory: %.0f MiB\n", PeakMiB());
#endif
    if (o.keep)
        std::printf("kept: %s\n", root.string().c_str());
    return 0;
}
