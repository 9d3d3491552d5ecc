// POSIX backend of TComPort: termios raw mode, exclusive open, poll()-driven reads.
#include "ComPort.h"
#include "Result.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace odoline {

namespace {

using Clock = std::chrono::steady_clock;

EComPortError::Kind KindOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return EComPortError::Kind::NotFound;
    case EACCES:
    case EPERM:
        return EComPortError::Kind::Permission;
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF:
        return EComPortError::Kind::ResourceGone;
    default:
        return EComPortError::Kind::Other;
    }
}

[[noreturn]] void ThrowPortError(const std::string& port, const char* what, int err)
{
    throw EComPortError(KindOf(err), err, port + ": " + what + ": " + SystemErrorText(err));
}

speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B19200;
    }
}

timespec ToTimespec(Clock::duration d)
{
    if (d < Clock::duration::zero())
        d = Clock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

bool ApplyLineSettings(int fd, int baud)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, SpeedOf(baud));
    cfsetospeed(&tio, SpeedOf(baud));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

struct TComPort::Impl {
    int fd = -1;
};

namespace {

std::string FolderWithSeparator(std::string folder)
{
    if (folder.empty())
        folder = TPlatformConfig::DefaultPortDir;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

TOpenFailure OpenFailureOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return TOpenFailure::NotFound;
    case EACCES:
    case EPERM:
        return TOpenFailure::Permission;
    case EBUSY:
    case EWOULDBLOCK:
        return TOpenFailure::InUse;
    default:
        return TOpenFailure::Other;
    }
}

}  // namespace

TComPort::TComPort(std::string portDir)
    : impl_(std::make_unique<Impl>()), portDir_(FolderWithSeparator(std::move(portDir)))
{
}

TComPort::~TComPort() { Close(); }

bool TComPort::Connected() const noexcept { return impl_->fd >= 0; }

void TComPort::SetBaudRate(int baud)
{
    baudRate_ = baud;
    if (Connected())
        ApplyLineSettings(impl_->fd, baudRate_);
}

void TComPort::Open() noexcept
{
    if (Connected())
        return;
    lastOpenError_.clear();
    lastOpenFailure_ = TOpenFailure::None;
    // A port name with a path separator would leave the port folder.
    if (port_.empty() || port_.find('/') != std::string::npos) {
        lastOpenError_ = "ungültiger Portname";
        lastOpenFailure_ = TOpenFailure::NotFound;
        return;
    }
    const std::string path = DevicePath();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        lastOpenError_ = SystemErrorText(err);
        lastOpenFailure_ = OpenFailureOf(err);
        return;
    }
    auto fail = [&](const char* what) {
        const int err = errno;
        lastOpenError_ = std::string(what) + ": " + SystemErrorText(err);
        lastOpenFailure_ = OpenFailureOf(err);
        ::close(fd);
    };
    if (!isatty(fd)) {
        errno = ENOTTY;
        return fail("kein serielles Gerät");
    }
    // The advisory lock holds for root too; TIOCEXCL keeps other non-root openers out. Not
    // on a pseudo-terminal (the counter simulator): there the flag outlives our last close
    // while the other side stays open, so a copy that died would lock the port for good.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail("von einem anderen Programm belegt");
    struct stat st {};
    const bool pty = fstat(fd, &st) == 0 && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
    if (!pty && ioctl(fd, TIOCEXCL) != 0) {
        flock(fd, LOCK_UN);
        return fail("exklusiver Zugriff abgelehnt");
    }
    if (!ApplyLineSettings(fd, baudRate_)) {
        ioctl(fd, TIOCNXCL);
        flock(fd, LOCK_UN);
        return fail("Leitungseinstellungen abgelehnt");
    }
    // The adapter needs no handshake lines. A pseudo-terminal has no modem lines: ignore.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    tcflush(fd, TCIOFLUSH);
    impl_->fd = fd;
}

void TComPort::Close() noexcept
{
    if (!Connected())
        return;
    const int fd = impl_->fd;
    impl_->fd = -1;
    // The exclusive flag lives on the tty, not on our descriptor: clear it before closing,
    // or nobody but root could open the port while the other side stays open.
    tcflush(fd, TCIOFLUSH);
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    ::close(fd);
}

