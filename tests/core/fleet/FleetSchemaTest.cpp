// The fleet server against the test run's own PostgreSQL cluster: the connection layer
// (values only as parameters, TLS verified, logins refused with a German message), the
// schema's migrations, and the rights of the workshops and planners, tried by doing.
#include "fleet/FleetSchema.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace odoline {
namespace {

using test::TPgTestDatabase;

// A login that must fail: how, and the German message's words.
struct TLoginCase {
    std::string conninfo;
    TPgStatus status;
    const char* message;
};

class FleetServer : public ::testing::Test {
protected:
    TPgConnection Connect(const std::string& role)
    {
        TPgConnection c;
        const TPgResult r = c.Connect(db.Conninfo(role));
        EXPECT_TRUE(r) << role << ": " << r.Message() << " / " << r.Detail();
        return c;
    }
    void Init()
    {
        TPgConnection owner = Connect(db.Owner());
        TFleetInitReport report;
        const TPgResult r = InitFleet(owner, report);
        ASSERT_TRUE(r) << r.Message() << " / " << r.Detail();
    }
    // A workshop login, its password in the test's password file.
    std::string Workshop(const std::string& name)
    {
        const std::string role = db.Role(name);
        const std::string password = "Kennwort-" + test::RandomSuffix();
        TPgConnection owner = Connect(db.Owner());
        const TPgResult r = AddWorkshop(owner, role, password);
        EXPECT_TRUE(r) << r.Message() << " / " << r.Detail();
        db.AddPassword(role, password);
        return role;
    }
    static TPgParams Entry(const std::string& id, const std::string& wagon)
    {
        return TPgParams()
            .Add(id)
            .Null()
            .Add("lesen")
            .Add("2026-03-01 10:00:00")
            .Add(wagon)
            .Add("LZ1")
            .Add("1.2")
            .Add("")
            .Add(1234.5)
            .Null()
            .Null()
            .Null()
            .Null()
            .Add("")
            .Add("")
            .AddArray(std::vector<int>{46000, 46001})
            .AddArray(std::vector<double>{1200, 1234.5})
            .AddArray(std::vector<double>{20, 34.5});
    }
    static constexpr const char* HandIn = "SELECT odoline.hand_in($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
                                          "$11, $12, $13, $14, $15, $16, $17, $18)";

