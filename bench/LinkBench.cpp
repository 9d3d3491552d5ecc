// Link benchmark: the program's read of the wagon with the full logbook (2191 entries) against
// the simulator paced like a real 19200-baud line, compared with the floor that the line and
// the protocol impose; and the cost of one exchange against the unpaced simulator.
//
//   link_bench [--turnaround-ms T] [--exchanges N]
//
// On Windows the simulator runs on the Linux side, started by the caller (scripts/windows):
//   link_bench --port N --paced-port M [--turnaround-ms T] [--exchanges N]
// with the sample wagon unpaced on COM<N> and the full logbook paced (turnaround T) on COM<M>.
//
// Floor of one exchange: line time of request and reply (10 bits a byte), the simulator's
// turnaround, and the 2 ms of silence that ends every read.
#include "ComPort.h"
#include "LineFloor.h"
#include "MainFormCore.h"
#include "ReadWorkflow.h"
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
#include <string>
#include <vector>

using namespace odoline;
using namespace odoline::bench;
using namespace odoline::test;

namespace {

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
        costs.push_back(Seconds(Clock::now() - t0) * 1000 - TComPortSettings::ReadIntervalMs);
    }
    std::sort(costs.begin(), costs.end());
    std::printf("one exchange, unpaced: median %.3f ms, 90th percentile %.3f ms beyond the %d ms "
                "end-of-reply wait (%d exchanges)\n",
                costs[costs.size() / 2], costs[costs.size() * 9 / 10], TComPortSettings::ReadIntervalMs,
                exchanges);
    return true;
}

// 2. Full read against the paced simulator: the program's own read, without a window.
// False when the port cannot be opened or the read fails.
bool TimeFullRead(const TSimPort& sim, double turnaroundMs, bool trace)
{
    TTempDir tmp("odoline-linkbench");
    TDataFolders folders;
    folders.UserDataDir = folders.ExportDir = tmp.Folder();
    THeadlessEnvironment env;
    TPresetStore preset;
    TPlatformConfig config;
    config.PortDir = sim.dir;
    config.Trace = trace;
    TMainFormCore core(env, preset, folders, config);
    core.Counter.Serial1.SetPortName(sim.name);
    core.Counter.Serial1.Open();
    if (!core.Counter.Serial1.Connected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.name.c_str(),
                     core.Counter.Serial1.LastOpenError().c_str());
        return false;
    }
    Exchanges line;
    core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& bytes) {
        line.bytes += static_cast<long>(bytes.size());
        if (sent)
            ++line.count;
    });
    const auto t0 = Clock::now();
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    const double took = Seconds(Clock::now() - t0);
    const double floor = LineFloorS(line.bytes, line.count, turnaroundMs);
    std::printf("full read: %ld exchanges, %ld bytes on the line, %zu logbook lines, %s\n", line.count,
                line.bytes, core.Record.Fahrtenbuch.size(), ok ? "all read" : "FAILED");
    std::printf("full read: %.3f s, floor %.3f s, ratio %.4f\n", took, floor, took / floor);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    TunePrecisionTimers();
    const TOptions o = ParseOptions(argc, argv);
#ifdef _WIN32
    if (o.unpacedPort <= 0 || o.pacedPort <= 0) {
        std::fprintf(stderr,
                     "usage: link_bench --port N --paced-port M [--turnaround-ms T] [--exchanges N]\n");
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
    const TSimPort sim{"", PortName(o.pacedPort)};
#else
    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = o.turnaroundMs;
    CounterSim simulator(WagonFile("full-logbook"), options);
    const TSimPort sim{simulator.PortDir().string(), simulator.PortName()};
#endif
    return TimeFullRead(sim, o.turnaroundMs, trace) ? 0 : 1;
}
