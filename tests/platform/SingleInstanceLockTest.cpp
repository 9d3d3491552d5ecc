#include "SingleInstance.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace odoline;
using odoline::test::TTempDir;
namespace fs = std::filesystem;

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
    const TTempDir tmp("odoline-lock");
    const std::string dir = (tmp / "run").string();
    fs::create_directories(dir);
    TRuntimeDirPlaces places;
    places.RuntimeDir = dir + "/";
    places.TempDir = (tmp / "tmp").string();
    places.HomeDir = (tmp / "home").string();
    fs::create_directories(places.TempDir);

    chmod(dir.c_str(), 0700);
    EXPECT_EQ(UserRuntimeDir(places), dir);
    EXPECT_EQ(UserInstanceSocketPath(dir), dir + "/" + UserInstanceKey() + ".sock");

    // A folder that others may write into is not used; the private fallback is.
    chmod(dir.c_str(), 0777);
    const std::string fallback = places.TempDir + "/" + UserInstanceKey();
    EXPECT_EQ(UserRuntimeDir(places), fallback);
    struct stat st {};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

namespace {

constexpr uid_t OtherUser = 65534;  // the usual "nobody"

// A new folder with these permission bits, owned by owner (only root can give it away).
void MakeFolder(const fs::path& path, mode_t mode, std::optional<uid_t> owner = std::nullopt)
{
    fs::create_directory(path);
    if (owner) {
        ASSERT_EQ(chown(path.c_str(), *owner, *owner), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

}  // namespace

// Whatever stands at the shared fallback's name, the rule holds: a folder that is not the
// user's own, private and real is left alone and a folder in the user's home takes its place.
TEST(SingleInstanceLock, PlantedFallbackFolderDoesNotSwitchTheRuleOff)
{
    const bool canSwitchUsers = geteuid() == 0;
    struct Case {
        const char* name;
        bool needsOtherUser;
        std::function<void(const fs::path& name, const fs::path& elsewhere)> plant;
        bool used;  // the planted folder is the user's private one after all
    };
    const Case cases[] = {
        {"another user's folder, open to all", true,
         [](const fs::path& n, const fs::path&) { MakeFolder(n, 0777, OtherUser); }, false},
        {"another user's private folder", true,
         [](const fs::path& n, const fs::path&) { MakeFolder(n, 0700, OtherUser); }, false},
        {"own folder, open to all", false, [](const fs::path& n, const fs::path&) { MakeFolder(n, 0777); },
         false},
        {"link to an own private folder", false,
         [](const fs::path& n, const fs::path& elsewhere) {
             MakeFolder(elsewhere, 0700);
             fs::create_directory_symlink(elsewhere, n);
         },
         false},
        {"a file", false, [](const fs::path& n, const fs::path&) { std::ofstream(n) << "x"; }, false},
        {"own private folder", false, [](const fs::path& n, const fs::path&) { MakeFolder(n, 0700); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherUser && !canSwitchUsers) {
            std::printf("skipped \"%s\": only root can plant a folder of another user\n", c.name);
            continue;
        }
        const TTempDir tmp("odoline-lock");
        TRuntimeDirPlaces places;  // no runtime folder of the session
        places.TempDir = (tmp / "tmp").string();
        places.HomeDir = (tmp / "home").string();
        fs::create_directories(places.TempDir);
        fs::create_directories(places.HomeDir);
        const fs::path planted = fs::path(places.TempDir) / UserInstanceKey();
        c.plant(planted, tmp / "elsewhere");

        const std::string dir = UserRuntimeDir(places);
        const std::string home = places.HomeDir + "/.cache/" + UserInstanceKey();
        EXPECT_EQ(dir, c.used ? planted.string() : home);
        struct stat st {};
        ASSERT_EQ(lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());

        // The rule holds: the first copy gets the lock, the second is refused.
        TSingleInstanceLock first(dir), second(dir);
        EXPECT_EQ(first.Acquire(), TSingleInstanceLock::Result::Acquired);
        EXPECT_EQ(second.Acquire(), TSingleInstanceLock::Result::HeldByAnother);
        if (!c.used && fs::is_directory(fs::symlink_status(planted))) {
            EXPECT_TRUE(fs::is_empty(planted)) << "nothing of ours in a folder that others control";
        }
        if (fs::exists(tmp / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
        }
    }
}
