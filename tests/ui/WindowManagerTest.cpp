// The main window on a real X desktop: Xvfb with the openbox window manager, at the screen
// sizes of the workshops' PCs, with and without a panel that takes part of the screen.
// Each case starts its own X server (on a display number Xvfb picks itself) and window
// manager, runs the window in a child process of this program (one Qt application per X
// server) and checks what the window manager made of it: the frame inside the work area,
// title bar and tool bar on the screen, a window dragged taller put back.
// Skipped where Xvfb or openbox is not installed.
#include "MainForm.h"
#include "OdolineApplication.h"
#include "support/ChildProcess.h"
#include "support/CounterSim.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace odoline;
using odoline::test::EnvironmentWith;
using odoline::test::TChildProcess;

namespace {

using Clock = std::chrono::steady_clock;
// Generous: the machine is shared and slow to start X servers.
constexpr auto StartTimeout = std::chrono::seconds(30);
constexpr auto ProbeTimeout = std::chrono::seconds(90);
const char* const ProbeFlag = "--wm-probe";
const char* const KeysProbeFlag = "--wm-keys-probe";

// --- The probe: the window in its own Qt application on the X server of DISPLAY ---

struct TRect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    bool Inside(const TRect& outer) const
    {
        return x >= outer.x && y >= outer.y && Right() <= outer.Right() && Bottom() <= outer.Bottom();
    }
};

std::ostream& operator<<(std::ostream& out, const TRect& r)
{
    return out << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

void Line(std::ostream& out, const std::string& key, const QRect& r)
{
    out << key << " " << r.x() << " " << r.y() << " " << r.width() << " " << r.height() << "\n";
}

// Writes what the window looks like at one moment: screen, work area, the window's frame
// and client area, and the tool bar buttons' places on the screen.
void Report(std::ostream& out, const std::string& phase, TMainForm& form)
{
    QWindow* w = form.windowHandle();
    Line(out, phase + ".screen", form.screen()->geometry());
    Line(out, phase + ".available", form.screen()->availableGeometry());
    Line(out, phase + ".frame", w->frameGeometry());
    Line(out, phase + ".client", w->geometry());
    for (const char* name : {"LesenBtn", "SchreibenBtn", "StatusBtn"}) {
        QWidget* b = form.WidgetOf(name);
        Line(out, phase + "." + name, QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    }
}

// Tallest client height the window had.
class TTallest : public QObject {
public:
    int height = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            height = std::max(height, static_cast<QWidget*>(watched)->height());
        return false;
    }
};

int RunProbe(const std::string& outFile, const std::string& dir)
{
    int argc = 1;
    char name[] = "odoline-wm-probe";
    char* argv[] = {name, nullptr};
    TOdolineApplication app(argc, argv);
    TPresetStore store;
    TDataFolders folders;
    folders.UserDataDir = dir + "/";
    folders.ExportDir = dir + "/";
    folders.HelpDir = dir + "/";
    TPlatformConfig config;
    config.PortDir = dir;  // no adapter there

    TMainForm form(store, folders, config);
    form.show();
    form.activateWindow();
    auto frame = [&] { return form.windowHandle()->frameGeometry(); };
    auto fits = [&] {
        const QRect area = form.screen()->availableGeometry();
        return form.windowHandle()->frameMargins().top() > 0 && area.contains(frame()) &&
               frame().height() == area.height();
    };
    // Framed by the window manager, then fitted by the window (within a second). Whatever
    // it came to after the wait is reported; the test judges it.
    const bool shownFits = QTest::qWaitFor([&] { return form.Core().Activated() && fits(); }, 30000);
    QTest::qWait(200);  // nothing more to come from the window manager
    std::ofstream out(outFile);
    out << "shown.fitted " << shownFits << "\n";
    // Activation and focus as a user meets them: the window is the active one, and the
    // keyboard is in the record group, not in a field that a key press would change.
    const bool active = QTest::qWaitFor([&] { return form.isActiveWindow(); }, 10000);
    out << "shown.active " << active << "\n";
    out << "shown.focusInRecordGroup " << (QApplication::focusWidget() == form.WidgetOf("WartungGroupBox"))
        << "\n";
    Report(out, "shown", form);
    if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR")) {
        const QSize size = form.screen()->geometry().size();
        QProcess::execute(
            QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
             QStringLiteral("%1/desktop-%2x%3.png").arg(shots).arg(size.width()).arg(size.height())});
    }

    // Dragged taller than the work area: the window manager is asked for it as by a drag of
    // the frame's lower edge.
    TTallest tallest;
    form.installEventFilter(&tallest);
    const int tall = form.height() + 150;
    form.windowHandle()->resize(form.width(), tall);
    const bool taller = QTest::qWaitFor([&] { return tallest.height >= tall; }, 10000);
    const bool draggedFits = taller && QTest::qWaitFor([&] { return fits(); }, 30000);
    QTest::qWait(200);
    out << "dragged.tallest " << tallest.height << "\n";
    out << "dragged.fitted " << draggedFits << "\n";
    Report(out, "dragged", form);

    // Maximised: it stays so past the window's own checks of its height (every second), the
    // record keeps its width, and the logbook grid shows what room it has on the screen.
    QWidget* record = form.WidgetOf("WartungGroupBox");
    const int recordWidth = record->width();
    form.showMaximized();
    const bool maximised = QTest::qWaitFor([&] { return form.isMaximized(); }, 10000);
    QTest::qWait(2500);
    out << "maximised.state " << (maximised && form.isMaximized()) << "\n";
    out << "maximised.recordWidth " << recordWidth << " " << record->width() << "\n";
    auto* grid = qobject_cast<QTableView*>(form.WidgetOf("FahrtenGrid"));
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    out << "maximised.logbookRows " << grid->viewport()->visibleRegion().boundingRect().height() / rowHeight
        << "\n";
    Report(out, "maximised", form);
    return out ? 0 : 1;
}

