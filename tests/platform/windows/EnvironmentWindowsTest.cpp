// Environment, executable and files through the wide-character API: umlauts survive.
#include "Environment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <windows.h>

using namespace odoline;
namespace fs = std::filesystem;

TEST(EnvironmentWindows, VariablesAsTheSystemHasThem)
{
    struct Case {
        const char* name;
        const wchar_t* value;  // null: not set
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"umlauts", L"C:\\Users\\Jürgen Größ", "C:\\Users\\Jürgen Größ"},
        {"empty", L"", ""},
        {"missing", nullptr, std::nullopt},
        {"long", nullptr, std::nullopt},  // filled below
    };
    for (const Case& c : cases) {
        std::wstring value = c.value ? c.value : L"";
        std::optional<std::string> expected = c.expected;
        if (std::string(c.name) == "long") {
            value.assign(5000, L'ä');
            std::string utf8;
            for (int i = 0; i < 5000; ++i)
                utf8 += "ä";
            expected = utf8;
        }
        const bool set = c.value || std::string(c.name) == "long";
        ASSERT_TRUE(SetEnvironmentVariableW(L"ODOLINE_TEST_VARIABLE", set ? value.c_str() : nullptr) || !set);
        EXPECT_EQ(ReadEnvironmentVariable("ODOLINE_TEST_VARIABLE"), expected) << c.name;
    }
    SetEnvironmentVariableW(L"ODOLINE_TEST_VARIABLE", nullptr);
}

TEST(EnvironmentWindows, ExecutableAndItsVersion)
{
    const std::string exe = ExecutablePath();
    ASSERT_GE(exe.size(), 4U);
    EXPECT_EQ(exe.substr(exe.size() - 4), ".exe");
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExecutableFileVersion(), std::optional<std::string>(""))
        << "the test program has no version resource";
}

TEST(EnvironmentWindows, FilesAndFoldersWithUmlauts)
{
    odoline::test::TTempDir dir("odoline-env");
    const std::string base = dir.Folder() + "Prüfstand Süd\\Ärger\\";
    ASSERT_TRUE(ForceDirectories(base).ok);
    EXPECT_TRUE(DirectoryExists(base));
    EXPECT_FALSE(FileExists(base));
    EXPECT_TRUE(fs::is_directory(fs::u8path(base)));

    const std::string file = base + "Zähler.txt";
    ASSERT_TRUE(WriteWholeFile(file, std::string("ä\0\r\n", 5)).ok);
    EXPECT_TRUE(FileExists(file));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes).ok);
    EXPECT_EQ(bytes, std::string("ä\0\r\n", 5));
    ASSERT_TRUE(WriteWholeFile(file, "neu").ok) << "replaces the file";
    ASSERT_TRUE(ReadWholeFile(file, bytes).ok);
    EXPECT_EQ(bytes, "neu");
    EXPECT_FALSE(FileExists(file + ".tmp")) << "no temporary file left";

    const TResult r = WriteWholeFile(base + "fehlt\\x.txt", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.osError, ENOENT);
    EXPECT_EQ(r.message, OsErrorText(ENOENT));
}
