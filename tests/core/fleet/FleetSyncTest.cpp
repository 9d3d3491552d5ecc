// Local histories synced with the test run's fleet server: entries reach the other
// installations with their workshop, nothing is lost or doubled when a sync is cut off
// (server stopped, history locked or read-only), fetching misses no entry whose
// transaction commits late, and two installations can hand in the same wagon at once.
#include "fleet/FleetSync.h"
#include "fleet/FleetBooks.h"
#include "fleet/FleetClient.h"
#include "fleet/FleetSchema.h"
#include "support/PgCluster.h"
#include "support/ReadOnlyFile.h"
#include "support/TempDir.h"
#include "upkeep/Plausibility.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace odoline {
namespace {

using test::TPgTestDatabase;

constexpr int FirstDay = 46000;

THistoryEntry Read(const std::string& wagon, const std::string& at, int days, double startKm = 1000)
{
    THistoryEntry e;
    e.Kind = THistoryKind::Read;
    e.At = at;
    e.Wagon = wagon;
    e.Serial = "LZ-" + wagon;
    e.Record = {"Wagennummer;" + wagon, "SerienNrLLZ;LZ-" + wagon};
    for (int d = 0; d < days; ++d)
        e.Logbook.push_back({FirstDay + d, startKm + 10.0 * (d + 1), 10.0});
    e.Km = e.Logbook.empty() ? std::optional<double>() : e.Logbook.back().Km;
    return e;
}

THistoryEntry Operation(THistoryKind kind, const std::string& wagon, const std::string& at)
{
    THistoryEntry e;
    e.Kind = kind;
    e.At = at;
    e.Wagon = wagon;
    e.Operator = kind == THistoryKind::Zeroing ? "Meier" : "";
    return e;
}

// "2026-03-01 10:MM:SS" for the n-th entry of a test.
std::string At(int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026-03-01 1%d:%02d:%02d", (n / 3600) % 10, (n / 60) % 60, n % 60);
    return buf;
}

class FleetSync : public ::testing::Test {
protected:
    explicit FleetSync(const test::TPgCluster& cluster = test::TPgCluster::Get()) : db(dir.Path(), cluster) {}

    void SetUp() override
    {
        TPgConnection owner;
        ASSERT_TRUE(owner.Connect(db.OwnerConninfo()));
        TFleetInitReport report;
        ASSERT_TRUE(InitFleet(owner, report));
        for (const char* name : {"nord", "sued"}) {
            const std::string role = db.Role(name), password = test::RandomSuffix();
            ASSERT_TRUE(AddWorkshop(owner, role, password));
            db.AddPassword(role, password);
        }
    }
    // An installation's history, opened.
    void Open(THistoryDatabase& history, const std::string& name)
    {
        ASSERT_TRUE(history.Open((dir.Path() / (name + ".sqlite")).string()));
    }
    TFleetSyncReport Sync(THistoryDatabase& history, const std::string& workshop,
                          TFleetSyncOptions options = {})
    {
        TPgConnection server;
        return SyncFleet(history, server, db.Conninfo(db.Role(workshop)), "2026-03-02 08:00:00", options);
    }
    // Entries on the server, and how many different ids among them.
    std::pair<int, int> ServerCount()
    {
        TPgConnection owner;
        EXPECT_TRUE(owner.Connect(db.OwnerConninfo()));
        const TPgResult r = owner.Exec("SELECT count(*), count(DISTINCT id) FROM odoline.entries");
        return {static_cast<int>(r.Int(0, 0).value_or(-1)), static_cast<int>(r.Int(0, 1).value_or(-1))};
    }

