// The adapter search: entry parsing, counting, report and messages, and the real test open on
// pseudo-terminals, including a port another process holds and one the user may not open.
#include "settings/Discovery.h"

#include "ComPort.h"
#include "SerialDevices.h"

#include "support/FakeSystem.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>

using namespace odoline;

namespace {

// A test open that finds the ports it is told about usable and records what was tried.
struct FakeChecker {
    // Ports listed here are reported Usable.
    std::vector<int> usable;
    // Ports listed here are reported NoPermission, with the device "/dev/COM<n>" and the group
    // "dialout".
    std::vector<int> denied;
    // This is a pointer, so the const call operator can record into the caller's vector; that
    // vector must outlive the checker.
    std::vector<int>* tried;
    // Every port is recorded before it is judged, and usable wins over denied. A port in neither
    // list keeps the default TPortCheck, which the cases treat as not counted, for example a busy
    // adapter.
    TPortCheck operator()(int port) const
    {
        tried->push_back(port);
        TPortCheck c;
        if (std::find(usable.begin(), usable.end(), port) != usable.end())
            c.State = TPortState::Usable;
        else if (std::find(denied.begin(), denied.end(), port) != denied.end())
            c = {TPortState::NoPermission, "/dev/COM" + std::to_string(port), "dialout"};
        return c;
    }
};

// This is the full text NoAdapterMessage builds from the report "Es wurde kein Dongle gefunden!";
// line breaks are lone CRs, as in every message here.
const std::string NoAdapterText =
    "Es wurde kein Dongle gefunden!\r\rBitte prüfen Sie:\r\r  Ist Ihr Dongle angeschlossen?\r"
    "     -> Falls nicht bitte anschließen!\r\r  Ist Ihr Dongle schon verbunden?\r"
    "     -> Sie müssen nichts tun, das Dongle läuft bereits!\r\r";

}  // namespace

TEST(Discovery, PortNumberOfAnEntry)
{
    // At most two digits after the first "COM" are read, and 1 is the fallback when no digit
    // follows: "COM123" gives 12, "COM5x" gives 5, "COMA5" and "COM" give 1.
    const struct {
        const char* entry;
        int port;
    } cases[] = {
        {"COM5 Virtual IR-RS232 USB", 5},
        {"COM12 Virtual IR-RS232 USB", 12},
        {"COM123 Virtual IR-RS232 USB", 12},  // three digits: the first two
        {"COM9", 9},
        {"COM", 1},                        // nothing after COM
        {"COMx Virtual IR-RS232 USB", 1},  // not a number
        {"COM5x Virtual", 5},
        {"COMA5 Virtual", 1},
        {"XCOM7 Virtual", 7},  // after the first COM
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdapterPortNumber(c.entry), c.port) << c.entry;
}