void TComPort::ClearBuffer(bool input, bool output)
{
    if (!Connected() || (!input && !output))
        return;
    // Only bytes still queued are discarded on the transmit side. On a pseudo-terminal a
    // transmit flush also drops bytes already handed to the other side but not yet read
    // there: a write request followed at once by the next request's flush would be lost.
    int unsent = 0;
    if (output && (ioctl(impl_->fd, TIOCOUTQ, &unsent) != 0 || unsent == 0))
        output = false;
    if (!input && !output)
        return;
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (tcflush(impl_->fd, which) != 0)
        ThrowPortError(port_, "ClearBuffer", errno);
}

void TComPort::WriteStr(const Bytes& data)
{
    if (!Connected())
        ThrowPortError(port_, "WriteStr", EBADF);
    const int fd = impl_->fd;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TComPortSettings::WriteTotalConstantMs +
                                                                   TComPortSettings::WriteTotalMultiplierMs *
                                                                       static_cast<long>(data.size()));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            ThrowPortError(port_, "WriteStr", errno);
        // Queue full: wait until it drains or the write timeout ends the write.
        pollfd p{fd, POLLOUT, 0};
        const timespec ts = ToTimespec(deadline - Clock::now());
        if (ts.tv_sec == 0 && ts.tv_nsec == 0)
            return;  // timed out: the count written is not the caller's concern
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR)
            ThrowPortError(port_, "WriteStr", errno);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            ThrowPortError(port_, "WriteStr", EIO);
    }
    // Until the line has sent everything, but no longer than the write timeouts allow:
    // tcdrain() could block forever on an adapter that stopped sending. The first looks come
    // soon (a short request may be gone within a few bytes' time, and every exchange waits
    // here), later ones every half millisecond, about a byte's time.
    long pauseNs = 50000;
    for (;;) {
        int unsent = 0;
        if (ioctl(fd, TIOCOUTQ, &unsent) != 0)
            ThrowPortError(port_, "WriteStr", errno);
        if (unsent == 0 || Clock::now() >= deadline)
            break;
        const timespec pause{0, pauseNs};
        nanosleep(&pause, nullptr);
        pauseNs = std::min(2 * pauseNs, 500000L);
    }
}

Bytes TComPort::ReadStr(std::size_t count, const TReadEnd& end)
{
    Bytes out;
    if (!Connected() || count == 0)
        return out;
    const int fd = impl_->fd;
    const auto start = Clock::now();
    const auto totalDeadline =
        start + std::chrono::milliseconds(TComPortSettings::ReadTotalConstantMs +
                                          TComPortSettings::ReadTotalMultiplierMs * static_cast<long>(count));
    const auto interval = std::chrono::milliseconds(TComPortSettings::ReadIntervalMs);
    Clock::time_point lastByte{};
    out.reserve(count);
    std::uint8_t buf[256];
    while (out.size() < count) {
        const auto now = Clock::now();
        auto deadline = totalDeadline;
        if (!out.empty() && lastByte + interval < deadline)
            deadline = lastByte + interval;
        if (now >= deadline)
            break;
        pollfd p{fd, POLLIN, 0};
        const timespec ts = ToTimespec(deadline - now);
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ThrowPortError(port_, "ReadStr", errno);
        }
        if (r == 0)
            continue;  // the loop head decides whether a deadline has passed
        if (p.revents & POLLNVAL)
            ThrowPortError(port_, "ReadStr", EBADF);
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const std::size_t want = std::min(count - out.size(), sizeof buf);
            const ssize_t n = ::read(fd, buf, want);
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
                lastByte = Clock::now();
                if (end.complete && out.size() == end.frameLength && end.complete(out))
                    break;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN) && !(p.revents & (POLLHUP | POLLERR)))
                continue;
            // End of file or an error on a readable line: the other side is gone.
            ThrowPortError(port_, "ReadStr", n == 0 ? EIO : errno);
        }
    }
    return out;
}

}  // namespace odoline
