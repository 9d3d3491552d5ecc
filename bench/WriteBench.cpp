// Write benchmark: the program's whole write ("Schreiben": every value of the record, each
// confirmed by read-back, then the read afterwards) against the simulator paced like a real
// 19200-baud line, on the sample wagon with a short logbook so that the rows dominate;
// compared with the floor that the line, the protocol and the fixed waits impose.
//
//   write_bench [--turnaround-ms T] [--logbook N]
//
// Floor: per answered exchange the line time of request and reply (10 bits a byte), the
// simulator's turnaround and the 2 ms of silence that ends every read; plus the waits the
// link makes (150 ms after every write request, which covers the request's own line time). The time is taken
// up to the last reply of the write: the 3 s before the buttons come back are no line time.
#include "ComPort.h"
#include "LineFloor.h"
#include "MainFormCore.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "protocol/Commands.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace odoline;
using namespace odoline::bench;
using namespace odoline::test;

namespace {

// Real sleeps, counted: the waits of the link belong to the floor.
class TCountingEnvironment : public THeadlessEnvironment {
public:
    void Sleep(std::chrono::milliseconds duration) override
    {
        slept += duration;
        THeadlessEnvironment::Sleep(duration);
    }
    std::chrono::milliseconds slept{0};
};

struct TLine {
    long exchanges = 0;
    long answered = 0;  // exchanges that wait for a reply (a write request gets none)
    long bytes = 0;     // request and reply bytes of the answered exchanges
    long pendingRequestBytes = 0;
    std::map<std::string, long> byCode;  // request codes ("000E", "40DA"): what the exchanges were
    Clock::time_point lastReply{};
};

// A write request: never answered; the link waits 150 ms after it instead.
bool IsWriteRequest(const Bytes& frame)
{
    if (frame.size() < 3)
        return false;
    const auto code = static_cast<std::uint16_t>(frame[1] << 8 | frame[2]);
    const TCommand* command = FindCommand(code);
    return IsBlockWriteCode(code) || (command && command->Write);
}

std::string CodeOf(const Bytes& frame)
{
    if (frame.size() < 3)
        return "?";
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", frame[1], frame[2]);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    TunePrecisionTimers();
    double turnaroundMs = 1;
    int logbook = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--turnaround-ms"))
            turnaroundMs = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--logbook"))
            logbook = std::max(1, std::atoi(argv[i + 1]));
    }

    nlohmann::json wagon = LoadWagon("sample");
    nlohmann::json& days = wagon["logbook"];
    days.erase(days.begin() + std::min<long>(logbook, static_cast<long>(days.size())), days.end());
    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = turnaroundMs;
    CounterSim sim(wagon, options);

    TTempDir tmp("odoline-writebench");
    TDataFolders folders;
    folders.UserDataDir = folders.ExportDir = tmp.Folder();
    TCountingEnvironment env;
    TPresetStore preset;
    preset.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port()), "MASTER=1"};
    TMainFormCore core(env, preset, folders, sim.Config());
    core.ApplyPreset();
    core.FormActivate();
    if (!core.Counter.Serial1.Connected()) {
        std::fprintf(stderr, "cannot open %s: %s\n", sim.PortName().c_str(),
                     core.Counter.Serial1.LastOpenError().c_str());
        return 1;
    }
    if (!ReadCounter(core, TReadSender::LesenBtn)) {
        std::fprintf(stderr, "the read before the write failed\n");
        return 1;
    }

    TLine line;
    core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& bytes) {
        if (sent) {
            ++line.exchanges;
            ++line.byCode[CodeOf(bytes)];
            const bool write = IsWriteRequest(bytes);
            line.answered += write ? 0 : 1;
            line.pendingRequestBytes = write ? 0 : static_cast<long>(bytes.size());
        } else {
            line.bytes += line.pendingRequestBytes + static_cast<long>(bytes.size());
            line.pendingRequestBytes = 0;
            line.lastReply = Clock::now();
        }
    });
    env.slept = {};
    const auto t0 = Clock::now();
    const TWriteOutcome outcome = WriteRecord(core, std::nullopt);
    const double took = Seconds(line.lastReply - t0);
    const double lineFloor = LineFloorS(line.bytes, line.answered, turnaroundMs);
    // The 3000 ms before the buttons come back follow the last reply.
    const double waits = std::chrono::duration<double>(env.slept).count() - 3.0;
    const double floor = lineFloor + waits;
    std::printf("write: requests by code:");
    for (const auto& [code, n] : line.byCode)
        std::printf(" %s=%ld", code.c_str(), n);
    std::printf("\nwrite: %ld exchanges, %ld bytes on the line, logbook %d days, %s\n", line.exchanges,
                line.bytes, logbook,
                outcome.Written ? (outcome.ReadAgain ? "all written and read again" : "written, read FAILED")
                                : "FAILED");
    std::printf("write: %.3f s, floor %.3f s (line %.3f s, waits %.3f s), ratio %.4f\n", took, floor,
                lineFloor, waits, took / floor);
    return outcome.Written && outcome.ReadAgain ? 0 : 1;
}
