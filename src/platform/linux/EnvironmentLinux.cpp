// POSIX backend of the environment and file helpers.
#include "Environment.h"
#include "PlatformConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

TResult ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return TResult::FromOsError(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        return TResult::FromOsError(err);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            return TResult::FromOsError(err);
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    bytes = std::move(data);
    return TResult::Success();
}

TResult WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // Written beside the target and renamed over it: a full disk or an I/O error never
    // leaves a cut-short file. Only the user may read it (it holds passwords).
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return TResult::FromOsError(errno);
    auto fail = [&] {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        return TResult::FromOsError(err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail();
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0)
        return fail();
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return TResult::FromOsError(err);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return TResult::FromOsError(err);
    }
    return TResult::Success();
}

}  // namespace odoline
