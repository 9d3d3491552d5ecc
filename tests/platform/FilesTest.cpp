// The platform's file calls answer with the one result type: the system's error number and
// a German message, never a bare false.
#include "Environment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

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