    test::TTempDir dir{"odoline-fleet-sync"};
    TPgTestDatabase db;
};

TEST_F(FleetSync, EntriesOfOneInstallationReachTheOthersWithTheirWorkshop)
{
    THistoryDatabase a, b;
    Open(a, "a");
    Open(b, "b");
    ASSERT_TRUE(a.Record(Read("X1", "2026-03-01 09:00:00", 5)));
    ASSERT_TRUE(a.Record(Operation(THistoryKind::Write, "X1", "2026-03-01 09:05:00")));
    ASSERT_TRUE(b.Record(Read("Y1", "2026-03-01 10:00:00", 3, 500)));
    ASSERT_TRUE(b.Record(Operation(THistoryKind::Zeroing, "Y1", "2026-03-01 10:05:00")));

    const TFleetSyncReport first = Sync(a, "nord");
    ASSERT_EQ(first.Outcome, TFleetSyncOutcome::Done) << first.Message << " / " << first.Detail;
    EXPECT_EQ(first.Sent, 2);
    EXPECT_EQ(first.Fetched, 0);
    EXPECT_EQ(first.Waiting, 0);
    EXPECT_EQ(first.Workshop, db.Role("nord"));
    const TFleetSyncReport second = Sync(b, "sued");
    ASSERT_EQ(second.Outcome, TFleetSyncOutcome::Done) << second.Message << " / " << second.Detail;
    EXPECT_EQ(second.Sent, 2);
    EXPECT_EQ(second.Fetched, 2);
    EXPECT_EQ(Sync(a, "nord").Fetched, 2);
    const TFleetSyncReport quiet = Sync(a, "nord");
    EXPECT_EQ(quiet.Sent + quiet.Fetched, 0);

    // Each side has the other's operations with their workshop, and its own under its name.
    for (THistoryDatabase* h : {&a, &b}) {
        std::vector<THistoryOperation> x, y;
        ASSERT_TRUE(h->Operations("X1", x));
        ASSERT_TRUE(h->Operations("Y1", y));
        ASSERT_EQ(x.size(), 2u);
        ASSERT_EQ(y.size(), 2u);
        EXPECT_EQ(x[0].Workshop, db.Role("nord"));
        EXPECT_EQ(x[1].Workshop, db.Role("nord"));
        EXPECT_EQ(y[0].Kind, THistoryKind::Zeroing);
        EXPECT_EQ(y[0].Operator, "Meier");
        EXPECT_EQ(y[0].Workshop, db.Role("sued"));
        EXPECT_TRUE(y[0].Sent);
        std::vector<TLogbookDay> days;
        ASSERT_TRUE(h->Logbook("Y1", days));
        EXPECT_EQ(days, Read("Y1", "", 3, 500).Logbook);
        std::vector<TWagonSummary> wagons;
        ASSERT_TRUE(h->Wagons(wagons));
        ASSERT_EQ(wagons.size(), 2u);
        EXPECT_EQ(wagons[1].Workshop, db.Role("sued"));
        EXPECT_EQ(wagons[1].Days, 3);
    }
    EXPECT_EQ(ServerCount(), std::make_pair(4, 4));
}

// A read whose record names its wheelsets, with days of 100 km up to the day before.
THistoryEntry ReadWith(const std::string& wagon, const std::string& at, int firstDay, int lastDay,
                       const std::vector<std::string>& wheelsets, double km)
{
    THistoryEntry e = Read(wagon, at, 0);
    for (std::size_t i = 0; i < wheelsets.size(); ++i)
        e.Record.push_back("Radsatznummer" + std::to_string(i + 1) + ";" + wheelsets[i] + "   ");
    e.Record.push_back("RadsatznummerLLZ;1");
    for (int d = firstDay; d <= lastDay; ++d)
        e.Logbook.push_back({d, km + 100.0 * (d - firstDay + 1), 100});
    e.Km = km;
    return e;
}

TEST_F(FleetSync, TheServersRowsGiveTheSameFitmentsHintsAndKilometresAsTheHistory)
{
    THistoryDatabase a, b;
    Open(a, "a");
    Open(b, "b");
    // Three records of X1 (the second wheelset changes, a reading goes back without a
    // zeroing), and Y1 in another workshop with X1's first wheelset meanwhile.
    ASSERT_TRUE(
        a.Record(ReadWith("X1", "2026-01-10 09:00:00", FirstDay, FirstDay + 9, {"RS 1", "RS 2"}, 5000)));
    ASSERT_TRUE(
        a.Record(ReadWith("X1", "2026-02-10 09:00:00", FirstDay + 5, FirstDay + 40, {"RS 1", "RS 3"}, 4000)));
    ASSERT_TRUE(a.Record(
        ReadWith("X1", "2026-03-10 09:00:00", FirstDay + 60, FirstDay + 70, {"RS 1", "RS 3"}, 9000)));
    ASSERT_TRUE(b.Record(ReadWith("Y1", "2026-01-20 09:00:00", FirstDay, FirstDay + 3, {"rs1"}, 100)));
    ASSERT_TRUE(b.Record(ReadWith("Y1", "2026-02-20 09:00:00", FirstDay + 4, FirstDay + 8, {"RS1"}, 600)));
    for (THistoryDatabase* h : {&a, &b, &a})
        ASSERT_EQ(Sync(*h, h == &a ? "nord" : "sued").Outcome, TFleetSyncOutcome::Done);

    TPgConnection planner;
    ASSERT_TRUE(planner.Connect(db.Conninfo(db.Role("sued"))));
    for (const std::string wagon : {"X1", "Y1"}) {
        SCOPED_TRACE(wagon);
        TWagonBook local, server;
        ASSERT_TRUE(a.Book(wagon, local));
        const TPgResult r = FleetWagonBook(planner, wagon, server);
        ASSERT_TRUE(r) << r.Message();
        ASSERT_EQ(server.Operations.size(), local.Operations.size());
        ASSERT_EQ(server.Days.size(), local.Days.size());
        for (std::size_t i = 0; i < local.Days.size(); ++i) {
            EXPECT_EQ(server.Days[i].Day, local.Days[i].Day);
            EXPECT_EQ(server.Days[i].Km, local.Days[i].Km) << "the newest read of a day";
            EXPECT_EQ(server.Days[i].Seen, local.Days[i].Seen);
        }
        EXPECT_EQ(FitmentsOf(server), FitmentsOf(local));
        EXPECT_EQ(WagonHints(server), WagonHints(local));
        EXPECT_EQ(KmSince(server.Days, FirstDay + 2), KmSince(local.Days, FirstDay + 2));
    }
    TWagonBook x1;
    ASSERT_TRUE(a.Book("X1", x1));
    EXPECT_EQ(
        HintsText(WagonHints(x1)).find("Kilometerstand 4.000,0 (Lesen 10.02.2026 09:00) kleiner als 5.000,0"),
        0u);

    TWheelsetPassport local, server;
    ASSERT_TRUE(b.Passport("RS 1", local));
    const TPgResult r = FleetPassport(planner, "RS 1", server);
    ASSERT_TRUE(r) << r.Message();
    ASSERT_EQ(local.Fitments.size(), 2u);
    EXPECT_EQ(server.Fitments, local.Fitments);
    EXPECT_EQ(server.Total, local.Total);
    TWheelsetPassport changed;
    ASSERT_TRUE(FleetPassport(planner, "RS 2", changed));
    ASSERT_EQ(changed.Changes.size(), 1u);
    EXPECT_EQ(changed.Changes[0].Fitted, "RS 3");
    ASSERT_TRUE(FleetPassport(planner, "RS 9", changed));
    EXPECT_TRUE(changed.Fitments.empty());

    // The overlap of RS 1 on X1 and Y1 is a hint in both histories.
    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(b.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 2u);
    EXPECT_NE(wagons[1].Hints.find("Radsatz RS1 zugleich an Wagen X1 Position 1"), std::string::npos)
        << wagons[1].Hints;
}

TEST_F(FleetSync, AWriteThatBrokeOffReachesTheOthersWithWhatItSentUnconfirmed)
{
    THistoryDatabase a, b;
    Open(a, "a");
    Open(b, "b");
    THistoryEntry broken = Operation(THistoryKind::WriteBroken, "X2", "2026-03-01 09:00:00");
    broken.Record = {"Halter;Neu"};
    broken.Unconfirmed = {"LetzteIL;01.05.25", "Raddurchmesser;850"};
    ASSERT_TRUE(a.Record(broken));
    ASSERT_TRUE(a.Record(Operation(THistoryKind::ZeroingUnconfirmed, "X2", "2026-03-01 09:10:00")));
    const TFleetSyncReport sent = Sync(a, "nord");
    ASSERT_EQ(sent.Outcome, TFleetSyncOutcome::Done) << sent.Message << " / " << sent.Detail;
    EXPECT_EQ(sent.Sent, 2);
    EXPECT_EQ(sent.Refused, 0);
    EXPECT_EQ(Sync(b, "sued").Fetched, 2);
    std::vector<THistoryOperation> ops;
    ASSERT_TRUE(b.Operations("X2", ops));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::ZeroingUnconfirmed);
    EXPECT_EQ(ops[1].Kind, THistoryKind::WriteBroken);
    EXPECT_EQ(ops[1].Record, broken.Record);
    EXPECT_EQ(ops[1].Unconfirmed, broken.Unconfirmed);
    EXPECT_EQ(ops[1].Workshop, db.Role("nord"));
}

