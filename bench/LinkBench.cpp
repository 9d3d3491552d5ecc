// Link benchmark: a complete read of the wagon with the full logbook (2191 entries) against
// the simulator paced like a real 19200-baud line, compared with the floor that the line and
// the protocol impose; and the cost of one exchange against the unpaced simulator.
//
//   link_bench [--turnaround-ms T] [--exchanges N]
//
// Floor of one exchange: line time of request and reply (10 bits a byte), the simulator's
// turnaround, and the 2 ms of silence that ends every read.
#include "link/LinkIR232.h"
#include "support/CounterSim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace odoline;
using namespace odoline::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double BitsPerByte = 10;
constexpr double BaudRate = 19200;
constexpr double EndOfReplyWaitS = ComPortSettings::ReadIntervalMs / 1000.0;

struct Exchanges {
    long count = 0;
    long bytes = 0;  // request and reply bytes on the line
};

// Everything a read of a counter asks for, in the order the read asks.
bool FullRead(TLinkIR232& link, long& logEntries)
{
    bool ok = true;
    int major = 0, minor = 0;
    ok &= link.ReadFirmwareVersion(major, minor);
    static const char* fields[] = {
        "Halter", "Wagennummer", "IS2-Datum", "IS2-Werkstatt", "IL-Datum", "IL-Werkstatt", "IS1-Datum",
        "IS1-Werkstatt", "Radsatznummer1", "DifferenzRadsatz1/km", "Radsatznummer2", "DifferenzRadsatz2/km",
        "Radsatznummer3", "DifferenzRadsatz3/km", "Radsatznummer4", "DifferenzRadsatz4/km", "Radsatznummer5",
        "DifferenzRadsatz5/km", "Radsatznummer6", "DifferenzRadsatz6/km", "RadsatznummerLLZ"};
    std::string text;
    for (const char* f : fields)
        ok &= link.ReadField(f, text);
    float value = 0;
    std::uint32_t count = 0;
    int number = 0;
    ok &= link.ReadKilometres(value);
    ok &= link.ReadLastTripDate(text);
    ok &= link.ReadBatteryDate(text);
    ok &= link.ReadBatteryUsage(value);
    ok &= link.ReadRunningTime(count);
    ok &= link.ReadMaxSpeed(number);
    ok &= link.ReadMaxTemperature(number);
    ok &= link.ReadWheelDiameter(text);
    ok &= link.ReadSerialNumber(text);
    ok &= link.ReadZeroingTime(text);
    ok &= link.ReadField("Bearbeiter", text);
    int last = -1;
    ok &= link.ReadLogLastIndex(last);
    logEntries = 0;
    for (int i = 0; ok && i <= last; ++i) {
        ok &= link.ReadLogEntry(static_cast<std::uint16_t>(i), value, text);
        ++logEntries;
    }
    return ok;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    double turnaroundMs = 1;
    int exchanges = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--turnaround-ms"))
            turnaroundMs = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--exchanges"))
            exchanges = std::max(1, std::atoi(argv[i + 1]));
    }

    // 1. One exchange against the unpaced simulator.
    {
        CounterSim sim(WagonFile("sample"));
        ScopedPortDir dir(sim.PortDir());
        TComPort port;
        port.SetPort(sim.PortName());
        port.Open();
        if (!port.Connected()) {
            std::fprintf(stderr, "cannot open %s: %s\n", sim.PortName().c_str(), port.LastOpenError().c_str());
            return 1;
        }
        TLinkIR232 link(port);
        std::vector<double> costs;
        costs.reserve(static_cast<std::size_t>(exchanges));
        int major = 0, minor = 0;
        for (int i = 0; i < exchanges; ++i) {
            const auto t0 = Clock::now();
            if (!link.ReadFirmwareVersion(major, minor)) {
                std::fprintf(stderr, "exchange %d failed\n", i);
                return 1;
            }
            costs.push_back(Seconds(Clock::now() - t0) * 1000 - ComPortSettings::ReadIntervalMs);
        }
        std::sort(costs.begin(), costs.end());
        std::printf("one exchange, unpaced: median %.3f ms, 90th percentile %.3f ms beyond the %d ms end-of-reply wait (%d exchanges)\n",
                    costs[costs.size() / 2], costs[costs.size() * 9 / 10], ComPortSettings::ReadIntervalMs, exchanges);
    }

    // 2. Full read against the paced simulator.
    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = turnaroundMs;
    CounterSim sim(WagonFile("full-logbook"), options);
    ScopedPortDir dir(sim.PortDir());
    TComPort port;
    port.SetPort(sim.PortName());
    port.Open();
    if (!port.Connected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.PortName().c_str(), port.LastOpenError().c_str());
        return 1;
    }
    Exchanges line;
    TLinkIR232 link(port, LinkHooks{{}, {}, [&](bool sent, const Bytes& bytes) {
                                        line.bytes += static_cast<long>(bytes.size());
                                        if (sent)
                                            ++line.count;
                                    }});
    long logEntries = 0;
    const auto t0 = Clock::now();
    const bool ok = FullRead(link, logEntries);
    const double took = Seconds(Clock::now() - t0);
    const double floor = static_cast<double>(line.bytes) * BitsPerByte / BaudRate +
                         static_cast<double>(line.count) * (turnaroundMs / 1000.0 + EndOfReplyWaitS);
    std::printf("full read: %ld exchanges, %ld bytes on the line, %ld logbook entries, %s\n", line.count, line.bytes,
                logEntries, ok ? "all read" : "FAILED");
    std::printf("full read: %.3f s, floor %.3f s, ratio %.4f\n", took, floor, took / floor);
    return ok ? 0 : 1;
}