TEST(Discovery, CountsReportsAndPicksTheLastUsablePort)
{
    // Only entries whose name is exactly "Virtual IR-RS232" (letter case counts) are test-opened,
    // in list order. The report is rebuilt from the port number read and the name, one
    // CR-terminated line per usable port. Port is the last usable one, and with none the report is
    // the no-adapter sentence.
    const struct {
        const char* name;
        std::vector<std::string> devices;
        std::vector<int> usable;
        std::vector<int> expectTried;
        int count;
        int port;
        std::string report;
    } cases[] = {
        {"one adapter on 12",
         {"COM12 Virtual IR-RS232 USB", "COM3 FT232R USB UART USB"},
         {12},
         {12},
         1,
         12,
         "COM12 Virtual IR-RS232\r"},
        {"port 123 is tested as 12",
         {"COM123 Virtual IR-RS232 USB"},
         {12},
         {12},
         1,
         12,
         "COM12 Virtual IR-RS232\r"},
        {"two adapters, last in list order",
         {"COM10 Virtual IR-RS232 USB", "COM2 Virtual IR-RS232 USB"},
         {2, 10},
         {10, 2},
         2,
         2,
         "COM10 Virtual IR-RS232\rCOM2 Virtual IR-RS232\r"},
        {"busy adapter not counted",
         {"COM4 Virtual IR-RS232 USB", "COM7 Virtual IR-RS232 USB"},
         {7},
         {4, 7},
         1,
         7,
         "COM7 Virtual IR-RS232\r"},
        {"no serial device", {}, {}, {}, 0, 0, "Es wurde kein Dongle gefunden!"},
        {"letter case counts in the name",
         {"COM3 virtual ir-rs232 USB", "COM4 FT232R USB"},
         {3, 4},
         {},
         0,
         0,
         "Es wurde kein Dongle gefunden!"},
    };
    for (const auto& c : cases) {
        std::vector<int> tried;
        // No port is denied here, so AccessReport must stay empty in every case.
        const TDiscoveryResult r = DiscoverAdapter(c.devices, FakeChecker{c.usable, {}, &tried});
        EXPECT_EQ(tried, c.expectTried) << c.name;
        EXPECT_EQ(r.Count, c.count) << c.name;
        // Port is only pinned when something was found; its value for a count of zero is not
        // checked.
        if (c.count > 0) {
            EXPECT_EQ(r.Port, c.port) << c.name;
        }
        EXPECT_EQ(r.Report, c.report) << c.name;
        EXPECT_EQ(r.AccessReport, "") << c.name;
    }
}

TEST(Discovery, MessagesOfTheSearchCommand)
{
    // The found message adds "\rwurde ins Setup eingetragen." after a report that already ends in
    // CR, which leaves a blank line between them.
    EXPECT_EQ(AdapterFoundMessage("COM5 Virtual IR-RS232\r"),
              "COM5 Virtual IR-RS232\r\rwurde ins Setup eingetragen.");
    EXPECT_EQ(SeveralAdaptersMessage("COM5 Virtual IR-RS232\rCOM6 Virtual IR-RS232\r"),
              "Es wurden mehrere Möglichkeiten gefunden:\rCOM5 Virtual IR-RS232\rCOM6 Virtual IR-RS232\r"
              "Bitte ein Dongle entfernen.");
    EXPECT_EQ(NoAdapterMessage("Es wurde kein Dongle gefunden!"), NoAdapterText);
}

