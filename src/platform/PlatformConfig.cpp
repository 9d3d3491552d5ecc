/*
 * Fills a default TPlatformConfig from three environment variables, changing a field only when its
 * variable holds text.
 */
#include "PlatformConfig.h"

#include "Environment.h"

namespace odoline {

TPlatformConfig TPlatformConfig::FromEnvironment(const TGetEnv& getEnv)
{
    auto get = [&](const char* name) { return getEnv ? getEnv(name) : ReadEnvironmentVariable(name); };
    TPlatformConfig config;
    if (const auto dir = get("ODOLINE_PORT_DIR"); dir && !dir->empty())
        config.PortDir = *dir;
    if (const auto root = get("ODOLINE_SYSFS_ROOT"); root && !root->empty())
        config.SysfsRoot = *root;
    const auto trace = get("ODOLINE_TRACE");
    // Any value but "0" turns tracing on, so "false" or "no" still enable it.
    config.Trace = trace && !trace->empty() && *trace != "0";
    return config;
}

}  // namespace odoline