TEST_F(FleetSync, FetchingMissesNoEntryWhoseTransactionCommitsLate)
{
    TPgConnection early, late;
    ASSERT_TRUE(early.Connect(db.Conninfo(db.Role("nord"))));
    ASSERT_TRUE(late.Connect(db.Conninfo(db.Role("sued"))));
    TFleetClient lateClient(late);
    const std::string origin = NewEntryId();
    THistoryEntry first = Read("Z1", "2026-03-01 09:00:00", 2), second = Read("Z2", "2026-03-01 09:01:00", 2);
    first.Id = NewEntryId();
    second.Id = NewEntryId();

    // The first entry is stored first and takes the smaller number, but its transaction
    // commits after the second's.
    ASSERT_TRUE(early.Exec("BEGIN"));
    ASSERT_TRUE(
        early.Exec("SELECT odoline.hand_in($1, $2, 'lesen', $3, $4, '', '', '', NULL, NULL, NULL, NULL, "
                   "NULL, '', '', '{}', '{}', '{}')",
                   TPgParams().Add(first.Id).Add(origin).Add(first.At).Add(first.Wagon)));
    std::string workshop;
    ASSERT_TRUE(lateClient.HandIn({second}, origin, workshop));

    TPgConnection reader;
    ASSERT_TRUE(reader.Connect(db.Conninfo(db.Role("nord"))));
    TFleetClient client(reader);
    const std::string mine = NewEntryId();
    TFetchedEntries fetched;
    ASSERT_TRUE(client.Fetch({}, 100, mine, fetched));
    // The second is committed, but an older transaction still runs: it is held back.
    EXPECT_EQ(fetched.Rows, 0);
    EXPECT_EQ(fetched.Next.Text(), "0:0");
    const TPgResult visible = reader.Exec("SELECT seq FROM odoline.entries");
    ASSERT_EQ(visible.Rows(), 1);
    const auto secondNumber = visible.Int(0, 0);

    ASSERT_TRUE(early.Exec("COMMIT"));
    // A cursor on the sequence alone, now past the second entry, would pass the first by.
    const TPgResult all =
        reader.Exec("SELECT seq FROM odoline.entries WHERE id = $1", TPgParams().Add(first.Id));
    EXPECT_LT(all.Int(0, 0), secondNumber);

    ASSERT_TRUE(client.Fetch(fetched.Next, 100, mine, fetched));
    ASSERT_EQ(fetched.Entries.size(), 2u);
    EXPECT_EQ(fetched.Entries[0].Id, first.Id);
    EXPECT_EQ(fetched.Entries[1].Id, second.Id);
    EXPECT_EQ(fetched.Entries[1].Logbook, second.Logbook);
    EXPECT_EQ(fetched.Entries[1].Workshop, db.Role("sued"));
    ASSERT_TRUE(client.Fetch(fetched.Next, 100, mine, fetched));
    EXPECT_EQ(fetched.Rows, 0);
    // This installation's own entries come without their content and are skipped.
    ASSERT_TRUE(client.Fetch({}, 100, origin, fetched));
    EXPECT_EQ(fetched.Rows, 2);
    EXPECT_TRUE(fetched.Entries.empty());
}

