// Fleet server benchmark, against a PostgreSQL cluster of its own on this machine (started
// with tests/support/pg-cluster --durable: the disk is waited for, as on a real server).
// Prints the figures:
//   1. the fleet loaded: W wagons with D logbook days each, handed in through the workshops'
//      one write path; time, and the server's size per logbook day;
//   2. the fleet's wagon list with due columns, from the server and from an installation's
//      history after its first sync (which is timed too);
//   3. one workshop's day: 36 wagons with full logbooks (2191 days) synced by an installation
//      that is up to date, and fetched by another one;
//   4. 20 installations syncing at once: errors and duplicates counted;
//   5. the first upload of a 10,000-wagon local history.
//
//   fleet_bench [--wagons W] [--days D] [--upload-wagons U] [--installations N] [--no-first-sync]
#include "fleet/FleetClient.h"
#include "fleet/FleetSchema.h"
#include "fleet/FleetSync.h"
#include "history/HistoryColumns.h"
#include "history/Maintenance.h"
#include "record/Dates.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace odoline;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct TOptions {
    int Wagons = 50000;
    int Days = 500;
    int UploadWagons = 10000;
    int Installations = 20;
    bool FirstSync = true;
};

constexpr int LastDay = 46370;  // 14.12.2026: the newest logbook day of every wagon
constexpr int FullLogbook = 2191;

std::string WagonNumber(const char* prefix, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%08d", prefix, n);
    return text;
}

std::string AtOf(int day, int second)
{
    const TCivilDate d = DateFromDayNumber(day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  6 + second / 3600 % 12, second / 60 % 60, second % 60);
    return text;
}

// A read of wagon n with its logbook of days days up to LastDay; its maintenance dates vary.
THistoryEntry ReadEntry(const std::string& wagon, int n, int days, int second)
{
    THistoryEntry e;
    e.Id = NewEntryId();
    e.At = AtOf(LastDay, second);
    e.Wagon = wagon;
    e.Serial = "LZ" + wagon.substr(wagon.size() - 6);
    e.Firmware = "2.1";
    e.IL = LastDay - 30 - (n * 7) % 2400;
    e.IS1 = LastDay - 10 - (n * 13) % 800;
    e.IS2 = LastDay - (n * 17) % 400;
    e.Record = {"Wagennummer;" + wagon, "SerienNrLLZ;" + e.Serial};
    unsigned state = static_cast<unsigned>(n) * 2654435761u + 1;
    double km = 0;
    for (int d = LastDay - days + 1; d <= LastDay; ++d) {
        state = state * 1664525u + 1013904223u;
        const double today = (state >> 16) % 3 == 0 ? 0.0 : static_cast<double>((state >> 8) % 6000) / 10.0;
        km += today;
        e.Logbook.push_back({d, km, today});
    }
    e.Km = km;
    return e;
}

// The benchmark's own cluster, stopped at the end.
class TCluster {
public:
    TCluster()
    {
        if (std::system(Script("start", " --durable >/dev/null").c_str()) != 0)
            throw std::runtime_error("the benchmark's cluster did not start");
        cluster_ = test::TPgCluster::Load((info_.Path() / "cluster.env").string());
    }
    ~TCluster() { std::system(Script("stop", "").c_str()); }
    const test::TPgCluster& Get() const { return cluster_; }

private:
    std::string Script(const char* command, const char* rest) const
    {
        return std::string(ODOLINE_PG_CLUSTER_SCRIPT) + " " + command + " '" + info_.Path().string() + "'" +
               rest;
    }
    test::TTempDir info_{"odoline-fleet-bench-server"};
    test::TPgCluster cluster_;
};

// A fleet database of the cluster: its owner, and workshops made on demand.
class TFleet {
public:
    explicit TFleet(const TCluster& cluster) : db_(dir_.Path(), cluster.Get())
    {
        TPgConnection owner = Connect(db_.Owner());
        TFleetInitReport report;
        if (!InitFleet(owner, report))
            throw std::runtime_error("fleet init failed");
    }
    TPgConnection Connect(const std::string& role)
    {
        TPgConnection c;
        c.SetStatementTimeout(std::chrono::minutes(30));
        if (TPgResult r = c.Connect(db_.Conninfo(role)); !r)
            throw std::runtime_error(role + ": " + r.Message() + " " + r.Detail());
        return c;
    }
    // A workshop login; its connection string.
    std::string Workshop(const std::string& name)
    {
        const std::string role = db_.Role(name);
        TPgConnection owner = Connect(db_.Owner());
        if (!AddWorkshop(owner, role, "Kennwort-" + name))
            throw std::runtime_error("add workshop " + name);
        db_.AddPassword(role, "Kennwort-" + name);
        return db_.Conninfo(role);
    }
    const std::string& Owner() const { return db_.Owner(); }
    const fs::path& Dir() const { return dir_.Path(); }

private:
    test::TTempDir dir_{"odoline-fleet-bench"};
    test::TPgTestDatabase db_;
};

