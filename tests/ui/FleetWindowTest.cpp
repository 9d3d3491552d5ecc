// The window's syncs with the fleet server: in the background, the fleet's wagons and
// workshops in the history window, its status line when the server cannot be reached, and a
// read that never waits for the network.
#include "FleetSyncer.h"
#include "HistoryForm.h"

#include "ModalCloser.h"
#include "fleet/FleetSchema.h"
#include "record/Dates.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#ifndef _WIN32
#include "MainForm.h"
#include "support/CounterSim.h"

#include <QToolButton>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace odoline;
using namespace odoline::test;

namespace {

// The fixed day number that all three tests treat as today; the read timestamps and logbook spans
// below are chosen around it.
const int Today = DayNumber(TCivilDate{2026, 3, 20});

// Builds one read of a wagon with a fixed record and firmware. The serial is "LZ" plus the wagon's
// last six characters, so "318047950001" gives "LZ950001"; a wagon shorter than six characters
// makes substr throw std::out_of_range.
THistoryEntry Read(const std::string& wagon, const std::string& at, int firstDay, int days, double dayKm)
{
    THistoryEntry e;
    e.At = at;
    e.Wagon = wagon;
    e.Serial = "LZ" + wagon.substr(wagon.size() - 6);
    e.Firmware = "2.1";
    e.Record = {"Wagennummer;" + wagon, "LetzteIL;05.07.25", "LetzteIS1;03.10.24", "LetzteIS2;29.09.21"};
    // The counter starts at 50000 and is raised before each row is stored, so the first logbook
    // row already shows 50000 + dayKm.
    double km = 50000;
    // One logbook row per day from firstDay through firstDay + days - 1. With days 390 and dayKm
    // 180, the last row and Km come to 50000 + 390 * 180 = 120200.
    for (int d = firstDay; d < firstDay + days; ++d)
        e.Logbook.push_back({d, km += dayKm, dayKm});
    e.Km = km;
    e.IL = DayNumber(TCivilDate{2025, 7, 5});
    return e;
}

// Waits for the syncer's next end; false after a minute.
bool WaitForSync(TFleetSyncer& syncer)
{
    // QSignalSpy::wait returns true as soon as finished is emitted and false once 60000 ms pass
    // without it.
    QSignalSpy ended(&syncer, &TFleetSyncer::finished);
    return ended.wait(60000);
}

void Screenshot(QWidget& window, const char* name)
{
    // Without ODOLINE_SCREENSHOT_DIR in the environment nothing is grabbed, so normal runs write
    // no files.
    if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR"))
        window.grab().save(QString::fromStdString(std::string(shots) + "/" + name));
}

TEST(FleetWindow, TheHistoryWindowShowsTheFleetsWagonsWithTheirWorkshops)
{
    TTempDir dir("odoline-fleet-window");
    TPgTestDatabase db(dir.Path());
    {
        TPgConnection owner;
        ASSERT_TRUE(owner.Connect(db.OwnerConninfo()));
        TFleetInitReport report;
        // The owner sets up the fleet schema and gives each workshop role a login password, so
        // both installations below connect as their own role.
        ASSERT_TRUE(InitFleet(owner, report));
        for (const char* name : {"werkstatt_nord", "werkstatt_sued"}) {
            ASSERT_TRUE(AddWorkshop(owner, db.Role(name), "Kennwort"));
            db.AddPassword(db.Role(name), "Kennwort");
        }
    }
    // Another installation's reads, already on the server.
    {
        THistoryDatabase nord;
        ASSERT_TRUE(nord.Open((dir.Path() / "nord.sqlite").string()));
        // Both nord wagons start 400 days back but log only 390 and 395 days, so their logbooks
        // end before today.
        const int first = Today - 400;
        ASSERT_TRUE(nord.Record(Read("318047950001", "2026-03-18 08:10:00", first, 390, 180)));
        ASSERT_TRUE(nord.Record(Read("318047950002", "2026-03-19 14:25:00", first, 395, 95)));
        TPgConnection server;
        // After this sync the server holds the two nord reads, and sued will fetch exactly these
        // two later.
        ASSERT_EQ(
            SyncFleet(nord, server, db.Conninfo(db.Role("werkstatt_nord")), "2026-03-19 15:00:00").Outcome,
            TFleetSyncOutcome::Done);
    }
    // This installation: one read of its own, then a sync in the background.
    const std::string path = (dir.Path() / "sued.sqlite").string();
    THistoryDatabase sued;
    ASSERT_TRUE(sued.Open(path));
    ASSERT_TRUE(sued.Record(Read("338047952183", "2026-03-20 09:30:05", Today - 300, 300, 240)));
    TFleetSyncer syncer(path);
    // Request starts the sync in the background, so Running is already true before any wait.
    syncer.Request(db.Conninfo(db.Role("werkstatt_sued")), "2026-03-20 09:31:00");
    EXPECT_TRUE(syncer.Running());
    ASSERT_TRUE(WaitForSync(syncer));
    ASSERT_TRUE(syncer.LastReport());
    EXPECT_EQ(syncer.LastReport()->Outcome, TFleetSyncOutcome::Done) << syncer.LastReport()->Message;
    // Fetched counts only the other installation's two reads; sued's own read is sent rather than
    // fetched.
    EXPECT_EQ(syncer.LastReport()->Fetched, 2);

    TPresetText preset;
    preset.Lines = {"INTERVALL_IL=12"};
    THistoryForm form(sued, {}, MaintenanceIntervalsOf(preset), Today, nullptr, {true, &syncer});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Three wagons appear in the list: the two fetched from the server and the one read locally.
    EXPECT_EQ(form.WagonRows(), 3);
    const QAbstractItemModel& list = *form.WagonView()->model();
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Werkstatt"));
    // Column 3 shows which workshop role sent each wagon's read, so fetched and own rows carry
    // different roles.
    EXPECT_EQ(list.index(0, 3).data().toString().toStdString(), db.Role("werkstatt_nord"));
    EXPECT_EQ(list.index(2, 3).data().toString().toStdString(), db.Role("werkstatt_sued"));
    ASSERT_TRUE(form.SelectWagon(QStringLiteral("318047950002")));
    EXPECT_EQ(form.OperationsTable()->horizontalHeaderItem(2)->text(), QStringLiteral("Werkstatt"));
    EXPECT_EQ(form.OperationsTable()->item(0, 2)->text().toStdString(), db.Role("werkstatt_nord"));
    const QString status = form.FleetStatusLabel()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("Flottenserver: zuletzt abgeglichen am 20.03.2026 09:31")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromUtf8("alle Einträge sind gesendet"))) << status.toStdString();
    // A sync that ended with Done gives the status line no Details link.
    EXPECT_FALSE(status.contains(QStringLiteral("Details")));
    Screenshot(form, "history-fleet.png");
}

