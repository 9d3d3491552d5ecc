// A pseudo-terminal that stands in for the infrared adapter's port: the link COM<n> in a
// temporary port folder points at its slave side. Config() names that folder as port folder.
#pragma once

#include "PlatformConfig.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace odoline::test {

class TPtyPort {
public:
    TPtyPort() : dir_("odoline-ports")
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128] = {};
            if (ptsname_r(master_, name, sizeof name) == 0)
                slave_ = name;
        }
    }
    ~TPtyPort()
    {
        if (master_ >= 0)
            close(master_);
    }
    TPtyPort(const TPtyPort&) = delete;
    TPtyPort& operator=(const TPtyPort&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    std::string Dir() const { return dir_.Path().string(); }
    TPlatformConfig Config() const
    {
        TPlatformConfig config;
        config.PortDir = Dir();
        return config;
    }

    // Plugs the "adapter" in as COM<n> / pulls it out.
    bool Plug(int n)
    {
        std::error_code ec;
        std::filesystem::create_symlink(slave_, Link(n), ec);
        return !ec;
    }
    void Unplug(int n)
    {
        std::error_code ec;
        std::filesystem::remove(Link(n), ec);
    }

private:
    std::string Link(int n) const { return (dir_ / ("COM" + std::to_string(n))).string(); }
    TTempDir dir_;
    std::string slave_;
    int master_ = -1;
};

}  // namespace odoline::test
