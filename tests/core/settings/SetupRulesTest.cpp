// The setup command's decision, the service word setting and the key=value line rules.
#include "settings/SetupRules.h"
#include "support/TempDir.h"
#include "text/TextLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace odoline;
namespace fs = std::filesystem;

// Each row gives master mode, the typed entry, the confirmed text, the stored MASTERKENNWORT and
// the active service word. The confirmed text is empty when the dialog was cancelled. The rows
// show that a matching MASTERKENNWORT opens the editor even if then cancelled, while the service
// word must be confirmed. An empty service word never turns empty input into a key.
TEST(SetupRules, Decision)
{
    using enum TSetupAction;
    // The built-in word is copied into a std::string to fill the std::string fields of the rows.
    const std::string service(DefaultServiceWord);
    const struct {
        const char* name;
        bool master;
        std::string entry, confirmed, masterKennwort, serviceWord;
        TSetupAction action;
    } cases[] = {
        {"master mode opens at once", true, "", "", "geheim", service, ShowEditor},
        {"MASTERKENNWORT confirmed", false, "geheim", "geheim", "geheim", service, ShowEditor},
        {"MASTERKENNWORT typed, then cancelled", false, "geheim", "", "geheim", service, ShowEditor},
        {"MASTERKENNWORT letter case counts", false, "GEHEIM", "GEHEIM", "geheim", service, DiscoverAndSave},
        {"service word confirmed", false, service, service, "geheim", service, ShowEditor},
        {"service word typed, then cancelled", false, service, "", "geheim", service, DiscoverAndSave},
        {"empty MASTERKENNWORT, empty input confirmed", false, "", "", "", service, ShowEditor},
        {"empty MASTERKENNWORT, cancelled", false, "", "", "", service, ShowEditor},
        {"wrong password", false, "falsch", "falsch", "geheim", service, DiscoverAndSave},
        {"cancelled, nothing typed", false, "", "", "geheim", service, DiscoverAndSave},
        {"own service word", false, "Werkstatt7", "Werkstatt7", "geheim", "Werkstatt7", ShowEditor},
        {"built-in word no longer valid", false, service, service, "geheim", "Werkstatt7", DiscoverAndSave},
        {"service word switched off: empty input is no key", false, "", "", "geheim", "", DiscoverAndSave},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideSetup(c.master, c.entry, c.confirmed, c.masterKennwort, c.serviceWord), c.action)
            << c.name;
}

// Rows show the key is matched without regard to letter case and must be followed directly by '='.
// The value is kept verbatim, spaces and further '=' included. The first matching line wins. An
// empty value switches the word off, while a missing or malformed key gives the default.
TEST(SetupRules, ServiceWordFromIniLines)
{
    const std::string def(DefaultServiceWord);
    const struct {
        std::vector<std::string> lines;
        std::string word;
    } cases[] = {
        {{}, def},
        {{"[Odoline]", "UserAppData=D:\\Daten"}, def},
        {{"ServiceKennwort="}, ""},
        {{"servicekennwort=Abc"}, "Abc"},
        {{"ServiceKennwort= a=b "}, " a=b "},
        {{"ServiceKennwort =x"}, def},
        {{"ServiceKennwort"}, def},
        {{"SERVICEKENNWORT=erst", "ServiceKennwort=dann"}, "erst"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceWordFromIni(c.lines), c.word) << ::testing::PrintToString(c.lines);
}

// LoadServiceWord reads the file itself. The rows cover code page 1252, UTF-8 with a mark and
// UTF-16 in both byte orders with a mark, and the word is expected back as UTF-8.
TEST(SetupRules, ServiceWordFromTheFile)
{
    const test::TTempDir dir("odoline-ini");
    const fs::path ini = dir / "Installation.ini";
    // Binary mode writes CR LF pairs and zero bytes unchanged. The temporary stream is closed at
    // the end of the statement, before LoadServiceWord opens the file.
    auto write = [&](const std::string& bytes) { std::ofstream(ini, std::ios::binary) << bytes; };

    // This runs before any write, so the path does not exist yet.
    EXPECT_EQ(LoadServiceWord(ini.string()), DefaultServiceWord);  // no file
    const struct {
        const char* name;
        std::string bytes;
        std::string word;
    } cases[] = {
        {"code page 1252, CR LF", "[Odoline]\r\nServiceKennwort=Gr\xFCn\r\nUserAppData=D:\\x\r\n", "Grün"},
        {"UTF-8 with mark", "\xEF\xBB\xBFServiceKennwort=Grün\n", "Grün"},
        {"UTF-16 LE with mark",
         std::string("\xFF\xFES\0=\0x\0\r\0\n\0", 12) +
             std::string("S\0e\0r\0v\0i\0c\0e\0K\0e\0n\0n\0w\0o\0r\0t\0=\0\xFC\0", 34),
         "ü"},
        {"UTF-16 BE with mark",
         std::string("\xFE\xFF\0S\0e\0r\0v\0i\0c\0e\0K\0e\0n\0n\0w\0o\0r\0t\0=\0a", 36), "a"},
        {"empty value switches it off", "ServiceKennwort=\r\n", ""},
        {"no key", "UserAppData=C:\\Daten\r\n", std::string(DefaultServiceWord)},
    };
    for (const auto& c : cases) {
        write(c.bytes);
        EXPECT_EQ(LoadServiceWord(ini.string()), c.word) << c.name;
    }
    // A directory under the file's name makes reading it as a file fail, and the default word must
    // come back then too.
    fs::remove(ini);
    fs::create_directory(ini);  // unreadable as a file
    EXPECT_EQ(LoadServiceWord(ini.string()), DefaultServiceWord);
}

// CR LF, LF and a lone CR each count as one line end. A final line end adds no empty line, but an
// empty line before it is kept, and empty text gives no lines at all.
TEST(TextLines, SplitAtAnyLineEnd)
{
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
}