// --- The keys probe: one read, edit and write with keys only, as the X server sends them ---

// A screenshot of the whole screen into ODOLINE_SCREENSHOT_DIR, when that is set.
void Screenshot(const QString& name)
{
    if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     QStringLiteral("%1/%2.png").arg(shots, name)});
}

// Keys typed through the X server (xdotool's XTEST), so they reach the window as a user's do.
void XKeys(const QStringList& args) { QProcess::execute(QStringLiteral("xdotool"), args); }

// One step of the run: when ready() holds, act() and go on to the next.
struct TKeyStep {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs the steps from a timer, so that they go on inside the modal loops the window opens
// (the write's question). Each step's outcome goes to out ("<name> 1", or 0 when it timed out,
// which ends the run).
void RunSteps(std::vector<TKeyStep> steps, std::ostream& out)
{
    QEventLoop loop;
    QTimer timer;
    std::size_t next = 0;
    auto since = Clock::now();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next >= steps.size())
            return;
        TKeyStep& step = steps[next];
        const bool ready = step.ready();
        if (!ready && Clock::now() - since < ProbeTimeout / 2)
            return;
        out << step.name << " " << ready << std::endl;
        if (!ready) {
            next = steps.size();
            loop.quit();
            return;
        }
        step.act();
        since = Clock::now();
        if (++next == steps.size())
            loop.quit();
    });
    timer.start(50);
    loop.exec();
}

int RunKeysProbe(const std::string& outFile, const std::string& dir, const std::string& portDir)
{
    int argc = 1;
    char name[] = "odoline-wm-keys-probe";
    char* argv[] = {name, nullptr};
    TOdolineApplication app(argc, argv);
    TPresetStore store;
    TDataFolders folders;
    folders.UserDataDir = dir + "/";
    folders.ExportDir = dir + "/export/";
    folders.ArchiveDir = folders.ExportDir + "Archiv/";
    folders.HelpDir = dir + "/help/";
    std::filesystem::create_directories(folders.ArchiveDir);
    TPlatformConfig config;
    config.PortDir = portDir;
    TMainForm form(store, folders, config);
    form.show();
    form.activateWindow();

    std::ofstream out(outFile);
    TMainFormCore& core = form.Core();
    auto idle = [&] {
        return !core.Counter.OperationRunning && form.WidgetOf("LesenBtn")->isEnabled() &&
               !QApplication::activeModalWidget();
    };
    QWidget* keeper = form.WidgetOf("BesitzerEdit");
    int tabs = 0;
    std::vector<TKeyStep> steps = {
        {"ready",
         [&] { return core.Activated() && form.isActiveWindow() && core.Counter.Serial1.Connected(); },
         [] {
             XKeys({QStringLiteral("key"), QStringLiteral("F5")});
         }},
        {"read", [&] { return !core.Counter.RecordSerial.empty() && idle(); }, [] {}},
        // Tab from the record group to the keeper's field, then a new keeper over the old one.
        {"tabbed",
         [&] {
             if (QApplication::focusWidget() == keeper)
                 return true;
             if (++tabs % 4 == 1 && tabs < 160)  // one Tab, then a moment for it to arrive
                 XKeys({QStringLiteral("key"), QStringLiteral("Tab")});
             return false;
         },
         [] {
             XKeys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
             XKeys({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                    QStringLiteral("Nordbahn AG")});
         }},
        {"typed", [&] { return core.Record.Screen.BesitzerEdit.Text() == "Nordbahn AG"; },
         [] {
             XKeys({QStringLiteral("key"), QStringLiteral("ctrl+s")});
         }},
        {"asked", [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
         [] {
             QTest::qWait(300);
             Screenshot(QStringLiteral("write-question"));
             XKeys({QStringLiteral("key"), QStringLiteral("Return")});
         }},
        {"written",
         [&] {
             return idle() && core.Record.Screen.ActionBtn.Text().rfind("Ok", 0) == 0 &&
                    core.Record.Screen.BesitzerEdit.ValueState() == TValueState::Read;
         },
         [] {}},
    };
    RunSteps(std::move(steps), out);
    out << "tabs " << (tabs + 3) / 4 << "\n";
    out << "message " << core.Record.Screen.SpacePanel.Text() << "\n";
    return out ? 0 : 1;
}

// --- The test side: X server, window manager, probe ---

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts a program with the test's environment plus extra ("NAME=value"), without
// WAYLAND_DISPLAY; keepFd is handed to it as descriptor 3. Its standard output goes nowhere,
// its errors too when quiet. False when it cannot start.
bool Start(TChildProcess& child, std::vector<std::string> args, const std::vector<std::string>& extra,
           int keepFd = -1, bool quiet = false)
{
    return child.Start(std::move(args), EnvironmentWith(extra, {"WAYLAND_DISPLAY"}),
                       {"", "/dev/null", quiet ? "/dev/null" : ""}, keepFd);
}

// A screen size and the rows a panel takes at its bottom (the work area is the rest).
struct TDesk {
    int width, height, panel;
};

void PrintTo(const TDesk& desk, std::ostream* out)
{
    *out << desk.width << "x" << desk.height << ", panel " << desk.panel;
}

std::string DeskName(const testing::TestParamInfo<TDesk>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.panel ? "_panel" + std::to_string(info.param.panel) : "");
}