std::int64_t Scalar(TPgConnection& c, const char* sql)
{
    const TPgResult r = c.Exec(sql);
    return r ? r.Int(0, 0).value_or(-1) : -1;
}

// 1. W wagons of D days, handed in by two workshops at once in batches of 200.
void Load(TFleet& fleet, const TOptions& o)
{
    const std::string origin = NewEntryId();
    constexpr int Loaders = 2, Batch = 200;
    std::atomic<int> failures = 0;
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> loaders;
    for (int l = 0; l < Loaders; ++l)
        loaders.emplace_back([&, l, conninfo = fleet.Workshop("lader" + std::to_string(l))] {
            TPgConnection c;
            c.SetStatementTimeout(std::chrono::minutes(30));
            if (!c.Connect(conninfo)) {
                ++failures;
                return;
            }
            TFleetClient client(c);
            std::string workshop;
            for (int first = l * Batch; first < o.Wagons; first += Loaders * Batch) {
                std::vector<THistoryEntry> batch;
                for (int n = first; n < std::min(first + Batch, o.Wagons); ++n)
                    batch.push_back(ReadEntry(WagonNumber("3180", n), n, o.Days, n % 36000));
                if (!client.HandIn(batch, origin, workshop))
                    ++failures;
            }
        });
    for (std::thread& t : loaders)
        t.join();
    const double seconds = Seconds(Clock::now() - start);
    TPgConnection owner = fleet.Connect(fleet.Owner());
    const std::int64_t entries = Scalar(owner, "SELECT count(*) FROM odoline.entries");
    const double bytes = static_cast<double>(Scalar(
        owner,
        "SELECT pg_total_relation_size('odoline.entries') + pg_total_relation_size('odoline.wagons')"));
    const double days = static_cast<double>(o.Wagons) * o.Days;
    std::printf("1. fleet loaded: %d wagons x %d days = %.0f logbook days, %lld entries, %d failed batches\n",
                o.Wagons, o.Days, days, static_cast<long long>(entries), failures.load());
    std::printf("   time %.1f s (%.0f entries/s, %.0f days/s); server size %.0f MiB (tables and indexes), "
                "%.1f bytes per logbook day; database %.0f MiB\n",
                seconds, o.Wagons / seconds, days / seconds, bytes / 1048576.0, bytes / days,
                static_cast<double>(Scalar(owner, "SELECT pg_database_size(current_database())")) /
                    1048576.0);
}

// The list as the window and odoline-cli show it: every cell's text of every wagon.
std::size_t ListTexts(const std::vector<TWagonSummary>& wagons)
{
    TMaintenanceIntervals intervals;
    intervals.IL = 72;
    intervals.IS1 = 24;
    intervals.IS2 = 12;
    const std::vector<TWagonColumn> columns = WagonColumns(intervals, true);
    const THistoryNumberFormat format{TNumberSeparators{}, true};
    std::size_t chars = 0;
    for (const TWagonSummary& w : wagons) {
        const TWagonLine line{w, WagonDueOf(w, intervals, LastDay)};
        for (const TWagonColumn& c : columns)
            chars += c.Text(line, format).size();
    }
    return chars;
}

TWagonSummary SummaryOf(const TPgResult& r, int row)
{
    const auto opt = [&](int column) {
        const auto v = r.Int(row, column);
        return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
    };
    TWagonSummary w;
    w.Wagon = r.Text(row, 0);
    w.LastAt = r.Text(row, 1);
    w.LastKind = HistoryKindFromKey(r.Text(row, 2));
    w.Serial = r.Text(row, 3);
    w.Km = r.Real(row, 4);
    w.IL = opt(5);
    w.IS1 = opt(6);
    w.IS2 = opt(7);
    w.LastDay = opt(8);
    w.Avg90 = r.Real(row, 9);
    w.Days = opt(10).value_or(0);
    w.Operations = opt(11).value_or(0);
    w.Workshop = r.Text(row, 12);
    return w;
}

