// odoline-cli sync and fleet as processes against the test run's fleet server: three
// installations share what they read, wrote and zeroed; the exit codes and messages of the
// fleet commands; a client killed in the middle of a batch loses and doubles nothing.
#include "fleet/FleetSchema.h"
#include "history/HistoryDatabase.h"
#include "support/CliUser.h"
#include "support/PgCluster.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sstream>
#include <thread>

namespace odoline {
namespace {

using namespace test;

// The fleet of a test: its database, the schema, and workshops with their passwords.
class FleetCli : public ::testing::Test {
protected:
    // Every test starts from a fleet whose schema `fleet init` created with the owner's
    // connection. The output must report schema version 1 and name the planner group, so a test
    // that fails here never runs against a missing schema.
    void SetUp() override
    {
        const CliRun init = admin.Run({"fleet", "init", db.OwnerConninfo()});
        ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
        EXPECT_NE(init.out.find("Flottenschema angelegt (Version 1)"), std::string::npos) << init.out;
        EXPECT_NE(init.out.find(db.PlannerGroup()), std::string::npos) << init.out;
    }
    // Adds a workshop through odoline-cli, its password on standard input.
    int AddWorkshop(const std::string& role, const std::string& password)
    {
        // The password reaches the child only as standard input through this file, not on the
        // command line. The file is removed once the wait below has returned.
        const fs::path in = admin.Home() / "password.txt";
        std::ofstream(in) << password << "\n";
        std::vector<std::string> argv = {ODOLINE_CLI, "fleet", "add-workshop", db.OwnerConninfo(), role};
        TChildProcess child;
        EXPECT_TRUE(child.Start(
            argv, admin.Environment(admin.Home()),
            {in.string(), (admin.Home() / "out.txt").string(), (admin.Home() / "err.txt").string()}));
        int status = 0;
        EXPECT_TRUE(child.Wait(TChildProcess::Clock::now() + std::chrono::seconds(60), status));
        fs::remove(in);
        // A child ended by a signal yields -1, so it cannot pass for any exit code the tests
        // compare with.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // An installation of the workshop: its preset names the fleet server.
    void Join(const CliUser& user, const std::string& workshop, std::vector<std::string> preset = {})
    {
        // A fresh random password is made on every call, but it is used only when the role is new
        // to this fixture.
        const std::string role = db.Role(workshop), password = "Kennwort " + RandomSuffix();
        // known_ keeps the roles already added, so a second installation of the same workshop
        // reuses the role and its registered password. Adding a role that is already there ends
        // with exit code 5, as the second test shows.
        if (!known_.count(role)) {
            ASSERT_EQ(AddWorkshop(role, password), 0);
            db.AddPassword(role, password);
            known_.insert(role);
        }
        // The server line goes after the caller's own preset lines, so a preset with a [Setup]
        // section still gets FLOTTENSERVER appended at its end.
        preset.push_back("FLOTTENSERVER=" + db.Conninfo(role));
        user.Preset(preset);
    }
    // Returns the total rows and the distinct ids in odoline.entries. Equal numbers mean no entry
    // reached the server twice. A value that cannot be read becomes -1.
    std::pair<int, int> ServerCount()
    {
        TPgConnection owner;
        EXPECT_TRUE(owner.Connect(db.OwnerConninfo()));
        const TPgResult r = owner.Exec("SELECT count(*), count(DISTINCT id) FROM odoline.entries");
        return {static_cast<int>(r.Int(0, 0).value_or(-1)), static_cast<int>(r.Int(0, 1).value_or(-1))};
    }

    // Declaration order matters: db is built from dir's path, so dir must come first; it is also
    // destroyed last.
    TTempDir dir{"odoline-fleet-cli"};
    TPgTestDatabase db{dir.Path()};
    CliUser admin;
    std::set<std::string> known_;
};

// Pads the number with spaces to 16 characters: "318047950001" has 12, so four spaces follow it.
nlohmann::json Wagon(const std::string& number, const std::string& serial)
{
    nlohmann::json wagon = LoadWagon("sample");
    wagon["record"]["Wagennummer"] = number + std::string(16 - number.size(), ' ');
    wagon["serialNumber"] = serial;
    return wagon;
}

// The line of the table that begins with text.
std::string LineWith(const std::string& table, const std::string& text)
{
    // Matches the text anywhere in a line, and the first such line wins. Without a match it
    // returns a placeholder that lacks the text the caller looks for, so that expectation fails
    // and prints the table.
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            return line;
    return "(missing " + text + ")";
}

TEST_F(FleetCli, ThreeInstallationsSeeEachOthersWagonsWithTheirWorkshops)
{
    // Only b gets MASTER=1 and the access code 1436, the same code the zero command passes below,
    // so b alone zeroes.
    const std::vector<std::string> master = {"[Setup]", "MASTER=1", "ZUGANGSCODE=1436"};
    CliUser a, b, c;
    Join(a, "werkstatt_a");
    Join(b, "werkstatt_b", master);
    Join(c, "werkstatt_c");

    CounterSim x(Wagon("318047950001", "LZ000001")), y(Wagon("318047950002", "LZ000002"));
    const std::string port = std::to_string(x.Port());
    ASSERT_EQ(a.Run(x, {"read", "--port", port}).exitCode, 0);
    ASSERT_EQ(b.Run(y, {"read", "--port", port}).exitCode, 0);
    const CliRun zero = b.Run(y, {"zero", "--code", "1436", "--name", "Meier", "--port", port});
    ASSERT_EQ(zero.exitCode, 0) << zero.out << zero.err;

    // Each installation syncs once, in the order a, b, c, so c's sync comes after both a and b
    // have sent theirs.
    for (const CliUser* user : {&a, &b, &c}) {
        const CliRun sync = user->Run({"sync"});
        ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
    }
    // A second sync by c sends nothing. The two reads and the one zeroing make three server
    // entries, each id once.
    const CliRun synced = c.Run({"sync"});
    EXPECT_NE(synced.out.find("Gesendet: 0 Einträge"), std::string::npos) << synced.out;
    EXPECT_EQ(ServerCount(), std::make_pair(3, 3));

    // The third installation read nothing itself and sees both wagons with their workshops.
    const CliRun list = c.Run({"history"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The header row has a workshop column, and each wagon's row names the role of the workshop
    // that read it, though c read neither.
    EXPECT_NE(LineWith(list.out, "Wagennummer").find("Werkstatt"), std::string::npos) << list.out;
    EXPECT_NE(LineWith(list.out, "318047950001").find(db.Role("werkstatt_a")), std::string::npos) << list.out;
    EXPECT_NE(LineWith(list.out, "318047950002").find(db.Role("werkstatt_b")), std::string::npos) << list.out;
    const CliRun ops = c.Run({"history", "318047950002"});
    ASSERT_EQ(ops.exitCode, 0) << ops.err;
    // The operations list of wagon Y shows the zeroing by werkstatt_b and the read carrying Y's
    // serial LZ000002.
    EXPECT_NE(LineWith(ops.out, "Nullstellung").find(db.Role("werkstatt_b")), std::string::npos) << ops.out;
    EXPECT_NE(LineWith(ops.out, "Lesen").find("LZ000002"), std::string::npos) << ops.out;

    // Y's logbook days from before the zeroing, as B read them.
    THistoryDatabase mine, theirs;
    // Both history files are opened directly. c's logbook for Y, received only through the server,
    // must equal b's own and span at least 365 days. Its first day must lie before the last
    // zeroing, so days from before the zeroing were kept.
    ASSERT_TRUE(mine.Open(c.HistoryFile()));
    ASSERT_TRUE(theirs.Open(b.HistoryFile()));
    std::vector<TLogbookDay> seen, read;
    ASSERT_TRUE(mine.Logbook("318047950002", seen));
    ASSERT_TRUE(theirs.Logbook("318047950002", read));
    EXPECT_GE(seen.size(), 365u);
    EXPECT_EQ(seen, read);
    std::vector<int> zeroings;
    ASSERT_TRUE(mine.ZeroingDays("318047950002", zeroings));
    ASSERT_FALSE(zeroings.empty());
    EXPECT_LT(seen.front().Day, zeroings.back());
}

TEST_F(FleetCli, SyncSaysWhyItCannotAndExitsWithItsCode)
{
    CliUser user;
    // Without FLOTTENSERVER, sync ends with 4.
    const CliRun none = user.Run({"sync"});
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_NE(none.err.find("kein Flottenserver (FLOTTENSERVER)"), std::string::npos) << none.err;

    // A connection string with a password is refused with 4, and the password text appears in
    // neither output stream.
    user.Preset({"FLOTTENSERVER=" + db.OwnerConninfo() + " password=geheim"});
    const CliRun password = user.Run({"sync"});
    EXPECT_EQ(password.exitCode, 4);
    EXPECT_NE(password.err.find("enthält ein Kennwort"), std::string::npos) << password.err;
    EXPECT_EQ((password.out + password.err).find("geheim"), std::string::npos);

    // A workshop whose password file holds a wrong password.
    const std::string role = db.Role("falsch");
    // The server knows the role with "richtig", while the password file holds "falsch". The
    // rejected sign-in ends with 7, and the server's message follows after "Details: ".
    ASSERT_EQ(AddWorkshop(role, "richtig"), 0);
    db.AddPassword(role, "falsch");
    user.Preset({"FLOTTENSERVER=" + db.Conninfo(role)});
    const CliRun wrong = user.Run({"sync"});
    EXPECT_EQ(wrong.exitCode, 7);
    EXPECT_NE(wrong.err.find("Fehler: Der Flottenserver hat die Anmeldung abgelehnt."), std::string::npos)
        << wrong.err;
    EXPECT_NE(wrong.err.find("Details: "), std::string::npos) << wrong.err;

    // A port where the test expects no server: an unreachable server also ends with 7.
    user.Preset({"FLOTTENSERVER=host=localhost port=1 dbname=x user=y"});
    const CliRun unreachable = user.Run({"sync"});
    EXPECT_EQ(unreachable.exitCode, 7);
    EXPECT_NE(unreachable.err.find("nicht erreichbar"), std::string::npos) << unreachable.err;
    // An option sync does not take is a usage error, 2.
    EXPECT_EQ(user.Run({"sync", "--jetzt"}).exitCode, 2);

    // The fleet commands: their calls, a name that cannot be a login, a role there already.
    EXPECT_EQ(admin.Run({"fleet", "init"}).exitCode, 2);
    EXPECT_EQ(admin.Run({"fleet", "init", db.OwnerConninfo() + " password=x"}).exitCode, 2);
    // A name with a space, the role added above, and an empty password are each refused with 5.
    EXPECT_EQ(AddWorkshop("Werkstatt Nord", "x"), 5);
    EXPECT_EQ(AddWorkshop(role, "x"), 5);
    EXPECT_EQ(AddWorkshop(db.Role("leer"), ""), 5);
    // An unreachable server ends init with 7, as it ends sync.
    EXPECT_EQ(admin.Run({"fleet", "init", "host=localhost port=1 dbname=x user=y"}).exitCode, 7);
}

TEST_F(FleetCli, AClientKilledInTheMiddleOfABatchLosesAndDoublesNothing)
{
    CliUser user;
    Join(user, "nord");
    {
        // The scope closes this history before any client process opens it. The loop writes K00 to
        // K29 at seconds 00 to 29; for i = 5 that is "K05" at "10:00:05", each with two logbook
        // days.
        THistoryDatabase history;
        fs::create_directories(user.SettingsDir());
        ASSERT_TRUE(history.Open(user.HistoryFile()));
        for (int i = 0; i < 30; ++i) {
            THistoryEntry e;
            e.At = "2026-03-01 10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            e.Wagon = "K" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            e.Logbook = {{46000, 100, 10}, {46001, 110, 10}};
            ASSERT_TRUE(history.Record(e));
        }
    }
    const TPgCluster& cluster = db.Cluster();
    // Both connections use the cluster's admin. superuser watches pg_stat_activity, and locker
    // holds the row lock.
    TPgConnection superuser, locker;
    ASSERT_TRUE(superuser.Connect(cluster.Conninfo(cluster.Admin, db.Name(), db.PassFile())));
    ASSERT_TRUE(locker.Connect(cluster.Conninfo(cluster.Admin, db.Name(), db.PassFile())));
    const auto run = [&](TChildProcess& child) {
        EXPECT_TRUE(child.Start(
            {ODOLINE_CLI, "sync"}, user.Environment(user.Home()),
            {"/dev/null", (user.Home() / "out.txt").string(), (user.Home() / "err.txt").string()}));
    };
    // Polls up to 600 times at 50 ms, about 30 s, then returns the condition's last value.
    const auto waitFor = [](const std::function<bool()>& condition) {
        for (int i = 0; i < 600 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return condition();
    };

    // 1. Killed while the server holds half the batch, uncommitted: a wagon in the middle is
    // locked, so the client waits inside its transaction.
    ASSERT_TRUE(locker.Exec("INSERT INTO odoline.wagons(wagon) VALUES ('K15')"));
    ASSERT_TRUE(locker.Exec("BEGIN"));
    ASSERT_TRUE(locker.Exec("SELECT 1 FROM odoline.wagons WHERE wagon = 'K15' FOR UPDATE"));
    {
        TChildProcess child;
        run(child);
        ASSERT_TRUE(waitFor([&] {
            return superuser
                       .Exec("SELECT 1 FROM pg_stat_activity WHERE usename = $1 AND wait_event_type = 'Lock'",
                             TPgParams().Add(db.Role("nord")))
                       .Rows() == 1;
        }));
        int status = 0;
        child.Kill(status);
    }
    // Releasing the lock lets the dead client's backend go. Only after no backend of nord is left
    // is the server count meaningful, and it must show none of the half batch.
    ASSERT_TRUE(locker.Exec("ROLLBACK"));
    ASSERT_TRUE(waitFor([&] {
        return superuser
                   .Exec("SELECT 1 FROM pg_stat_activity WHERE usename = $1",
                         TPgParams().Add(db.Role("nord")))
                   .Rows() == 0;
    }));
    EXPECT_EQ(ServerCount(), std::make_pair(0, 0));

    // 2. Killed after the server committed the batch, before the history took the marks: the
    // history is held by another program.
    {
        // BEGIN IMMEDIATE takes the history file's write lock, so the client cannot record its
        // marks after the server has committed all 30. EXPECT rather than ASSERT lets the rollback
        // and close below run even if the wait fails.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(user.HistoryFile().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        TChildProcess child;
        run(child);
        EXPECT_TRUE(waitFor([&] { return ServerCount().first == 30; }));
        int status = 0;
        child.Kill(status);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }

    // The history has no marks, so all 30 are sent again. The server still holds 30 rows with 30
    // distinct ids: the resend doubled nothing.
    const CliRun after = user.Run({"sync"});
    ASSERT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_NE(after.out.find("Gesendet: 30 Einträge"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("Warten auf das Senden: 0"), std::string::npos) << after.out;
    EXPECT_EQ(ServerCount(), std::make_pair(30, 30));
}

}  // namespace
}  // namespace odoline