TEST_F(FleetSync, AHistoryThatCannotBeWrittenLosesNothingAndDoublesNothing)
{
    THistoryDatabase a;
    Open(a, "a");
    // A first sync: the installation knows its id and the fleet's.
    ASSERT_EQ(Sync(a, "nord").Outcome, TFleetSyncOutcome::Done);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(a.Record(Read("L" + std::to_string(i % 4), At(i), 20)));
    a.SetBusyTimeoutMs(50);

    // Another program holds the history: the server gets the batch, the marks cannot be
    // saved, and the message is the history's own.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / "a.sqlite").string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TFleetSyncOptions options;
    options.BatchSize = 10;
    const TFleetSyncReport locked = Sync(a, "nord", options);
    EXPECT_EQ(locked.Outcome, TFleetSyncOutcome::HistoryFailed);
    EXPECT_NE(locked.Message.find("gesperrt"), std::string::npos) << locked.Message;
    EXPECT_EQ(locked.Waiting, 30);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(ServerCount(), std::make_pair(10, 10));

    const TFleetSyncReport after = Sync(a, "nord", options);
    ASSERT_EQ(after.Outcome, TFleetSyncOutcome::Done) << after.Message;
    EXPECT_EQ(after.Sent, 30);
    EXPECT_EQ(after.Waiting, 0);
    EXPECT_EQ(ServerCount(), std::make_pair(30, 30));

#ifndef _WIN32
    // Read-only: the entries fetched cannot be taken in; the next sync takes them.
    THistoryDatabase b;
    Open(b, "b");
    ASSERT_TRUE(b.Record(Read("R1", At(1), 3)));
    b.Close();
    {
        test::ReadOnlyFile readOnly((dir.Path() / "b.sqlite").string());
        if (!readOnly.Ok())
            GTEST_SKIP() << "this file system cannot make a file read-only for this user";
        Open(b, "b");
        const TFleetSyncReport refused = Sync(b, "sued");
        EXPECT_EQ(refused.Outcome, TFleetSyncOutcome::HistoryFailed);
        EXPECT_NE(refused.Message.find("Der Verlauf konnte nicht"), std::string::npos) << refused.Message;
        b.Close();
    }
    Open(b, "b");
    const TFleetSyncReport writable = Sync(b, "sued");
    ASSERT_EQ(writable.Outcome, TFleetSyncOutcome::Done) << writable.Message;
    EXPECT_EQ(writable.Fetched, 30);
    EXPECT_EQ(writable.Waiting, 0);
    EXPECT_EQ(ServerCount(), std::make_pair(31, 31));
#endif
}

