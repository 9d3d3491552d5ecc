// POSIX backend of the environment and file helpers.
#include "Environment.h"
#include "PlatformConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace odoline {

std::optional<std::string> ReadEnvironmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void TunePrecisionTimers() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

std::string ExecutablePath()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::optional<std::string> ExecutableFileVersion() { return std::nullopt; }

std::optional<TUserNumberFormat> UserNumberFormat() { return std::nullopt; }

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TResult ForceDirectories(const std::string& path)
{
    if (path.empty())
        return TResult::FromOsError(ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (DirectoryExists(path))
        return TResult::Success();
    return TResult::FromOsError(ec ? ec.value() : ENOTDIR);
}

namespace {

// Closes a descriptor on every way out.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return fd_; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    // The result of close(), which reports a delayed write error.
    int Close()
    {
        const int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// 16 hexadecimal digits from the system's random source.
std::string RandomToken()
{
    std::random_device random;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%08x%08x", random(), random());
    return buf;
}

}  // namespace

TResult ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes)
{
    // Looked at before it is opened: opening a pipe would wait for a writer, and opening a
    // device may do something to it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return TResult::FromOsError(errno);
    if (S_ISDIR(st.st_mode))
        return TResult::FromOsError(EISDIR);
    if (!S_ISREG(st.st_mode))
        return TResult::Failure(NotARegularFileText());
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return TResult::Failure(FileTooLargeText(maxBytes));

    // O_NONBLOCK: should the name have been swapped for a pipe meanwhile, the open does not
    // wait either; the descriptor is checked again.
    TFd fd(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0)
        return TResult::FromOsError(errno);
    if (::fstat(fd.Get(), &st) != 0)
        return TResult::FromOsError(errno);
    if (!S_ISREG(st.st_mode))
        return TResult::Failure(S_ISDIR(st.st_mode) ? OsErrorText(EISDIR) : NotARegularFileText(),
                                S_ISDIR(st.st_mode) ? EISDIR : 0);

    // The file may grow while it is read: never more than the limit.
    std::string data;
    data.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TResult::FromOsError(errno);
        if (n == 0)
            break;
        if (data.size() + static_cast<std::size_t>(n) > maxBytes)
            return TResult::Failure(FileTooLargeText(maxBytes));
        data.append(buf, static_cast<std::size_t>(n));
    }
    bytes = std::move(data);
    return TResult::Success();
}

TResult WriteWholeFile(const std::string& path, const std::string& bytes, TNewFileAccess access)
{
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return TResult::FromOsError(EISDIR);

    // What stands at the name now: a regular file hands its permissions on; a link is
    // replaced like any other name, never followed.
    struct stat old {};
    bool keep = false;
    if (::lstat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return TResult::FromOsError(EISDIR);
        keep = S_ISREG(old.st_mode);
        // Renaming needs only the folder's permission; a file the user may not write stays.
        if (keep && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return TResult::FromOsError(EACCES);
    } else if (errno != ENOENT) {
        return TResult::FromOsError(errno);
    }

    // A hidden name in the same folder (the rename must not cross file systems), created
    // exclusively: O_EXCL with O_NOFOLLOW fails on anything that is there, a link included.
    const mode_t newMode = access == TNewFileAccess::UserOnly ? 0600 : 0666;
    std::string temp;
    TFd fd;
    for (int attempt = 0; attempt < 16 && fd.Get() < 0; ++attempt) {
        temp = dir + "/." + name.substr(0, 64) + "." + RandomToken() + ".tmp";
        const int f = OpenRetrying(temp.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, newMode);
        if (f < 0 && errno != EEXIST)
            return TResult::FromOsError(errno);
        fd.Reset(f);
    }
    if (fd.Get() < 0)
        return TResult::FromOsError(EEXIST);

    auto fail = [&](int err) {
        fd.Close();
        ::unlink(temp.c_str());
        return TResult::FromOsError(err);
    };
    if (!WriteAll(fd.Get(), bytes))
        return fail(errno);
    if (keep) {
        // The owner can only be kept by root; the group by a member of it. Failing that,
        // the new group gets no more than everybody else had.
        mode_t mode = old.st_mode & 0777;
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid) != 0)
            mode = (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3);
        if (::fchmod(fd.Get(), mode) != 0)
            return fail(errno);
    }
    if (::fsync(fd.Get()) != 0)
        return fail(errno);
    if (fd.Close() != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return TResult::FromOsError(err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return TResult::FromOsError(err);
    }
    // The new name on the disk too; a folder that cannot be synced still holds the file.
    TFd folder(OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return TResult::Success();
}

}  // namespace odoline
