// Link benchmark: the program's read of the wagon with the full logbook (2191 entries) against
// the simulator paced like a real 19200-baud line, compared with the floor that the line and
// the protocol impose; the same counter read again with 30 new days; a write of the whole
// record with its read, with and without the whole logbook; and the cost of one exchange
// against the unpaced simulator.
//
//   link_bench [--turnaround-ms T] [--exchanges N]
//
// On Windows the simulators run on the Linux side, started by the caller (scripts/windows):
//   link_bench --port N --paced-port M --seed-port S [--turnaround-ms T] [--exchanges N]
// with the sample wagon unpaced on COM<N>, the full logbook paced (turnaround T) on COM<M> and
// the full logbook without its last 30 entries unpaced on COM<S>.
//
// Floor of one exchange: line time of request and reply (10 bits a byte), the simulator's
// turnaround, and the 2 ms of silence that ended every read before a read could end at a
// whole frame (the floor as it always was); the full read is also set against the line and
// turnaround alone.
#include "ComPort.h"
#include "LineFloor.h"
#include "MainFormCore.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "link/LinkIR232.h"
#include "support/TempDir.h"
#ifndef _WIN32
#include "support/CounterSim.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace odoline;
using namespace odoline::bench;
using namespace odoline::test;

namespace {

// The days the counter ran since the installation read it last (repeat read).
constexpr std::ptrdiff_t NewDays = 30;

struct Exchanges {
    long count = 0;
    long bytes = 0;  // request and reply bytes on the line
};

// Where a simulator serves: the port folder and the port name.
struct TSimPort {
    std::string dir;
    std::string name;
};

struct TOptions {
    double turnaroundMs = 1;
    int exchanges = 1000;
    int unpacedPort = 0, pacedPort = 0;  // Windows: the simulators the caller started
    int seedPort = 0;                    // Windows: the full logbook without its last 30 days
};

TOptions ParseOptions(int argc, char** argv)
{
    TOptions o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--turnaround-ms"))
            o.turnaroundMs = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--exchanges"))
            o.exchanges = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--port"))
            o.unpacedPort = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--paced-port"))
            o.pacedPort = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed-port"))
            o.seedPort = std::atoi(argv[i + 1]);
    }
    return o;
}

// 1. One exchange against the unpaced simulator. False when the port or an exchange fails.
bool TimeOneExchange(const TSimPort& sim, int exchanges, bool trace)
{
    TComPort port(sim.dir);
    port.SetPortName(sim.name);
    port.Open();
    if (!port.Connected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.name.c_str(), port.LastOpenError().c_str());
        return false;
    }
    TLinkIR232 link(port, {}, trace);
    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(exchanges));
    int major = 0, minor = 0;
    for (int i = 0; i < exchanges; ++i) {
        const auto t0 = Clock::now();
        if (!link.ReadFirmwareVersion(major, minor)) {
            std::fprintf(stderr, "exchange %d failed\n", i);
            return false;
        }
        costs.push_back(Seconds(Clock::now() - t0) * 1000);
    }
    std::sort(costs.begin(), costs.end());
    std::printf("one exchange, unpaced: median %.3f ms, 90th percentile %.3f ms (%d exchanges)\n",
                costs[costs.size() / 2], costs[costs.size() * 9 / 10], exchanges);
    return true;
}

// A program's read (or write) on a simulator, with the exchanges and bytes it made.
struct TRun {
    bool ok = false;
    double took = 0;
    Exchanges line;
    std::optional<int> newDays;
};

// The main window's core without a window on dataDir (settings, history and export files),
// connected to the simulator. Nothing when the port does not open.
std::unique_ptr<TMainFormCore> Connect(const TSimPort& sim, const std::string& dataDir,
                                       THeadlessEnvironment& env, TPresetStore& preset, bool trace)
{
    TDataFolders folders;
    folders.UserDataDir = folders.ExportDir = dataDir;
    TPlatformConfig config;
    config.PortDir = sim.dir;
    config.Trace = trace;
    preset.PresetText.Lines = {"MASTER=1"};
    auto core = std::make_unique<TMainFormCore>(env, preset, folders, config);
    core->ApplyPreset();
    core->Counter.Serial1.SetPortName(sim.name);
    core->Counter.Serial1.Open();
    if (!core->Counter.Serial1.Connected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.name.c_str(),
                     core->Counter.Serial1.LastOpenError().c_str());
        return nullptr;
    }
    return core;
}

// Runs what on the core and counts the line.
template <class What>
TRun Timed(TMainFormCore& core, What what)
{
    TRun run;
    core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& bytes) {
        run.line.bytes += static_cast<long>(bytes.size());
        if (sent)
            ++run.line.count;
    });
    const auto t0 = Clock::now();
    run.ok = what();
    run.took = Seconds(Clock::now() - t0);
    core.Counter.Link.SetFrameObserver({});
    run.newDays = core.Counter.NewLogbookDays;
    return run;
}