TEST(FleetWindow, AServerThatCannotBeReachedIsSaidInTheStatusLineWithDetails)
{
    TTempDir dir("odoline-fleet-window");
    const std::string path = (dir.Path() / "Verlauf.sqlite").string();
    THistoryDatabase history;
    ASSERT_TRUE(history.Open(path));
    ASSERT_TRUE(history.Record(Read("318047950001", "2026-03-20 09:30:05", Today - 100, 100, 120)));
    ASSERT_TRUE(history.Record(Read("318047950002", "2026-03-20 09:45:10", Today - 100, 100, 80)));
    TFleetSyncer syncer(path);
    // Nothing is expected to answer on port 1 of localhost, so this sync ends with an error
    // instead of Done.
    syncer.Request("host=localhost port=1 dbname=flotte user=werkstatt_nord", "2026-03-20 10:00:00");
    ASSERT_TRUE(WaitForSync(syncer));

    // The form gets no maintenance intervals here; only the status line is checked.
    THistoryForm form(history, {}, {}, Today, nullptr, {true, &syncer});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLabel& line = *form.FleetStatusLabel();
    EXPECT_TRUE(line.isVisible());
    const QString status = line.text();
    EXPECT_TRUE(status.contains(
        QStringLiteral("Kein Abgleich mit dem Flottenserver: Der Flottenserver ist nicht erreichbar.")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Noch nie mit dem Flottenserver abgeglichen")))
        << status.toStdString();
    // Both local reads count as unsent, because the failed sync delivered none of them.
    EXPECT_TRUE(status.contains(QString::fromUtf8("2 Einträge warten auf das Senden.")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("<a href=\"details\">Details</a>"))) << status.toStdString();
    Screenshot(form, "history-fleet-down.png");

    // The closer catches the message box that the Details link opens, keeps its text and closes
    // it, so the emit below does not block.
    TModalCloser closer;
    emit line.linkActivated(QStringLiteral("details"));
    EXPECT_TRUE(closer.closed);
    EXPECT_TRUE(closer.text.contains(QStringLiteral("Details:"))) << closer.text.toStdString();
    // The details carry the connection error, which names the port from the connection text.
    EXPECT_TRUE(closer.text.contains(QStringLiteral("port 1"), Qt::CaseInsensitive))
        << closer.text.toStdString();
}

#ifndef _WIN32
// A server that takes connections and never answers: a sync with it never ends by itself.
class TSilentServer {
public:
    // Binds to port 0 on loopback so the system picks a free port, which getsockname reads back.
    // The kernel completes connections into the listen backlog of 8, but none is ever accepted or
    // answered.
    TSilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // Any failing step throws, so a half-built server is never used. The destructor then does
        // not run, and no socket is closed twice.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("no silent server");
        port_ = ntohs(a.sin_port);
    }
    ~TSilentServer() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// connect_timeout=600 keeps the client waiting on the silent server far longer than the test runs,
// so the sync started at activation is still running throughout.
TEST(FleetWindow, AReadNeverWaitsForTheServerAndClosingDoesNotHang)
{
    TSilentServer silent;
    CounterSim sim(WagonFile("sample"));
    TTempDir root("odoline-fleet-read");
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = root.SubFolder("export");
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port()),
                              "FLOTTENSERVER=host=127.0.0.1 port=" + std::to_string(silent.Port()) +
                                  " dbname=flotte user=werkstatt_nord connect_timeout=600"};
    auto form = std::make_unique<TMainForm>(store, folders, sim.Config());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(form->Core().Activated(), 5000);
    auto* syncer = form->findChild<TFleetSyncer*>();
    ASSERT_NE(syncer, nullptr);
    // The sync at start hangs on the silent server for as long as the test runs.
    QTRY_VERIFY_WITH_TIMEOUT(syncer->Running(), 5000);

    auto* lesen = qobject_cast<QToolButton*>(form->WidgetOf("LesenBtn"));
    ASSERT_NE(lesen, nullptr);
    QTest::mouseClick(lesen, Qt::LeftButton);
    // rfind with position 0 tests for a prefix: the read against the counter simulation ended with
    // an Ok result even while the sync was hanging.
    EXPECT_EQ(form->Core().Record.Screen.ActionBtn.Text().rfind("Ok (", 0), 0U)
        << form->Core().Record.Screen.ActionBtn.Text();
    int waiting = 0;
    // The new read is stored locally as unsent. Since no sync has finished, LastReport stays
    // empty.
    ASSERT_TRUE(form->Core().Context.History.UnsentCount(waiting));
    EXPECT_EQ(waiting, 1);
    EXPECT_TRUE(syncer->Running());
    // Destroying the window while the sync still hangs must return; the test itself would hang if
    // closing waited for the network.
    EXPECT_FALSE(syncer->LastReport());
    // Closing cuts the sync short.
    form.reset();
}
#endif

}  // namespace