// 2. The wagon list with due columns, from the server (best of three).
void ServerList(TFleet& fleet)
{
    TPgConnection planner = fleet.Connect(fleet.Owner());
    double best = 1e9;
    std::size_t rows = 0, chars = 0;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        const TPgResult r =
            planner.Exec("SELECT wagon, last_at, last_kind, serial, km, il, is1, is2, last_day, avg90, "
                         "days, operations, last_workshop FROM odoline.wagons ORDER BY wagon");
        std::vector<TWagonSummary> wagons;
        wagons.reserve(static_cast<std::size_t>(r.Rows()));
        for (int row = 0; row < r.Rows(); ++row)
            wagons.push_back(SummaryOf(r, row));
        chars = ListTexts(wagons);
        rows = wagons.size();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    std::printf("2. the fleet's wagon list with due columns from the server: %zu wagons, %zu characters, "
                "best of 3 %.3f s (goal <= 1 s)\n",
                rows, chars, best);
}

TFleetSyncReport Sync(THistoryDatabase& history, const std::string& conninfo, double& seconds)
{
    TPgConnection server;
    server.SetStatementTimeout(std::chrono::minutes(30));
    const Clock::time_point start = Clock::now();
    TFleetSyncReport report = SyncFleet(history, server, conninfo, AtOf(LastDay, 40000));
    seconds = Seconds(Clock::now() - start);
    if (report.Outcome != TFleetSyncOutcome::Done)
        std::printf("   sync failed: %s %s\n", report.Message.c_str(), report.Detail.c_str());
    return report;
}

// 2b. A new installation's first sync takes the whole fleet; then its list as the window reads it.
void FirstSyncAndLocalList(TFleet& fleet, THistoryDatabase& fresh, const std::string& conninfo)
{
    double seconds = 0;
    const TFleetSyncReport r = Sync(fresh, conninfo, seconds);
    std::printf("   a new installation's first sync: %d entries fetched in %.1f s; history file %.0f MiB\n",
                r.Fetched, seconds,
                static_cast<double>(fs::file_size(fleet.Dir() / "neu.sqlite")) / 1048576.0);
    double best = 1e9;
    std::size_t rows = 0;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        std::vector<TWagonSummary> wagons;
        fresh.Wagons(wagons);
        ListTexts(wagons);
        rows = wagons.size();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    std::printf(
        "   the same list from that installation's history: %zu wagons, best of 3 %.3f s (goal <= 1 s)\n",
        rows, best);
}

// 3. One workshop's day: 36 wagons with full logbooks recorded by an installation that is up
// to date with the fleet, synced; then fetched by another one that is up to date too.
void WorkshopDay(THistoryDatabase& day, const std::string& conninfo, THistoryDatabase* other,
                 const std::string& otherConninfo)
{
    {
        THistoryTransaction t(day);
        for (int n = 0; n < 36; ++n)
            day.Record(ReadEntry(WagonNumber("3380", n), n, FullLogbook, n * 600));
        t.Commit();
    }
    double seconds = 0;
    const TFleetSyncReport r = Sync(day, conninfo, seconds);
    std::printf(
        "3. one workshop's day: %d wagons x %d days handed in, %d fetched, sync %.2f s (goal <= 3 s)\n",
        r.Sent, FullLogbook, r.Fetched, seconds);
    if (other) {
        const TFleetSyncReport f = Sync(*other, otherConninfo, seconds);
        std::printf("   fetched by another installation: %d entries, sync %.2f s\n", f.Fetched, seconds);
    }
}

// A second installation up to date with the fleet: a copy of the first one's history with
// an installation id of its own.
void CloneInstallation(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open(to.string().c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "DELETE FROM settings WHERE key = 'fleet_origin'", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        throw std::runtime_error("cannot make a second installation");
    sqlite3_close(db);
}

// 4. Installations syncing at once, on a fleet of their own (each has synced before, so
// none fetches the big fleet): each hands in its entries, some of the same wagons as all
// the others, then each fetches the others'.
void AtOnce(TFleet& fleet, int installations)
{
    constexpr int Each = 50;
    std::vector<std::unique_ptr<THistoryDatabase>> histories;
    std::vector<std::string> conninfos;
    for (int i = 0; i < installations; ++i) {
        histories.push_back(std::make_unique<THistoryDatabase>());
        histories.back()->Open((fleet.Dir() / ("inst" + std::to_string(i) + ".sqlite")).string());
        conninfos.push_back(fleet.Workshop("inst" + std::to_string(i)));
        THistoryTransaction t(*histories.back());
        for (int k = 0; k < Each; ++k) {
            const std::string wagon = k < 10 ? WagonNumber("3990", k) : WagonNumber("39", i * 1000 + k);
            histories.back()->Record(ReadEntry(wagon, k, 100, i * 60 + k));
        }
        t.Commit();
    }
    TPgConnection owner = fleet.Connect(fleet.Owner());
    const std::int64_t before = Scalar(owner, "SELECT count(*) FROM odoline.entries");
    for (int round = 1; round <= 2; ++round) {
        std::vector<TFleetSyncReport> reports(static_cast<std::size_t>(installations));
        std::vector<double> seconds(static_cast<std::size_t>(installations));
        std::vector<std::thread> threads;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < installations; ++i)
            threads.emplace_back([&, i] { reports[i] = Sync(*histories[i], conninfos[i], seconds[i]); });
        for (std::thread& t : threads)
            t.join();
        const double wall = Seconds(Clock::now() - start);
        int errors = 0, sent = 0, fetched = 0;
        for (const TFleetSyncReport& r : reports) {
            errors += r.Outcome == TFleetSyncOutcome::Done ? 0 : 1;
            sent += r.Sent;
            fetched += r.Fetched;
        }
        std::printf(
            "%s %d installations syncing at once, round %d: %d errors, %d handed in, %d fetched, %.2f s, "
            "slowest %.2f s\n",
            round == 1 ? "4." : "  ", installations, round, errors, sent, fetched, wall,
            *std::max_element(seconds.begin(), seconds.end()));
    }
    const std::int64_t after = Scalar(owner, "SELECT count(*) FROM odoline.entries");
    const std::int64_t distinct = Scalar(owner, "SELECT count(DISTINCT id) FROM odoline.entries");
    long local = 0;
    for (auto& h : histories) {
        std::vector<TWagonSummary> wagons;
        h->Wagons(wagons);
        for (const TWagonSummary& w : wagons)
            local += w.Operations;
    }
    std::printf("   server: %lld new entries of %d expected, %lld duplicates; every installation's history: "
                "%ld operations of %d expected\n",
                static_cast<long long>(after - before), installations * Each,
                static_cast<long long>(after - distinct), local, installations * installations * Each);
}