TEST(Discovery, OnlyExactlyOneAdapterChangesComport)
{
    // The lower-case "comport=3" comes first, so it is the line replaced, written back with the
    // upper-case key; "COMPORT=4" is left alone.
    const std::vector<std::string> preset = {"MASTER=0", "comport=3", "COMPORT=4", "BILDTASTEN=JA"};
    // Only a count of exactly one edits the lines. "COMPORT" without '=' and " COMPORT=1" with a
    // leading blank do not match, so the new line is appended.
    const struct {
        const char* name;
        std::vector<std::string> before;
        TDiscoveryResult result;
        std::vector<std::string> after;
        std::string message;
    } cases[] = {
        {"first matching line replaced",
         preset,
         {1, 12, "COM12 Virtual IR-RS232\r", ""},
         {"MASTER=0", "COMPORT=12", "COMPORT=4", "BILDTASTEN=JA"},
         "COM12 Virtual IR-RS232\r\rwurde ins Setup eingetragen."},
        {"appended when missing",
         {"MASTER=0", "COMPORT", " COMPORT=1"},
         {1, 5, "COM5 Virtual IR-RS232\r", ""},
         {"MASTER=0", "COMPORT", " COMPORT=1", "COMPORT=5"},
         "COM5 Virtual IR-RS232\r\rwurde ins Setup eingetragen."},
        {"two adapters leave it",
         preset,
         {2, 6, "COM5 Virtual IR-RS232\rCOM6 Virtual IR-RS232\r", ""},
         preset,
         "Es wurden mehrere Möglichkeiten gefunden:\rCOM5 Virtual IR-RS232\rCOM6 Virtual IR-RS232\r"
         "Bitte ein Dongle entfernen."},
        {"none leaves it", preset, {0, 0, "Es wurde kein Dongle gefunden!", ""}, preset, NoAdapterText},
        {"empty preset",
         {},
         {1, 3, "COM3 Virtual IR-RS232\r", ""},
         {"COMPORT=3"},
         "COM3 Virtual IR-RS232\r\rwurde ins Setup eingetragen."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = c.before;
        EXPECT_EQ(ApplyDiscoveryResult(c.result, lines), c.message) << c.name;
        EXPECT_EQ(lines, c.after) << c.name;
    }
}

TEST(Discovery, PortWithoutPermissionIsNamedWithTheRemedy)
{
    std::vector<int> tried;
    // COM3 is denied and COM4 usable, so COM3 stays out of Count and Report but is named in
    // AccessReport with the remedy for its group.
    const auto r = DiscoverAdapter({"COM3 Virtual IR-RS232 USB", "COM4 Virtual IR-RS232 USB"},
                                   FakeChecker{{4}, {3}, &tried});
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Port, 4);
    EXPECT_EQ(r.Report, "COM4 Virtual IR-RS232\r");
    const std::string access =
        "COM3 Virtual IR-RS232: keine Berechtigung, den Anschluss zu öffnen (/dev/COM3).\r"
        "  -> Benutzer in die Gruppe \"dialout\" aufnehmen (sudo adduser $USER dialout) und neu anmelden.\r";
    EXPECT_EQ(r.AccessReport, access);

    std::vector<std::string> lines;
    // The access report follows the found message after a blank line.
    EXPECT_EQ(ApplyDiscoveryResult(r, lines),
              "COM4 Virtual IR-RS232\r\rwurde ins Setup eingetragen.\r\r" + access);
    EXPECT_EQ(lines, std::vector<std::string>{"COMPORT=4"});

    // Only denied: the no-adapter message, then why.
    const auto none = DiscoverAdapter({"COM3 Virtual IR-RS232 USB"}, FakeChecker{{}, {3}, &tried});
    EXPECT_EQ(none.Count, 0);
    EXPECT_EQ(none.Report, "Es wurde kein Dongle gefunden!");
    lines.clear();
    // Here the access text follows the no-adapter text directly, which already ends in two CRs.
    EXPECT_EQ(ApplyDiscoveryResult(none, lines), NoAdapterText + access);
    EXPECT_TRUE(lines.empty());

    // A device owned by root or by an unknown group: no group to join.
    EXPECT_EQ(NoPermissionText(3, "/dev/COM3", "root"),
              "COM3 Virtual IR-RS232: keine Berechtigung, den Anschluss zu öffnen (/dev/COM3).\r"
              "  -> Lese- und Schreibrechte für dieses Gerät einrichten lassen.\r");
    EXPECT_EQ(NoPermissionText(3, "/dev/COM3", ""), NoPermissionText(3, "/dev/COM3", "root"));
}

// The real test open on pseudo-terminals linked as COM<n>.
class DiscoveryOnPtys : public ::testing::Test {
protected:
    // Points the search at the fake's port directory and sysfs tree instead of the real ones.
    TPlatformConfig Config() const
    {
        TPlatformConfig config;
        config.PortDir = sys_.PortDir().string();
        config.SysfsRoot = sys_.Sys().string();
        return config;
    }
    // gtest builds a new fixture for each test, so each test starts with its own fake system.
    FakeSystem sys_;
};

TEST_F(DiscoveryOnPtys, FindsFreeAdaptersAndReleasesThem)
{
    // Only COM12 carries the adapter's name; COM3 has another name and COM4 has no USB data, so
    // neither is counted.
    sys_.AddUsb("COM12", "Virtual IR-RS232");
    sys_.AddUsb("COM3", "FT232R USB UART");
    sys_.AddBarePty("COM4");

    TDiscoveryResult r = DiscoverAdapter(Config());
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Port, 12);
    EXPECT_EQ(r.Report, "COM12 Virtual IR-RS232\r");

    TComPort port(sys_.PortDir());  // the test open closed the port again
    port.SetPortName("COM12");
    port.Open();
    EXPECT_TRUE(port.Connected()) << port.LastOpenError();
    port.Close();

    // A second adapter is added, and the search now counts two.
    sys_.AddUsb("COM5", "Virtual IR-RS232");
    r = DiscoverAdapter(Config());
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.Port, 5);  // "COM12 ..." sorts before "COM5 ..."
    EXPECT_EQ(r.Report, "COM12 Virtual IR-RS232\rCOM5 Virtual IR-RS232\r");
}