    test::TTempDir dir{"odoline-fleet"};
    TPgTestDatabase db{dir.Path()};
};

TEST_F(FleetServer, ValuesTravelAsParametersAndComeBackUnchanged)
{
    TPgConnection c = Connect(db.Owner());
    for (const char* text : {"x'); DROP TABLE pg_class; --", "Zähler \"Nord\" \\ $1 ;", ""}) {
        const TPgResult r = c.Exec("SELECT $1::text, length($1)", TPgParams().Add(text));
        ASSERT_TRUE(r) << r.Detail();
        EXPECT_EQ(r.Text(0, 0), text);
    }
    const TPgResult n = c.Exec("SELECT $1::int8 + 1, $2::float8, $3::text IS NULL",
                               TPgParams().Add(std::int64_t{1} << 40).Add(0.1).Null());
    ASSERT_TRUE(n);
    EXPECT_EQ(n.Int(0, 0), (std::int64_t{1} << 40) + 1);
    EXPECT_EQ(n.Real(0, 1), 0.1);
    EXPECT_EQ(n.Text(0, 2), "t");
    // One statement per call: a second one in the text is refused, not run.
    const TPgResult two = c.Exec("SELECT 1; SELECT 2");
    EXPECT_EQ(two.Status(), TPgStatus::Failed);
}

TEST_F(FleetServer, LoginsThatMustNotSucceedAreRefusedInGerman)
{
    const test::TPgCluster& cluster = db.Cluster();
    const std::string wrong = db.Role("falsch");
    db.Admin("CREATE ROLE " + wrong + " LOGIN PASSWORD 'richtig'");
    db.AddPassword(wrong, "falsch");
    const TLoginCase cases[] = {
        {db.Conninfo(wrong), TPgStatus::Refused, "hat die Anmeldung abgelehnt"},
        {db.Conninfo(db.Role("ohne")), TPgStatus::Refused, "verlangt ein Kennwort"},
        {cluster.Conninfo(db.Owner(), db.Name(), db.PassFile(), cluster.OtherCa), TPgStatus::Refused,
         "Zertifikat ist nicht bestätigt"},
        {db.OwnerConninfo() + " sslmode=disable", TPgStatus::Refused, "hat die Anmeldung abgelehnt"},
        {"host=localhost port=1 dbname=x user=y", TPgStatus::Unreachable, "nicht erreichbar"},
        {db.OwnerConninfo() + " password=geheim", TPgStatus::Refused, "enthält ein Kennwort"},
        {"host=localhost port", TPgStatus::Refused, "keine gültige libpq-Verbindungsangabe"},
    };
    for (const auto& c : cases) {
        TPgConnection connection;
        const TPgResult r = connection.Connect(c.conninfo);
        EXPECT_EQ(r.Status(), c.status) << c.conninfo << ": " << r.Message();
        EXPECT_NE(r.Message().find(c.message), std::string::npos) << r.Message();
        EXPECT_EQ(r.Message().find("geheim"), std::string::npos);
        EXPECT_EQ(r.Detail().find("geheim"), std::string::npos);
        EXPECT_FALSE(connection.IsOpen());
    }
    // A password in the URI form, too.
    EXPECT_NE(ConninfoProblem("postgresql://u:geheim@localhost/x").value_or("").find("enthält ein Kennwort"),
              std::string::npos);
}

TEST_F(FleetServer, AStatementIsCutShortFromAnotherThread)
{
    TPgConnection c = Connect(db.Owner());
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const TPgResult r = c.Exec("SELECT pg_sleep(60)");
    canceller.join();
    EXPECT_EQ(r.Status(), TPgStatus::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(c.IsOpen());
}

TEST_F(FleetServer, InitCreatesTheSchemaOnceAndLeavesANewerOneUntouched)
{
    TPgConnection owner = Connect(db.Owner());
    TFleetInitReport report;
    ASSERT_TRUE(InitFleet(owner, report));
    EXPECT_EQ(report.From, 0);
    EXPECT_EQ(report.To, FleetSchemaVersion);
    EXPECT_EQ(report.WorkshopRole, db.WorkshopGroup());
    EXPECT_EQ(report.PlannerRole, db.PlannerGroup());
    ASSERT_TRUE(InitFleet(owner, report));
    EXPECT_EQ(report.From, FleetSchemaVersion);
    EXPECT_EQ(report.To, FleetSchemaVersion);

    // A newer program's schema: refused, and not a byte changed.
    const std::string newer = std::to_string(FleetSchemaVersion + 1);
    ASSERT_TRUE(owner.Exec("UPDATE odoline.meta SET value = $1 WHERE key = 'schema_version'",
                           TPgParams().Add(newer)));
    const char* everything = "SELECT string_agg(key || '=' || value, ',' ORDER BY key) FROM odoline.meta";
    const std::string before = owner.Exec(everything).Text(0, 0);
    const TPgResult refused = InitFleet(owner, report);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(report.Newer);
    EXPECT_NE(refused.Message().find("bleibt unverändert"), std::string::npos) << refused.Message();
    EXPECT_EQ(owner.Exec(everything).Text(0, 0), before);
}

TEST_F(FleetServer, AMigrationThatFailsIsUndoneWholeAndTheEarlierOnesStay)
{
    std::vector<TFleetMigration> migrations = FleetMigrations();
    const int broken = FleetSchemaVersion + 1;
    migrations.push_back({broken, "CREATE TABLE odoline.halb(x int); SELECT 1/0;"});
    TPgConnection owner = Connect(db.Owner());
    TFleetInitReport report;
    const TPgResult r = InitFleet(owner, report, migrations);
    EXPECT_FALSE(r);
    EXPECT_NE(r.Message().find("bleibt auf Version " + std::to_string(FleetSchemaVersion)), std::string::npos)
        << r.Message();
    int version = 0;
    ASSERT_TRUE(FleetSchemaVersionOf(owner, version));
    EXPECT_EQ(version, FleetSchemaVersion);
    EXPECT_EQ(owner.Exec("SELECT to_regclass('odoline.halb') IS NULL").Text(0, 0), "t");
}

TEST_F(FleetServer, AWorkshopHandsInUnderItsOwnNameAndCanChangeNothing)
{
    Init();
    const std::string nord = Workshop("nord"), sued = Workshop("sued");
    const std::string planner = db.Role("planer");
    db.Admin("CREATE ROLE " + planner + " LOGIN PASSWORD 'plan' IN ROLE " + db.PlannerGroup());
    db.AddPassword(planner, "plan");

    TPgConnection w = Connect(nord);
    const std::string id = "0b6f0a52-6d5e-4a43-9c1e-6b2b1f0c0a01";
    const TPgResult handed = w.Exec(HandIn, Entry(id, "A1"));
    ASSERT_TRUE(handed) << handed.Detail();
    EXPECT_EQ(handed.Text(0, 0), nord);
    // Twice: stored once.
    ASSERT_TRUE(w.Exec(HandIn, Entry(id, "A1")));
    const TPgResult stored = w.Exec("SELECT count(*), min(workshop) FROM odoline.entries");
    EXPECT_EQ(stored.Text(0, 0), "1");
    EXPECT_EQ(stored.Text(0, 1), nord);
    const TPgResult wagon = w.Exec("SELECT last_workshop, days, operations, avg90 FROM odoline.wagons");
    EXPECT_EQ(wagon.Text(0, 0) + "," + wagon.Text(0, 1) + "," + wagon.Text(0, 2) + "," + wagon.Text(0, 3),
              nord + ",2,1,27.25");

    // Everything but handing in and reading is refused by the server itself.
    for (const std::string& sql : {
             std::string("UPDATE odoline.entries SET km = 0"),
             std::string("DELETE FROM odoline.entries"),
             std::string("UPDATE odoline.wagons SET km = 0"),
             "INSERT INTO odoline.entries(id, workshop, kind, at, wagon) VALUES "
             "('1b6f0a52-6d5e-4a43-9c1e-6b2b1f0c0a01', '" +
                 sued + "', 'lesen', '2026-03-01 10:00:00', 'A1')",
             std::string("INSERT INTO odoline.workshops(name) VALUES ('fremd')"),
             std::string("SELECT odoline.refresh_wagon('A1')"),
             std::string("SELECT odoline.add_workshop('neu', 'x')"),
             std::string("CREATE TABLE odoline.eigene(x int)"),
             std::string("CREATE TEMP TABLE eigene(x int)"),
             std::string("TRUNCATE odoline.entries"),
         }) {
        const TPgResult r = w.Exec(sql);
        EXPECT_EQ(r.Status(), TPgStatus::Failed) << sql;
        EXPECT_EQ(r.SqlState(), "42501") << sql << ": " << r.Detail();
    }

    TPgConnection p = Connect(planner);
    EXPECT_EQ(p.Exec("SELECT count(*) FROM odoline.entries").Text(0, 0), "1");
    EXPECT_EQ(p.Exec(HandIn, Entry("2b6f0a52-6d5e-4a43-9c1e-6b2b1f0c0a01", "A2")).SqlState(), "42501");
    EXPECT_EQ(p.Exec("DELETE FROM odoline.entries").SqlState(), "42501");

    // A login that is neither workshop nor planner cannot even connect to the fleet.
    const std::string stranger = db.Role("fremd");
    db.Admin("CREATE ROLE " + stranger + " LOGIN PASSWORD 'fremd'");
    db.AddPassword(stranger, "fremd");
    TPgConnection s;
    EXPECT_EQ(s.Connect(db.Conninfo(stranger)).Status(), TPgStatus::Refused);
}

TEST_F(FleetServer, WorkshopNamesAndExistingRolesAreRefused)
{
    Init();
    TPgConnection owner = Connect(db.Owner());
    for (const char* name : {"", "Werkstatt", "werkstatt nord", "1nord", "pg_nord", "nord;drop", "wörth"}) {
        const TPgResult r = AddWorkshop(owner, name, "x");
        EXPECT_FALSE(r) << name;
        EXPECT_NE(r.Message().find("Anmeldename"), std::string::npos) << r.Message();
    }
    const TPgResult existing = AddWorkshop(owner, db.Owner(), "x");
    EXPECT_EQ(existing.SqlState(), "42710");
    EXPECT_NE(existing.Message().find("gibt es auf dem Server schon"), std::string::npos);
    // The server keeps the password's SCRAM form only.
    const std::string nord = Workshop("nord");
    db.Admin("DO $$ BEGIN IF (SELECT rolpassword FROM pg_authid WHERE rolname = '" + nord +
             "') NOT LIKE 'SCRAM-SHA-256$%' THEN RAISE EXCEPTION 'not scram'; END IF; END $$");
}

}  // namespace
}  // namespace odoline