// 5. The first upload of a local history of U wagons with D days each.
void FirstUpload(TFleet& fleet, const TOptions& o)
{
    THistoryDatabase big;
    big.Open((fleet.Dir() / "gross.sqlite").string());
    const Clock::time_point made = Clock::now();
    {
        THistoryTransaction t(big);
        for (int n = 0; n < o.UploadWagons; ++n)
            big.Record(ReadEntry(WagonNumber("3580", n), n, o.Days, n % 36000));
        t.Commit();
    }
    std::printf("5. first upload: a local history of %d wagons x %d days (made in %.1f s)\n", o.UploadWagons,
                o.Days, Seconds(Clock::now() - made));
    double seconds = 0;
    const TFleetSyncReport r = Sync(big, fleet.Workshop("gross"), seconds);
    std::printf("   %d entries handed in, %d waiting after, %.1f s (goal <= 60 s)\n", r.Sent, r.Waiting,
                seconds);
}

TOptions Parse(int argc, char** argv)
{
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int& value) {
            if (i + 1 < argc)
                value = std::atoi(argv[++i]);
        };
        if (!std::strcmp(argv[i], "--wagons"))
            number(o.Wagons);
        else if (!std::strcmp(argv[i], "--days"))
            number(o.Days);
        else if (!std::strcmp(argv[i], "--upload-wagons"))
            number(o.UploadWagons);
        else if (!std::strcmp(argv[i], "--installations"))
            number(o.Installations);
        else if (!std::strcmp(argv[i], "--no-first-sync"))
            o.FirstSync = false;
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const TOptions o = Parse(argc, argv);
    try {
        TCluster cluster;
        TFleet fleet(cluster);
        std::printf("fleet_bench: own PostgreSQL cluster on this machine (fsync on), %u cores\n",
                    std::thread::hardware_concurrency());
        std::fflush(stdout);
        Load(fleet, o);
        ServerList(fleet);
        if (o.FirstSync) {
            const std::string conninfo = fleet.Workshop("neu"), otherConninfo = fleet.Workshop("andere");
            THistoryDatabase fresh, other;
            fresh.Open((fleet.Dir() / "neu.sqlite").string());
            FirstSyncAndLocalList(fleet, fresh, conninfo);
            fresh.Close();
            CloneInstallation(fleet.Dir() / "neu.sqlite", fleet.Dir() / "andere.sqlite");
            fresh.Open((fleet.Dir() / "neu.sqlite").string());
            other.Open((fleet.Dir() / "andere.sqlite").string());
            WorkshopDay(fresh, conninfo, &other, otherConninfo);
        } else {
            // Without the first sync: a fleet of its own, so that the day's sync fetches nothing.
            TFleet empty(cluster);
            THistoryDatabase day;
            day.Open((empty.Dir() / "tag.sqlite").string());
            WorkshopDay(day, empty.Workshop("tag"), nullptr, {});
        }
        std::fflush(stdout);
        {
            TFleet small(cluster);
            AtOnce(small, o.Installations);
        }
        std::fflush(stdout);
        FirstUpload(fleet, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fleet_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
