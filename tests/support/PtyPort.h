// A pseudo-terminal that stands in for the infrared adapter's port: the link COM<n> in a
// temporary port folder points at its slave side. Tests set ODOLINE_PORT_DIR to Dir().
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace odoline::test {

class TPtyPort {
public:
    TPtyPort()
    {
        char tmpl[] = "/tmp/odoline-ports-XXXXXX";
        if (mkdtemp(tmpl))
            dir_ = tmpl;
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
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TPtyPort(const TPtyPort&) = delete;
    TPtyPort& operator=(const TPtyPort&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty() && !dir_.empty(); }
    const std::string& Dir() const { return dir_; }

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
    std::string Link(int n) const { return dir_ + "/COM" + std::to_string(n); }
    std::string dir_;
    std::string slave_;
    int master_ = -1;
};

}  // namespace odoline::test
