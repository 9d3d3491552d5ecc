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

// A real folder (no link), owned by us; exactMode: its permission bits are exactly 0700,
// else only nobody else may write into it.
bool IsPrivateFolder(const std::string& path, bool exactMode)
{
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return exactMode ? (st.st_mode & 07777) == 0700 : (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string WithoutTrailingSlash(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Creates dir with mode 0700 when missing (a folder we just made is ours to set: nobody else
// can rename or remove it from under us in a sticky or private parent) and says whether it
// is private.
bool MakePrivateFolder(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0700) == 0)
        chmod(dir.c_str(), 0700);  // whatever the umask took away or added
    else if (errno != EEXIST)
        return false;
    return IsPrivateFolder(dir, true);
}

}  // namespace

TRuntimeDirPlaces TRuntimeDirPlaces::FromEnvironment()
{
    TRuntimeDirPlaces p;
    p.RuntimeDir = ReadEnvironmentVariable("XDG_RUNTIME_DIR").value_or(std::string());
    p.HomeDir = ReadEnvironmentVariable("HOME").value_or(std::string());
    return p;
}

std::string UserRuntimeDir(const TRuntimeDirPlaces& places)
{
    if (!places.RuntimeDir.empty()) {
        const std::string dir = WithoutTrailingSlash(places.RuntimeDir);
        if (IsPrivateFolder(dir, false))
            return dir;
    }
    const std::string key = UserInstanceKey();
    if (!places.TempDir.empty()) {
        const std::string dir = WithoutTrailingSlash(places.TempDir) + "/" + key;
        if (MakePrivateFolder(dir))
            return dir;
    }
    if (!places.HomeDir.empty()) {
        // Nobody else can make names in the user's home, so this one cannot be taken first.
        const std::string cache = WithoutTrailingSlash(places.HomeDir) + "/.cache";
        if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
        const std::string dir = cache + "/" + key;
        if (MakePrivateFolder(dir))
            return dir;
    }
    return {};
}

std::string UserRuntimeDir() { return UserRuntimeDir(TRuntimeDirPlaces::FromEnvironment()); }

std::string UserInstanceKey() { return "odoline-" + std::to_string(geteuid()); }

std::string UserInstanceSocketPath(const std::string& runtimeDir)
{
    const std::string dir = runtimeDir.empty() ? UserRuntimeDir() : runtimeDir;
    return dir.empty() ? std::string() : dir + "/" + UserInstanceKey() + ".sock";
}

struct TSingleInstanceLock::Impl {
    int fd = -1;  // the open lock file, while the lock is held
};

TSingleInstanceLock::TSingleInstanceLock(std::string runtimeDir) : impl_(std::make_unique<Impl>())
{
    if (runtimeDir.empty())
        runtimeDir = UserRuntimeDir();
    if (!runtimeDir.empty())
        lockPath_ = runtimeDir + "/" + UserInstanceKey() + ".lock";
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    if (impl_->fd >= 0)
        close(impl_->fd);  // drops the lock; the file stays for the next start
}

TSingleInstanceLock::Result TSingleInstanceLock::Acquire()
{
    if (impl_->fd >= 0)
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
    impl_->fd = fd;
    return Result::Acquired;
}

}  // namespace odoline
