// What the platform layer needs to know about its surroundings, read once at start-up by the
// programs and handed down; nothing below the programs reads the environment for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace odoline {

struct TPlatformConfig {
    static constexpr const char* DefaultPortDir = "/dev";
    static constexpr const char* DefaultSysfsRoot = "/sys";

    std::string PortDir = DefaultPortDir;      // folder in which the port "COM<n>" is looked up
    std::string SysfsRoot = DefaultSysfsRoot;  // root of the device tree the device list reads
    bool Trace = false;                        // hex trace of every frame on stderr

    using TGetEnv = std::function<std::optional<std::string>(const std::string&)>;
    // ODOLINE_PORT_DIR and ODOLINE_SYSFS_ROOT (unset or empty: the defaults) and
    // ODOLINE_TRACE (on unless unset, empty or "0"); getEnv defaults to the process environment.
    static TPlatformConfig FromEnvironment(const TGetEnv& getEnv = {});
};

// Fine timer slack for this thread and the threads it starts later: a read ends 2 ms after
// the last byte, and the default slack of 50 us would add 2.5 % to every exchange. Called
// once at the start of main by the programs and the benchmarks.
void TunePrecisionTimers();

}  // namespace odoline
