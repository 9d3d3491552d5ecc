// Windows backend of the single-instance lock: the named mutex "Odoline" in the logged-on
// user's namespace. How a second copy raises the first is in InstanceWindow.h.
#include "SingleInstance.h"

#include <windows.h>

namespace odoline {

namespace {

constexpr const wchar_t* MutexName = L"Odoline";  // unprefixed: the session's own namespace

}  // namespace

// No runtime folder and no socket: the mutex and the window stand in for them.
// Windows needs no folder: the named mutex and the window title are per session.
std::string UserRuntimeDir(const TRuntimeDirPlaces&) { return {}; }
std::string UserRuntimeDir() { return {}; }
std::string UserInstanceKey() { return "Odoline"; }
std::string UserInstanceSocketPath(const std::string&) { return {}; }

struct TSingleInstanceLock::Impl {
    HANDLE mutex = nullptr;  // owned from Acquire on
};

TSingleInstanceLock::TSingleInstanceLock(std::string /*runtimeDir*/)
    : impl_(std::make_unique<Impl>()), lockPath_("Odoline")
{
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    // Kept until the end of the program; the system would drop it then anyway.
    if (impl_->mutex)
        CloseHandle(impl_->mutex);
}

TSingleInstanceLock::Result TSingleInstanceLock::Acquire()
{
    if (impl_->mutex)
        return Result::Acquired;
    HANDLE h = CreateMutexW(nullptr, TRUE, MutexName);
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED ? Result::HeldByAnother : Result::Unavailable;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return Result::HeldByAnother;
    }
    impl_->mutex = h;
    return Result::Acquired;
}

}  // namespace odoline
