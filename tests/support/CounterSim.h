// Runs odoline-counter-sim for a test or a benchmark: a counter on a pseudo-terminal,
// reached as the port PortName() in the folder PortDir().
//
//   odoline::test::CounterSim sim(odoline::test::WagonFile("sample"));
//   TComPort port(sim.PortDir());   // or TMainFormCore(..., sim.Config())
//   port.SetPortName(sim.PortName());
//
// Every object has its own temporary folder (port link, state file), removed at the end.
#pragma once

#include "ComPort.h"
#include "PlatformConfig.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace odoline::test {

// tools/counter-sim/wagons in the source tree.
std::filesystem::path WagonsDir();
// A sample wagon by name: "sample" (365 logbook entries) or "full-logbook" (2191).
std::filesystem::path WagonFile(std::string_view name);
nlohmann::json LoadWagon(std::string_view name);

struct CounterSimOptions {
    int port = 3;                        // the link is COM<port>
    bool pace = false;                   // take the time of a real 19200-baud line
    std::optional<double> turnaroundMs;  // with pace; the simulator's default is 1
    std::vector<std::string> faults;     // --fault SPECs, e.g. "no-reply:code=00C0:times=2"
    std::vector<std::string> extraArgs;
};

// A second counter behind the same adapter: its state as JSON (keys left out keep the default
// wagon's values). The adapter is moved to it by MoveAdapter() or, with switchAfter, once the
// first counter has served that many requests.
struct CounterSimSecond {
    nlohmann::json state;
    std::optional<long> switchAfter;
};

class CounterSim {
public:
    // Starts the simulator on a copy of the wagon file and waits (up to 10 s) until it
    // serves. An empty path starts the simulator's built-in default wagon. Throws
    // std::runtime_error when it does not start.
    explicit CounterSim(const std::filesystem::path& wagon, CounterSimOptions options = {});
    // The same, with the state given as JSON (keys left out keep the default wagon's values).
    explicit CounterSim(const nlohmann::json& state, CounterSimOptions options = {});
    // Two counters behind the adapter, which faces the first one at the start.
    CounterSim(const nlohmann::json& state, CounterSimSecond second, CounterSimOptions options = {});
    ~CounterSim();
    CounterSim(const CounterSim&) = delete;
    CounterSim& operator=(const CounterSim&) = delete;

    int Port() const noexcept { return options_.port; }
    std::string PortName() const { return odoline::PortName(options_.port); }
    const std::filesystem::path& PortDir() const noexcept { return dir_.Path(); }
    // The platform configuration with PortDir() as port folder.
    TPlatformConfig Config() const
    {
        TPlatformConfig config;
        config.PortDir = dir_.Path().string();
        return config;
    }
    std::filesystem::path LinkPath() const { return dir_ / PortName(); }
    const std::filesystem::path& StateFile() const noexcept { return stateFile_; }
    const std::string& SlavePath() const noexcept { return slavePath_; }
    pid_t Pid() const noexcept { return pid_; }

    // Replaces all faults (one SPEC each) and returns once the simulator applies them;
    // the requests made before are served under the old faults. Throws
    // std::runtime_error when the simulator refuses a SPEC (the old faults then stay).
    void SetFaults(const std::vector<std::string>& specs);
    // Returns once the simulator has served every request made before and saved its state.
    void Sync();
    // The state file after Sync.
    nlohmann::json ReadState();
    // Valid requests received since the start, by code ("00C0", "4000", "4001"), after Sync.
    std::map<std::string, long> RequestCounts();
    long RequestCount(std::string_view code);

    // Moves the adapter to the other counter (the second one first) and returns once the
    // simulator has done so; the requests made before are served by the counter they went to.
    void MoveAdapter();
    // The second counter's state file after Sync, and its valid requests since the start.
    nlohmann::json ReadSecondState();
    const std::filesystem::path& SecondStateFile() const noexcept { return secondStateFile_; }

    // SIGTERM and wait. Returns the exit status (0 expected); later calls return it again.
    int Stop();
    bool Running() const noexcept { return pid_ > 0; }

private:
    void Start(const std::optional<nlohmann::json>& state, const std::filesystem::path& wagon);
    void Launch(const std::optional<nlohmann::json>& state, const std::filesystem::path& wagon);
    std::string Signal(int sig);  // sends sig, waits for the acknowledgement, returns its status
    long AckCount() const;

    CounterSimOptions options_;
    std::optional<CounterSimSecond> second_;
    TTempDir dir_{"odoline-sim"};  // port link, state file, control file
    std::filesystem::path stateFile_, controlFile_, secondStateFile_;
    std::string slavePath_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

}  // namespace odoline::test
