#include "SingleInstance.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace odoline;
using odoline::test::TTempDir;

TEST(SingleInstanceLock, SecondCopyOfSameUserIsRefusedUntilFirstEnds)
{
    const TTempDir tmp("odoline-lock");
    const std::string dir = tmp.Path().string();
    {
        TSingleInstanceLock first(dir);
        ASSERT_EQ(first.Acquire(), TSingleInstanceLock::Result::Acquired);
        EXPECT_EQ(first.LockPath(), dir + "/" + UserInstanceKey() + ".lock");
        TSingleInstanceLock second(dir);
        EXPECT_EQ(second.Acquire(), TSingleInstanceLock::Result::HeldByAnother);
    }
    TSingleInstanceLock again(dir);
    EXPECT_EQ(again.Acquire(), TSingleInstanceLock::Result::Acquired);
}

TEST(SingleInstanceLock, OtherRuntimeFolderIsNotBlocked)
{
    // Another user has another runtime folder (and another uid in the name).
    const TTempDir mine("odoline-lock");
    const TTempDir theirs("odoline-lock");
    TSingleInstanceLock a(mine.Path().string());
    TSingleInstanceLock b(theirs.Path().string());
    EXPECT_EQ(a.Acquire(), TSingleInstanceLock::Result::Acquired);
    EXPECT_EQ(b.Acquire(), TSingleInstanceLock::Result::Acquired);
}

TEST(SingleInstanceLock, NamesCarryTheUserId)
{
    EXPECT_EQ(UserInstanceKey(), "odoline-" + std::to_string(geteuid()));
}

TEST(SingleInstanceLock, RuntimeFolderMustBePrivate)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    const TTempDir tmp("odoline-lock");
    const std::string dir = tmp.Path().string();

    chmod(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    EXPECT_EQ(UserRuntimeDir(), dir);
    EXPECT_EQ(UserInstanceSocketPath(), dir + "/" + UserInstanceKey() + ".sock");

    // A folder that others may write into is not used; the private fallback is.
    chmod(dir.c_str(), 0777);
    const std::string fallback = "/tmp/odoline-" + std::to_string(geteuid());
    EXPECT_EQ(UserRuntimeDir(), fallback);
    struct stat st {};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
