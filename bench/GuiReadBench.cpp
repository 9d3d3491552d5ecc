// Window benchmark: the full read (2191 logbook entries) through the real main window,
// offscreen, against the paced simulator, and the same read through the link alone (no
// window) in the same run, the two taking turns twice, each with the program's own time
// between a reply and the next request; the cost of one logbook line appended to the window's
// grid, from the first to the 6000th; and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen gui_read_bench [--turnaround-ms T]
#include "LineFloor.h"
#include "MainForm.h"
#include "OdolineApplication.h"
#include "ReadWorkflow.h"
#include "WorkflowEnvironment.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>

using namespace odoline;
using namespace odoline::test;
using odoline::bench::Clock;
using odoline::bench::Seconds;

namespace {

double PeakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The read exactly as the read button runs it, without the 3 s button lock; its seconds, or -1
// when it failed. Besides the whole time it prints the program's own share: from each reply's
// arrival to the next request, where the line and the counter wait for the program.
double TimeRead(TMainFormCore& core, const char* what, double turnaroundMs)
{
    long exchanges = 0, bytes = 0;
    Clock::time_point replied{};
    Clock::duration own{};
    core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& b) {
        const auto now = Clock::now();
        bytes += static_cast<long>(b.size());
        if (sent && exchanges++ > 0)
            own += now - replied;
        if (!sent)
            replied = now;
    });
    const auto t0 = Clock::now();
    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);
    const double took = Seconds(Clock::now() - t0);
    core.Counter.Link.SetFrameObserver({});
    const double floor = odoline::bench::LineFloorS(bytes, exchanges, turnaroundMs);
    std::printf("%s read: %ld exchanges, %zu logbook lines, %s\n", what, exchanges,
                core.Record.Fahrtenbuch.size(), ok ? "all read" : "FAILED");
    std::printf(
        "%s read: %.3f s, floor %.3f s, ratio %.4f; the program's own time between a reply and the next "
        "request %.1f ms (%.1f us per exchange)\n",
        what, took, floor, took / floor, Seconds(own) * 1e3,
        exchanges > 1 ? Seconds(own) * 1e6 / static_cast<double>(exchanges - 1) : 0.0);
    return ok ? took : -1;
}

// The same read without a window, on a history of its own.
double TimeLinkRead(const CounterSim& sim, const TTempDir& root, const char* data, double turnaroundMs)
{
    THeadlessEnvironment env;
    TPresetStore headlessStore;
    headlessStore.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port()), "VOLL_LESEN=1"};
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder(std::string(data) + "-data");
    folders.ExportDir = root.SubFolder(std::string(data) + "-export");
    TMainFormCore core(env, headlessStore, folders, sim.Config());
    core.ApplyPreset();
    core.FormActivate();
    return TimeRead(core, "link", turnaroundMs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double turnaroundMs = 1;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--turnaround-ms"))
            turnaroundMs = std::atof(argv[i + 1]);
    TunePrecisionTimers();
    TOdolineApplication app(argc, argv);

    TTempDir root("odoline-bench");
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = root.SubFolder("export");

    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = turnaroundMs;
    CounterSim sim(WagonFile("full-logbook"), options);
    // The link's reads go to a counter of their own: the window keeps its port open.
    CounterSim linkSim(WagonFile("full-logbook"), options);
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port())};

    store.PresetText.Lines.push_back("VOLL_LESEN=1");

    // The link alone: the same read without a window, on a history of its own.
    const double linkTook1 = TimeLinkRead(linkSim, root, "link-1", turnaroundMs);
    if (linkTook1 < 0)
        return 1;
    {
        TMainForm form(store, folders, sim.Config());
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        form.activateWindow();
        QTest::qWait(50);
        TMainFormCore& core = form.Core();
        if (!core.Counter.Serial1.Connected()) {
            std::fprintf(stderr, "port not open: %s\n", core.Counter.Serial1.LastOpenError().c_str());
            return 1;
        }
        // Link and window take turns, so that neither gets the quieter moments of the machine;
        // every read is a whole one (VOLL_LESEN=1), on a history of its own for the link.
        const double windowTook1 = TimeRead(core, "window", turnaroundMs);
        const double linkTook2 = TimeLinkRead(linkSim, root, "link-2", turnaroundMs);
        const double windowTook2 = TimeRead(core, "window", turnaroundMs);
        if (windowTook1 < 0 || linkTook2 < 0 || windowTook2 < 0)
            return 1;
        std::printf("peak memory after the reads: %.1f MiB\n", PeakMiB());
        const double linkTook = linkTook1 + linkTook2, windowTook = windowTook1 + windowTook2;
        std::printf("window reads %.3f + %.3f s, link reads %.3f + %.3f s, ratio %.4f\n", windowTook1,
                    windowTook2, linkTook1, linkTook2, windowTook / linkTook);

        // Logbook lines into the window's grid, each followed by the repaint a device
        // exchange lets happen.
        core.Record.Fahrtenbuch.clear();
        core.Record.Screen.FahrtenGrid.SetRowCount(2);
        constexpr int Lines = 6000, Block = 500;
        double first = 0, last = 0;
        for (int start = 0; start < Lines; start += Block) {
            const auto b0 = Clock::now();
            for (int i = start; i < start + Block; ++i) {
                AppendLogbookLine(core.Record,
                                  "\"338047952183\";" + std::to_string(i) + ";77.711,2;0;13.12.26");
                QApplication::processEvents();
            }
            const double perLineUs = Seconds(Clock::now() - b0) / Block * 1e6;
            if (start == 0)
                first = perLineUs;
            last = perLineUs;
            std::printf("logbook lines %5d..%5d: %.1f us per line\n", start + 1, start + Block, perLineUs);
        }
        std::printf("per appended line: first %d %.1f us, last %d %.1f us, ratio %.2f\n", Block, first, Block,
                    last, last / first);
        std::printf("peak memory after %d lines: %.1f MiB\n", Lines, PeakMiB());
    }
    return 0;
}
