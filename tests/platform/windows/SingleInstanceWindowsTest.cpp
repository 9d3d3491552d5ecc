// One copy per logged-on user: the named mutex "Odoline", and the window titled "Odoline"
// through which a second copy brings the first forward.
#include "SingleInstance.h"
#include "windows/InstanceWindow.h"

#include <gtest/gtest.h>

#include <chrono>

#include <windows.h>

using namespace odoline;

namespace {

// Dispatches this thread's messages for up to ms or until done() holds.
template <class Done>
void PumpMessages(int ms, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

}  // namespace

TEST(SingleInstanceWindows, TheMutexAdmitsOneHolder)
{
    {
        TSingleInstanceLock first;
        EXPECT_EQ(first.Acquire(), TSingleInstanceLock::Result::Acquired);
        EXPECT_EQ(first.Acquire(), TSingleInstanceLock::Result::Acquired) << "asking again changes nothing";
        TSingleInstanceLock second;
        EXPECT_EQ(second.Acquire(), TSingleInstanceLock::Result::HeldByAnother);
        HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, L"Odoline");
        EXPECT_NE(seen, nullptr) << "the mutex carries the program's name";
        if (seen)
            CloseHandle(seen);
    }
    TSingleInstanceLock later;
    EXPECT_EQ(later.Acquire(), TSingleInstanceLock::Result::Acquired) << "free again after the holder ended";
    EXPECT_EQ(UserInstanceSocketPath(), "") << "no socket on Windows";
}

TEST(SingleInstanceWindows, SecondCopyBringsTheFirstForward)
{
    EXPECT_FALSE(BringRunningCopyToFront()) << "no running copy: nothing to find";
    int raised = 0;
    TInstanceWindow window([&] { ++raised; });
    ASSERT_TRUE(window.Ok());
    HWND found = FindWindowW(nullptr, L"Odoline");
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(IsWindowVisible(found)) << "the window is never shown";
    EXPECT_TRUE(BringRunningCopyToFront());
    PumpMessages(3000, [&] { return raised > 0; });
    EXPECT_GE(raised, 1);
}
