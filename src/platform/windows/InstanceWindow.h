// Windows: how a second copy reaches the running one. The running copy keeps a hidden
// top-level window titled "Odoline"; a second copy finds it by that title, brings it to the
// foreground and ends, and the running copy then shows its main window. (Elsewhere the
// program uses a local socket for the same; InstanceChannel.h in src/ui puts both behind one
// interface.)
#pragma once

#include <functional>
#include <memory>

namespace odoline {

// The title a second copy looks for.
inline constexpr const wchar_t* InstanceWindowTitle = L"Odoline";

class TInstanceWindow {
public:
    // onActivated runs on the creating thread, from its message loop, when a second copy
    // brings the window forward.
    explicit TInstanceWindow(std::function<void()> onActivated);
    ~TInstanceWindow();
    TInstanceWindow(const TInstanceWindow&) = delete;
    TInstanceWindow& operator=(const TInstanceWindow&) = delete;

    // False when the window could not be created (the copy then runs without it).
    bool Ok() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The second copy's side: finds the top-level window titled "Odoline" and brings it to the
// foreground. False when there is no such window.
bool BringRunningCopyToFront();

}  // namespace odoline
