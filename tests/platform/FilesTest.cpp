// The platform's file calls answer with the one result type: the system's error number and
// a German message, never a bare false.
#include "Environment.h"
#include "support/BoundedCall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace odoline;
using odoline::test::TTempDir;
namespace fs = std::filesystem;

TEST(Files, ReadWholeFileTellsWhyItFailed)
{
    TTempDir dir("odoline-files");
    std::ofstream(dir.Path() / "a.txt", std::ios::binary) << "x\r\ny";
    fs::create_directories(dir.Path() / "folder");

    std::string bytes = "before";
    const TResult ok = ReadWholeFile((dir.Path() / "a.txt").string(), bytes);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(bytes, "x\r\ny");

    struct Case {
        const char* name;
        int osError;
    };
    for (const Case c : {Case{"missing.txt", ENOENT}, Case{"folder", EISDIR}}) {
        bytes = "kept";
        const TResult r = ReadWholeFile((dir.Path() / c.name).string(), bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.osError, c.osError) << c.name;
        EXPECT_EQ(r.message, OsErrorText(c.osError)) << c.name;
        EXPECT_EQ(bytes, "kept") << c.name;
    }
}

TEST(Files, ForceDirectoriesCreatesParentsOrSaysWhyNot)
{
    TTempDir dir("odoline-files");
    const fs::path deep = dir.Path() / "a" / "b" / "c";
    EXPECT_TRUE(ForceDirectories(deep.string()).ok);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(ForceDirectories(deep.string()).ok) << "an existing folder is fine";

    std::ofstream(dir.Path() / "file") << "x";
    const TResult r = ForceDirectories((dir.Path() / "file" / "sub").string());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.osError, 0);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(ForceDirectories("").ok);
}

#ifndef _WIN32
// FIFOs, links, permission bits and owners: the Linux backend's rules.

// The one reading routine takes regular files up to its limit and refuses everything else at
// once: nothing waits on a pipe, nothing fills the memory.
TEST(Files, ReadTakesOnlySmallRegularFiles)
{
    TTempDir dir("odoline-files");
    const fs::path regular = dir / "regular.txt";
    std::ofstream(regular, std::ios::binary) << "0123456789";
    ASSERT_TRUE(test::MakePipe(dir / "pipe"));
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(regular, dir / "link-to-regular");
    {
        std::ofstream(dir / "huge");
        fs::resize_file(dir / "huge", 100u * 1024 * 1024);  // sparse: nothing on the disk
    }
    struct Case {
        const char* name;
        std::size_t limit;
        bool ok;
        std::string message;  // a part of it
    };
    const Case cases[] = {
        {"regular.txt", 10, true, ""},
        {"link-to-regular", 10, true, ""},
        {"regular.txt", 9, false, "größer als 9 Bytes"},
        {"huge", ReadFileLimitBytes, false, "größer als 1 MiB"},
        {"zero", ReadFileLimitBytes, false, "keine gewöhnliche Datei"},
        {"pipe", ReadFileLimitBytes, false, "keine gewöhnliche Datei"},
    };
    for (const Case& c : cases) {
        std::string bytes = "kept";
        TResult r;
        ASSERT_TRUE(test::ReturnsWithoutWaitingOnPipe(
            [&] { r = ReadWholeFile((dir / c.name).string(), bytes, c.limit); }, dir / "pipe"))
            << c.name << " waited";
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.message;
        EXPECT_EQ(bytes, c.ok ? "0123456789" : "kept") << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
    }
}

// Another user who may write into the folder plants links where the program writes: at the
// target's name and at the name the temporary file used to have. Nothing is written through
// them.
TEST(Files, WriteNeverFollowsAPlantedLink)
{
    TTempDir dir("odoline-files");
    const fs::path victim = dir / "victim.txt";
    struct Case {
        const char* name;
        std::function<void(const fs::path& target)> plant;
    };
    const Case cases[] = {
        {"link at the target", [&](const fs::path& t) { fs::create_symlink(victim, t); }},
        {"link at the former temporary name",
         [&](const fs::path& t) { fs::create_symlink(victim, t.string() + ".tmp"); }},
        {"dangling link at the target",
         [&](const fs::path& t) { fs::create_symlink(dir / "nowhere" / "x", t); }},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "shared";
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << "victim";
        const fs::path target = folder / "OdolinePreset.prs";
        c.plant(target);
        const TResult r = WriteWholeFile(target.string(), "new");
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        std::ifstream v(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "victim") << c.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.name;
        std::ifstream t(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), "new") << c.name;
        EXPECT_FALSE(fs::exists(dir / "nowhere")) << c.name;
        // Nothing but the target and what was planted is left in the folder.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_TRUE(e.path() == target || fs::is_symlink(e.path())) << c.name << ": " << e.path();
    }
}

TEST(Files, WriteKeepsThePermissionsOfAnExistingFileAndMakesNewOnesAsAsked)
{
    TTempDir dir("odoline-files");
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};

    const fs::path secret = dir / "new-secret", plain = dir / "new-plain";
    ASSERT_TRUE(WriteWholeFile(secret.string(), "x", TNewFileAccess::UserOnly).ok);
    ASSERT_TRUE(WriteWholeFile(plain.string(), "x", TNewFileAccess::Default).ok);
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    // A file shared through a group: 0664 and its group stay, whoever saves it.
    const fs::path shared = dir / "shared";
    std::ofstream(shared) << "old";
    ASSERT_EQ(chmod(shared.c_str(), 0664), 0);
    const bool root = geteuid() == 0;
    const gid_t group = root ? 4242 : getegid();  // root may hand any group; others their own
    const uid_t owner = root ? 4343 : geteuid();
    if (root) {
        ASSERT_EQ(chown(shared.c_str(), owner, group), 0);
    }
    for (TNewFileAccess access : {TNewFileAccess::UserOnly, TNewFileAccess::Default}) {
        ASSERT_TRUE(WriteWholeFile(shared.string(), "new", access).ok);
        ASSERT_EQ(stat(shared.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_uid, owner) << "root keeps the owner too";
    }
    if (!root) {
        // A file the user may not write is not replaced, although the folder would let him.
        ASSERT_EQ(chmod(shared.c_str(), 0444), 0);
        const TResult r = WriteWholeFile(shared.string(), "other");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.osError, EACCES);
    }
}
#endif

TEST(Files, FailedWriteLeavesNothingBehind)
{
    TTempDir dir("odoline-files");
    fs::create_directories(dir / "folder");
    for (const fs::path& target : {dir / "folder", dir / "missing" / "file"}) {
        const TResult r = WriteWholeFile(target.string(), "x");
        EXPECT_FALSE(r.ok) << target;
        EXPECT_FALSE(r.message.empty());
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}
