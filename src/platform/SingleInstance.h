// One running copy per logged-on user: a lock file in a folder that only this user controls.
//
// The lock is held from Acquire until the object is destroyed (or the process ends, when
// the system drops it by itself, also after a crash). Other users have other folders and
// other names, so their copies neither block nor see ours, and nothing they can create
// switches the rule off. The system's part lives in one backend file per OS: flock() on the
// file (linux/), the named mutex "Odoline" in the user's session (windows/).
#pragma once

#include <memory>
#include <string>

namespace odoline {

// Where the lock folder may be, in order of preference.
struct TRuntimeDirPlaces {
    std::string RuntimeDir;        // $XDG_RUNTIME_DIR; empty when unset
    std::string TempDir = "/tmp";  // shared folder of the fallback "odoline-<uid>"
    std::string HomeDir;           // $HOME; empty when unset

    // From the process environment.
    static TRuntimeDirPlaces FromEnvironment();
};

// The user's private runtime folder, ending without separator. The first that is a real
// folder (no link) owned by this user and closed to everybody else:
// - RuntimeDir, when no one else may write into it;
// - TempDir/odoline-<uid>, created when missing, used only with mode 0700 exactly (another
//   user may have made that name first: it is then left alone);
// - HomeDir/.cache/odoline-<uid>, created when missing, mode 0700.
// Empty when none is.
std::string UserRuntimeDir(const TRuntimeDirPlaces& places);
std::string UserRuntimeDir();  // the places of the process environment

// "odoline-<uid>": the per-user part of the lock file and local socket names.
std::string UserInstanceKey();

// Full path of the local socket through which a second copy reaches the first, inside
// runtimeDir (empty runtimeDir: UserRuntimeDir()); empty when there is no usable folder.
std::string UserInstanceSocketPath(const std::string& runtimeDir = {});

class TSingleInstanceLock {
public:
    enum class Result {
        Acquired,       // this is the first copy
        HeldByAnother,  // another copy of this user runs
        Unavailable     // no lock possible (no private folder, file error): run anyway
    };

    // runtimeDir empty: UserRuntimeDir().
    explicit TSingleInstanceLock(std::string runtimeDir = {});
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // Takes the lock when it is free. Asking again once it is held changes nothing.
    Result Acquire();
    // The lock file's path ("Odoline", the mutex's name, on Windows); empty when there is no
    // private folder.
    const std::string& LockPath() const noexcept { return lockPath_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;  // what the system holds while the lock is ours
    std::string lockPath_;
};

}  // namespace odoline
