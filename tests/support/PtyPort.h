// A pseudo-terminal that stands in for the infrared adapter's port: the link COM<n> in a
// temporary port folder points at its slave side. Config() names that folder as port folder.
#pragma once

#include "ComPort.h"
#include "PlatformConfig.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace odoline::test {

// A new pseudo-terminal, its slave side set raw so that the line discipline changes no byte.
// master: the caller's to close; -1 when no pseudo-terminal could be had.
struct TRawPty {
    int master = -1;
    std::string slave;
};

inline TRawPty OpenRawPty()
{
    const int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0)
        return {};
    char name[128] = {};
    const int s = grantpt(m) == 0 && unlockpt(m) == 0 && ptsname_r(m, name, sizeof name) == 0
                      ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)
                      : -1;
    if (s < 0) {
        ::close(m);
        return {};
    }
    termios tio{};
    tcgetattr(s, &tio);
    cfmakeraw(&tio);
    tcsetattr(s, TCSANOW, &tio);
    ::close(s);
    return {m, name};
}

class TPtyPort {
public:
    TPtyPort() : dir_("odoline-ports")
    {
        TRawPty pty = OpenRawPty();
        master_ = pty.master;
        slave_ = std::move(pty.slave);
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
    std::string Link(int n) const { return (dir_ / PortName(n)).string(); }
    TTempDir dir_;
    std::string slave_;
    int master_ = -1;
};

}  // namespace odoline::test