class WindowManagerTest : public testing::TestWithParam<TDesk> {
protected:
    void SetUp() override
    {
        xvfb_ = FindProgram("Xvfb");
        openbox_ = FindProgram("openbox");
        if (xvfb_.empty() || openbox_.empty())
            GTEST_SKIP() << "Xvfb or openbox is not installed (packages xvfb, openbox)";
    }

    // Starts the X server and the window manager; the display name, e.g. ":7".
    std::string StartDesk(const TDesk& desk)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return {};
        const std::string size = std::to_string(desk.width) + "x" + std::to_string(desk.height) + "x24";
        const bool started =
            Start(xserver_, {xvfb_, "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"}, {},
                  pipeFds[1], true);
        ::close(pipeFds[1]);
        std::string number;
        const auto deadline = Clock::now() + StartTimeout;
        while (started && Clock::now() < deadline) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (::read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(pipeFds[0]);
        if (number.empty())
            return {};
        const std::string display = ":" + number;

        // The panel as the window manager's margin: the work area it announces leaves it out.
        const auto rc = dir_ / "rc.xml";
        std::ofstream(rc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                             "  <margins><top>0</top><bottom>"
                          << desk.panel
                          << "</bottom><left>0</left><right>0</right></margins>\n"
                             "</openbox_config>\n";
        const auto ready = dir_ / "wm-ready";
        if (!Start(wm_, {openbox_, "--config-file", rc.string(), "--startup", "touch " + ready.string()},
                   {"DISPLAY=" + display}, -1, true))
            return {};
        while (!std::filesystem::exists(ready) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(ready) ? display : std::string();
    }

    // Runs the window on the display (the probe named by flag, with the arguments more); what
    // the probe reported, by key.
    std::map<std::string, std::vector<int>> Probe(const std::string& display, const char* flag = ProbeFlag,
                                                  const std::vector<std::string>& more = {})
    {
        const auto out = dir_ / "probe.txt";
        TChildProcess probe;
        std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
        std::vector<std::string> args = {"/proc/self/exe", flag, out.string(), dir_.string()};
        args.insert(args.end(), more.begin(), more.end());
        if (!Start(probe, std::move(args), env))
            return {};
        int status = -1;
        EXPECT_TRUE(probe.Wait(Clock::now() + ProbeTimeout, status)) << "the window did not finish";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
        std::map<std::string, std::vector<int>> values;
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            int v;
            while (fields >> v)
                values[key].push_back(v);
        }
        return values;
    }

    static TRect Rect(const std::map<std::string, std::vector<int>>& values, const std::string& key)
    {
        const auto it = values.find(key);
        if (it == values.end() || it->second.size() != 4) {
            ADD_FAILURE() << "no " << key << " from the window";
            return {};
        }
        return {it->second[0], it->second[1], it->second[2], it->second[3]};
    }

    odoline::test::TTempDir tmp_{"odoline-wm"};
    const std::filesystem::path dir_ = tmp_.Path();
    std::string xvfb_, openbox_;
    TChildProcess xserver_, wm_;  // stopped in reverse order: the window manager first
};

TEST_P(WindowManagerTest, WindowFitsTheWorkAreaIsActiveAndHasTheFocus)
{
    const TDesk desk = GetParam();
    const std::string display = StartDesk(desk);
    ASSERT_FALSE(display.empty()) << "Xvfb and openbox did not start";
    const auto values = Probe(display);
    ASSERT_FALSE(values.empty()) << "nothing from the window";

    for (const std::string phase : {"shown", "dragged"}) {
        SCOPED_TRACE(phase);
        const TRect screen = Rect(values, phase + ".screen");
        const TRect area = Rect(values, phase + ".available");
        const TRect frame = Rect(values, phase + ".frame");
        const TRect client = Rect(values, phase + ".client");
        EXPECT_EQ(screen.w, desk.width);
        EXPECT_EQ(screen.h, desk.height);
        EXPECT_EQ(area.h, desk.height - desk.panel) << "the work area leaves the panel out";
        // Framed by the window manager: a title bar above the client area.
        EXPECT_GT(client.y - frame.y, 0) << "frame " << frame << ", client " << client;
        // The whole frame, title bar included, inside the work area and as tall as it.
        EXPECT_TRUE(frame.Inside(area)) << "frame " << frame << ", work area " << area;
        EXPECT_EQ(frame.h, area.h);
        for (const char* button : {"LesenBtn", "SchreibenBtn", "StatusBtn"}) {
            const TRect b = Rect(values, phase + "." + button);
            EXPECT_TRUE(b.Inside(area)) << button << " at " << b << ", work area " << area;
            EXPECT_TRUE(b.Inside(client)) << button << " at " << b << ", client " << client;
        }
    }
    // Active at start, with the focus where the window puts it.
    const auto active = values.find("shown.active");
    ASSERT_NE(active, values.end());
    EXPECT_EQ(active->second.at(0), 1) << "the window is the active one";
    EXPECT_EQ(values.at("shown.focusInRecordGroup").at(0), 1) << "the focus is in the record group";

    // The drag did make it taller for a moment; it was put back.
    const auto tallest = values.find("dragged.tallest");
    ASSERT_NE(tallest, values.end());
    EXPECT_GT(tallest->second.at(0), Rect(values, "dragged.client").h);

    // Maximised it stays, inside the work area, with the record as it was; from 1366 pixels
    // on the logbook stands beside the record and shows many rows.
    ASSERT_EQ(values.count("maximised.state"), 1U);
    EXPECT_EQ(values.at("maximised.state").at(0), 1) << "still maximised";
    EXPECT_TRUE(Rect(values, "maximised.frame").Inside(Rect(values, "maximised.available")));
    EXPECT_GT(Rect(values, "maximised.client").w, Rect(values, "shown.client").w);
    const auto recordWidth = values.at("maximised.recordWidth");
    EXPECT_EQ(recordWidth.at(0), recordWidth.at(1)) << "the record keeps its layout";
    if (desk.width >= 1366) {
        EXPECT_GT(values.at("maximised.logbookRows").at(0), 1);
    }
}

// One read, edit and write with keys only, through the X server: F5 reads, Tab reaches the
// keeper's field, Strg+A and typing change it, Strg+S asks and Enter confirms; the counter then
// holds the new keeper.
class KeyboardOnlyTest : public WindowManagerTest {};

TEST_F(KeyboardOnlyTest, ReadEditAndWriteWithKeysOnly)
{
    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed";
    odoline::test::CounterSim sim(odoline::test::WagonFile("sample"));
    odoline::test::WritePreset(dir_.string() + "/",
                               {"COMPORT=" + std::to_string(sim.Port()), "MASTER=1", "BILDTASTEN=NEIN"});
    const std::string display = StartDesk({1366, 768, 40});
    ASSERT_FALSE(display.empty()) << "Xvfb and openbox did not start";
    const auto values = Probe(display, KeysProbeFlag, {sim.PortDir().string()});
    for (const char* step : {"ready", "read", "tabbed", "typed", "asked", "written"}) {
        const auto it = values.find(step);
        ASSERT_NE(it, values.end()) << "the run did not come to " << step;
        ASSERT_EQ(it->second.at(0), 1) << step;
    }
    const auto tabs = values.find("tabs");
    ASSERT_NE(tabs, values.end());
    EXPECT_LE(tabs->second.at(0), 3) << "the keeper's field is near the start of the Tab order";
    const std::string halter = sim.ReadState()["record"]["Halter"];
    EXPECT_EQ(halter.substr(0, 11), "Nordbahn AG");
}

INSTANTIATE_TEST_SUITE_P(Desks, WindowManagerTest,
                         testing::Values(TDesk{1024, 768, 0}, TDesk{1366, 768, 40}, TDesk{1920, 1080, 40}),
                         DeskName);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], ProbeFlag) == 0)
        return RunProbe(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], KeysProbeFlag) == 0)
        return RunKeysProbe(argv[2], argv[3], argv[4]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
