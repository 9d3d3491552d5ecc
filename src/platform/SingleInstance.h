// One running copy per logged-on user: a lock file in the user's own runtime folder.
//
// The lock is held from Acquire until the object is destroyed (or the process ends, when
// the system drops it by itself, also after a crash). Other users have other folders and
// other names, so their copies neither block nor see ours.
#pragma once

#include <string>

namespace odoline {

// The user's private runtime folder, ending without separator: $XDG_RUNTIME_DIR when it is
// a folder owned by this user, else /tmp/odoline-<uid> (created with access for the user
// only; refused when it is a link or owned by someone else). Empty when neither is usable.
std::string UserRuntimeDir();

// "odoline-<uid>": the per-user part of the lock file and local socket names.
std::string UserInstanceKey();

// Full path of the local socket through which a second copy reaches the first; empty when
// there is no usable runtime folder.
std::string UserInstanceSocketPath();

class TSingleInstanceLock {
public:
    enum class Result {
        Acquired,       // this is the first copy
        HeldByAnother,  // another copy of this user runs
        Unavailable     // no lock possible (no runtime folder, file error): run anyway
    };

    // runtimeDir empty: UserRuntimeDir().
    explicit TSingleInstanceLock(std::string runtimeDir = {});
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    Result Acquire();
    const std::string& LockPath() const noexcept { return lockPath_; }

private:
    std::string lockPath_;
    int fd_ = -1;
};

}  // namespace odoline
