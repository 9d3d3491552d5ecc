/*
 * Sets up a pseudo-terminal for the simulator. The master is made non-blocking, and both ends are
 * set raw at 19200 baud. The object also keeps the slave open itself, and a symlink in the port
 * folder points at the slave path. If the constructor fails, it closes whatever it opened and
 * rethrows. Close removes the link only while it still points at this slave, then closes both
 * descriptors and sets them to -1, so a second Close returns at once.
 */
#include "Pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace odoline::sim {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// No byte may be altered on either side: no echo, no CR/LF mapping, no signals.
void MakeRaw(int fd, const std::string& what)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        ThrowErrno(what + ": tcgetattr");
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines so opening never waits for carrier, and CREAD turns
    // the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        ThrowErrno(what + ": tcsetattr");
}

}  // namespace

PtyLine::PtyLine(const std::filesystem::path& portDir, int port)
    : link_(portDir / odoline::PortName(port)), port_(port)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        ThrowErrno("posix_openpt");
    char name[PATH_MAX];
    // grantpt and unlockpt must succeed before the slave can be opened, and ptsname_r writes its
    // path into name.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        Close();
        ThrowErrno("pseudo-terminal slave");
    }
    slavePath_ = name;
    try {
        if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
            ThrowErrno("fcntl");
        MakeRaw(master_, "master");
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave_ < 0)
            ThrowErrno(slavePath_);
        MakeRaw(slave_, slavePath_);
        // A stale link from an earlier run is replaced in one step.
        const std::string temp = link_.string() + ".new" + std::to_string(::getpid());
        ::unlink(temp.c_str());
        if (::symlink(name, temp.c_str()) != 0)
            ThrowErrno(temp);
        if (::rename(temp.c_str(), link_.c_str()) != 0) {
            // errno is saved because unlink may change it before ThrowErrno reads it.
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
            ThrowErrno(link_.string());
        }
    } catch (...) {
        Close();
        throw;
    }
}

PtyLine::~PtyLine() { Close(); }

void PtyLine::Close() noexcept
{
    if (master_ < 0)
        return;
    // Only our own link goes: another simulator may have taken the name meanwhile.
    char target[PATH_MAX];
    // readlink writes no terminator, so the target string is built from exactly n bytes.
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
        ::unlink(link_.c_str());
    if (slave_ >= 0)
        ::close(slave_);
    ::close(master_);
    master_ = slave_ = -1;
}

}  // namespace odoline::sim
