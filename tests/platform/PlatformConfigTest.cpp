// The configuration the programs read from the environment at start-up.
#include "PlatformConfig.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace odoline;

TEST(PlatformConfig, VariablesAndTheirDefaults)
{
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Env env;
        std::string portDir, sysfsRoot;
        bool trace;
    };
    const Case cases[] = {
        {"nothing set", {}, "/dev", "/sys", false},
        {"empty values",
         {{"ODOLINE_PORT_DIR", ""}, {"ODOLINE_SYSFS_ROOT", ""}, {"ODOLINE_TRACE", ""}},
         "/dev",
         "/sys",
         false},
        {"all set",
         {{"ODOLINE_PORT_DIR", "/tmp/ports"}, {"ODOLINE_SYSFS_ROOT", "/tmp/sys"}, {"ODOLINE_TRACE", "1"}},
         "/tmp/ports",
         "/tmp/sys",
         true},
        {"trace 0 is off", {{"ODOLINE_TRACE", "0"}}, "/dev", "/sys", false},
        {"trace any other text is on", {{"ODOLINE_TRACE", "yes"}}, "/dev", "/sys", true},
    };
    for (const Case& c : cases) {
        const TPlatformConfig config =
            TPlatformConfig::FromEnvironment([&](const std::string& name) -> std::optional<std::string> {
                const auto it = c.env.find(name);
                return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
            });
        EXPECT_EQ(config.PortDir, c.portDir) << c.name;
        EXPECT_EQ(config.SysfsRoot, c.sysfsRoot) << c.name;
        EXPECT_EQ(config.Trace, c.trace) << c.name;
    }
}