TEST_F(FleetSync, AnEntryTheServerRefusesHoldsUpNoOther)
{
    THistoryDatabase a;
    Open(a, "a");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(a.Record(Read("R" + std::to_string(i), At(i), 3)));
    // A wagon number longer than the server takes: it refuses the whole batch.
    ASSERT_TRUE(a.Record(Read(std::string(80, '9'), At(9), 3)));
    const TFleetSyncReport first = Sync(a, "nord");
    EXPECT_EQ(first.Outcome, TFleetSyncOutcome::ServerFailed);
    EXPECT_EQ(first.Sent, 5);
    EXPECT_EQ(first.Refused, 1);
    EXPECT_EQ(first.Waiting, 0);
    EXPECT_NE(first.Message.find("1 Eintrag wegen seines Inhalts abgewiesen"), std::string::npos)
        << first.Message;
    EXPECT_FALSE(first.Detail.empty());
    EXPECT_EQ(ServerCount(), std::make_pair(5, 5));
    const TFleetSyncReport second = Sync(a, "nord");
    EXPECT_EQ(second.Outcome, TFleetSyncOutcome::Done) << second.Message;
    EXPECT_EQ(second.Sent + second.Refused, 0);
}

TEST_F(FleetSync, TwoInstallationsHandingInTheSameWagonsAtOnceBothArrive)
{
    THistoryDatabase a, b;
    Open(a, "a");
    Open(b, "b");
    constexpr int Each = 120;
    for (int i = 0; i < Each; ++i) {
        ASSERT_TRUE(a.Record(Read("G" + std::to_string(i % 6), At(2 * i), 30)));
        ASSERT_TRUE(b.Record(Read("G" + std::to_string(i % 6), At(2 * i + 1), 30, 2000)));
    }
    TFleetSyncOptions options;
    options.BatchSize = 20;
    TFleetSyncReport ra, rb;
    std::thread ta([&] { ra = Sync(a, "nord", options); });
    std::thread tb([&] { rb = Sync(b, "sued", options); });
    ta.join();
    tb.join();
    ASSERT_EQ(ra.Outcome, TFleetSyncOutcome::Done) << ra.Message << " / " << ra.Detail;
    ASSERT_EQ(rb.Outcome, TFleetSyncOutcome::Done) << rb.Message << " / " << rb.Detail;
    EXPECT_EQ(ra.Sent, Each);
    EXPECT_EQ(rb.Sent, Each);
    EXPECT_EQ(ServerCount(), std::make_pair(2 * Each, 2 * Each));
    // The wagon list counts both installations' entries.
    TPgConnection owner;
    ASSERT_TRUE(owner.Connect(db.OwnerConninfo()));
    EXPECT_EQ(owner.Exec("SELECT sum(operations) FROM odoline.wagons").Text(0, 0), std::to_string(2 * Each));
    // After one more sync each side has every entry once.
    Sync(a, "nord");
    Sync(b, "sued");
    for (THistoryDatabase* h : {&a, &b}) {
        std::vector<TWagonSummary> wagons;
        ASSERT_TRUE(h->Wagons(wagons));
        int operations = 0;
        for (const TWagonSummary& w : wagons)
            operations += w.Operations;
        EXPECT_EQ(operations, 2 * Each);
    }
}

