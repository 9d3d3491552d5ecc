// Window benchmark: the full read (2191 logbook entries) through the real main window,
// offscreen, against the paced simulator, and the same read through the link alone (no
// window) in the same run; the cost of one logbook line appended to the window's grid, from
// the first to the 6000th; and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen gui_read_bench [--turnaround-ms T]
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
using Clock = std::chrono::steady_clock;

namespace {

double PeakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The read without a window, as the read button runs it; its seconds, or -1 when it failed.
double TimeLinkRead(const CounterSim& sim, const TTempDir& root, const TPresetStore& store)
{
    THeadlessEnvironment env;
    TPresetStore headlessStore;
    headlessStore.PresetText.Lines = store.PresetText.Lines;
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("link-data");
    folders.ExportDir = root.SubFolder("link-export");
    TMainFormCore core(env, headlessStore, folders, sim.Config());
    core.ApplyPreset();
    core.FormActivate();
    const auto t0 = Clock::now();
    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);
    const double took = Seconds(Clock::now() - t0);
    std::printf("link read: %.3f s, %s\n", took, ok ? "all read" : "FAILED");
    return ok ? took : -1;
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
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port())};

    // The link alone: the same read without a window, on a history of its own.
    const double linkTook = TimeLinkRead(sim, root, store);
    if (linkTook < 0)
        return 1;

    int status = 0;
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
        long exchanges = 0, bytes = 0;
        core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& b) {
            bytes += static_cast<long>(b.size());
            if (sent)
                ++exchanges;
        });

        // The read exactly as the read button runs it, without the 3 s button lock.
        const auto t0 = Clock::now();
        ShowOperationStatus(core, "lesen", true, false);
        const bool ok = ReadCounter(core, TReadSender::LesenBtn);
        ShowOperationStatus(core, "lesen", false, ok);
        const double took = Seconds(Clock::now() - t0);
        const double floor =
            static_cast<double>(bytes) * 10 / 19200 +
            static_cast<double>(exchanges) * (turnaroundMs + TComPortSettings::ReadIntervalMs) / 1000.0;
        std::printf("window read: %ld exchanges, %zu logbook lines, %s\n", exchanges,
                    core.Record.Fahrtenbuch.size(), ok ? "all read" : "FAILED");
        std::printf("peak memory after the read: %.1f MiB\n", PeakMiB());
        std::printf("window read: %.3f s, floor %.3f s, ratio %.4f\n", took, floor, took / floor);
        std::printf("window read: %.3f s, link read %.3f s, ratio %.4f\n", took, linkTook, took / linkTook);
        status = ok ? 0 : 1;
        core.Counter.Link.SetFrameObserver({});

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
    return status;
}