TEST_F(DiscoveryOnPtys, PortHeldByAnotherProcessIsNotCounted)
{
    sys_.AddUsb("COM12", "Virtual IR-RS232");
    sys_.AddUsb("COM5", "Virtual IR-RS232");

    // The ready pipe carries the child's open result. The release pipe keeps the child, and its
    // open port, alive until the parent closes the write end, which ends the child's read with end
    // of file.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The child must drop its copy of release's write end, or its own read would never see end
        // of file.
        close(release[1]);
        TComPort holder(sys_.PortDir());
        holder.SetPortName("COM12");
        holder.Open();
        const char ok = holder.Connected() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(release[0], &c, 1);  // until the parent closes its end
        // _exit leaves the forked copy without running gtest's or the static teardown a second
        // time.
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    // The search must only run once the child really holds COM12.
    ASSERT_EQ(ok, '1');

    const TDiscoveryResult r = DiscoverAdapter(Config());
    // The child is released only after the search, so COM12 is busy throughout; waitpid then reaps
    // it.
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);

    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Port, 5);
    EXPECT_EQ(r.Report, "COM5 Virtual IR-RS232\r");
    EXPECT_EQ(r.AccessReport, "");  // busy is not a permission problem
}

// A user outside the device's group: as root the test drops to "nobody" in a child process,
// since root may open any device.
TEST_F(DiscoveryOnPtys, PortTheUserMayNotOpen)
{
    const group* dialout = getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group";
    // AddUsb returns the device node that the COM3 link points to, so permissions are changed on
    // the node itself.
    const std::string slave = sys_.AddUsb("COM3", "Virtual IR-RS232");
    sys_.AddUsb("COM7", "Virtual IR-RS232");
    std::string slave7 = fs::read_symlink(sys_.PortDir() / "COM7");
    const bool root = geteuid() == 0;
    // Root may open any node, so as root the node becomes root:dialout 0660 and a child drops to
    // "nobody"; otherwise removing all permission bits is enough to refuse the current user.
    if (root) {
        // Device nodes as udev makes them: root:dialout 0660. COM7 stays open to everybody.
        ASSERT_EQ(chown(slave.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(chmod(slave.c_str(), 0660), 0);
        ASSERT_EQ(chmod(slave7.c_str(), 0666), 0);
    } else {
        ASSERT_EQ(chmod(slave.c_str(), 0), 0);
    }
    // The expected group is "dialout" when the test set it, otherwise whatever group owns the
    // node.
    const std::string group = root ? "dialout" : DeviceGroupName(slave);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        // Supplementary groups and the group id are dropped before the user id, because after
        // setuid the process could no longer change them; exit code 77 tells the parent to skip.
        if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(77);  // no right to change the user here (some containers)
        const TDiscoveryResult r = DiscoverAdapter(Config());
        // The result cannot cross the process boundary, so the child sends Count, Port and
        // AccessReport as text separated by '|'.
        const std::string text =
            std::to_string(r.Count) + "|" + std::to_string(r.Port) + "|" + r.AccessReport;
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    // The loop reads until end of file, which comes when the child exits and its write end closes.
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot run a process as another user here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string device = (sys_.PortDir() / "COM3").string();
    // COM7 is counted and is the port, while COM3 appears only in the access report, named by its
    // link path.
    EXPECT_EQ(text, "1|7|" + NoPermissionText(3, device, group));
    if (root) {
        EXPECT_NE(text.find("Gruppe \"dialout\""), std::string::npos) << text;
    }
}
