// POSIX backend of the single-instance lock: flock() on a per-user file.
#include "SingleInstance.h"

#include "Environment.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace odoline {

namespace {

// A folder that only this user controls: a real folder (no link), owned by us, not
// writable by others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string UserRuntimeDir()
{
    if (auto xdg = ReadEnvironmentVariable("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) {
        std::string dir = *xdg;
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (IsPrivateFolder(dir))
            return dir;
    }
    const std::string dir = "/tmp/odoline-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(dir) ? dir : std::string();
}

std::string UserInstanceKey() { return "odoline-" + std::to_string(geteuid()); }

std::string UserInstanceSocketPath()
{
    const std::string dir = UserRuntimeDir();
    return dir.empty() ? std::string() : dir + "/" + UserInstanceKey() + ".sock";
}

TSingleInstanceLock::TSingleInstanceLock(std::string runtimeDir)
{
    if (runtimeDir.empty())
        runtimeDir = UserRuntimeDir();
    if (!runtimeDir.empty())
        lockPath_ = runtimeDir + "/" + UserInstanceKey() + ".lock";
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    if (fd_ >= 0)
        close(fd_);  // drops the lock; the file stays for the next start
}

TSingleInstanceLock::Result TSingleInstanceLock::Acquire()
{
    if (fd_ >= 0)
        return Result::Acquired;
    if (lockPath_.empty())
        return Result::Unavailable;
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Acquired;
}

}  // namespace odoline