// 2. The program's reads and a write against the paced simulator, without a window: the full
// read against the line's floor; a counter read again with 30 new days (the history seeded by
// a read of the same counter before those days, on seed); a write of the whole record with the
// read that ends it, and the same with that read made whole (VOLL_LESEN=1).
// False when a port cannot be opened or a read fails.
bool TimeReads(const TSimPort& paced, const TSimPort& seed, double turnaroundMs, bool trace)
{
    TTempDir tmp("odoline-linkbench");
    THeadlessEnvironment env;
    TPresetStore preset;
    std::filesystem::create_directories(tmp.Path() / "full");
    auto core = Connect(paced, (tmp.Path() / "full").string() + "/", env, preset, trace);
    if (!core)
        return false;
    const TRun full = Timed(*core, [&] { return ReadCounter(*core, TReadSender::LesenBtn); });
    const double floor = LineFloorS(full.line.bytes, full.line.count, turnaroundMs);
    const double lineOnly = LineFloorS(full.line.bytes, full.line.count, turnaroundMs, 0);
    std::printf("full read: %ld exchanges, %ld bytes on the line, %zu logbook lines, %s\n", full.line.count,
                full.line.bytes, core->Record.Fahrtenbuch.size(), full.ok ? "all read" : "FAILED");
    std::printf("full read: %.3f s, line and turnaround alone %.3f s (ratio %.4f)\n", full.took, lineOnly,
                full.took / lineOnly);
    std::printf("full read: %.3f s, floor %.3f s, ratio %.4f\n", full.took, floor, full.took / floor);
    if (!full.ok)
        return false;

    // The same installation's history, seeded by the counter 30 days before.
    const std::string repeatDir = (tmp.Path() / "repeat").string() + "/";
    std::filesystem::create_directories(repeatDir);
    {
        THeadlessEnvironment seedEnv;
        TPresetStore seedPreset;
        auto seeded = Connect(seed, repeatDir, seedEnv, seedPreset, false);
        if (!seeded || !ReadCounter(*seeded, TReadSender::LesenBtn)) {
            std::fprintf(stderr, "the read of the counter 30 days before failed\n");
            return false;
        }
    }
    core.reset();  // the port is free for the next core
    core = Connect(paced, repeatDir, env, preset, trace);
    if (!core)
        return false;
    const TRun repeat = Timed(*core, [&] { return ReadCounter(*core, TReadSender::LesenBtn); });
    std::printf("repeat read: %ld exchanges, %d new days, %s\n", repeat.line.count,
                repeat.newDays.value_or(-1), repeat.ok && repeat.newDays ? "all read" : "FAILED");
    std::printf("repeat read: %.3f s, full read's floor %.3f s, ratio %.4f\n", repeat.took, floor,
                repeat.took / floor);

    const TRun write = Timed(*core, [&] {
        const TWriteOutcome o = WriteRecord(*core, std::nullopt);
        return o.Written && o.ReadAgain;
    });
    std::printf("write and its read: %ld exchanges, %.3f s (%s)\n", write.line.count, write.took,
                write.ok ? "written and read again" : "FAILED");
    core->Context.FullReadAlways = true;
    const TRun writeFull = Timed(*core, [&] {
        const TWriteOutcome o = WriteRecord(*core, std::nullopt);
        return o.Written && o.ReadAgain;
    });
    std::printf("write and its full read (VOLL_LESEN=1): %ld exchanges, %.3f s (%s)\n", writeFull.line.count,
                writeFull.took, writeFull.ok ? "written and read again" : "FAILED");
    return repeat.ok && write.ok && writeFull.ok;
}

}  // namespace

int main(int argc, char** argv)
{
    TunePrecisionTimers();
    const TOptions o = ParseOptions(argc, argv);
#ifdef _WIN32
    if (o.unpacedPort <= 0 || o.pacedPort <= 0 || o.seedPort <= 0) {
        std::fprintf(stderr, "usage: link_bench --port N --paced-port M --seed-port S [--turnaround-ms T] "
                             "[--exchanges N]\n");
        return 2;
    }
#endif

    // ODOLINE_TRACE=1 traces the frames here as in the programs.
    const bool trace = TPlatformConfig::FromEnvironment().Trace;

    {
#ifdef _WIN32
        const TSimPort sim{"", PortName(o.unpacedPort)};
#else
        CounterSim simulator(WagonFile("sample"));
        const TSimPort sim{simulator.PortDir().string(), simulator.PortName()};
#endif
        if (!TimeOneExchange(sim, o.exchanges, trace))
            return 1;
    }

#ifdef _WIN32
    const TSimPort paced{"", PortName(o.pacedPort)};
    const TSimPort seed{"", PortName(o.seedPort)};
#else
    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = o.turnaroundMs;
    options.port = 4;
    CounterSim pacedSim(WagonFile("full-logbook"), options);
    const TSimPort paced{pacedSim.PortDir().string(), pacedSim.PortName()};
    nlohmann::json before = LoadWagon("full-logbook");
    before["logbook"].erase(before["logbook"].end() - NewDays, before["logbook"].end());
    CounterSim seedSim(before, CounterSimOptions{5, false, {}, {}, {}});
    const TSimPort seed{seedSim.PortDir().string(), seedSim.PortName()};
#endif
    return TimeReads(paced, seed, o.turnaroundMs, trace) ? 0 : 1;
}