#ifndef _WIN32
// A cluster of this test alone, which it stops in the middle of a sync.
struct TOwnCluster {
    TOwnCluster()
    {
        if (Script("start") != 0)
            throw std::runtime_error("the test's own cluster did not start");
        cluster = test::TPgCluster::Load((info.Path() / "cluster.env").string());
    }
    ~TOwnCluster() { Script("stop"); }
    int Script(const std::string& command) const
    {
        const std::string line = std::string(ODOLINE_PG_CLUSTER_SCRIPT) + " " + command + " '" +
                                 info.Path().string() + "' >/dev/null";
        return std::system(line.c_str());
    }
    test::TTempDir info{"odoline-own-cluster"};
    test::TPgCluster cluster;
};

class FleetSyncOwnServer : protected TOwnCluster, public FleetSync {
protected:
    FleetSyncOwnServer() : FleetSync(cluster) {}
};

TEST_F(FleetSyncOwnServer, AServerStoppedInTheMiddleOfASyncLosesNothing)
{
    THistoryDatabase a;
    Open(a, "a");
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(a.Record(Read("S" + std::to_string(i), At(i), 10)));
    TFleetSyncOptions options;
    options.BatchSize = 10;
    options.Progress = [&](const TFleetSyncReport& progress) {
        if (progress.Sent == 10) {
            EXPECT_EQ(Script("halt"), 0);
        }
    };
    const TFleetSyncReport cut = Sync(a, "nord", options);
    EXPECT_EQ(cut.Outcome, TFleetSyncOutcome::Unreachable) << cut.Message;
    EXPECT_EQ(cut.Sent, 10);
    EXPECT_EQ(cut.Waiting, 15);
    EXPECT_FALSE(cut.Message.empty());

    ASSERT_EQ(Script("restart"), 0);
    options.Progress = nullptr;
    const TFleetSyncReport rest = Sync(a, "nord", options);
    ASSERT_EQ(rest.Outcome, TFleetSyncOutcome::Done) << rest.Message << " / " << rest.Detail;
    EXPECT_EQ(rest.Sent, 15);
    EXPECT_EQ(rest.Waiting, 0);
    EXPECT_EQ(ServerCount(), std::make_pair(25, 25));
}
#endif

}  // namespace
}  // namespace odoline
