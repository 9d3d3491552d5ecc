/*
 * Tests the preset settings: ScrambleText's XOR of each 16-bit code, TPresetText's key lookup and
 * the rules for COMPORT, MASTER and BILDTASTEN, and TPresetStore reading and saving the file. The
 * PresetFile fixture writes files with test::WritePreset in the program's format and reads them
 * back with Reload, in a new temporary folder for each test. Further cases pin how a byte-order
 * mark selects the encoding, how unreadable files are reported while the loaded text is kept, the
 * permissions of saved files and the demo's settings files.
 */
#include "settings/Preset.h"
#include "Environment.h"
#include "support/BoundedCall.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"
#include "text/Codepage1252.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace odoline;
namespace fs = std::filesystem;

namespace {

class PresetFile : public ::testing::Test {
protected:
    // Writes plain UTF-8 lines as the program does: scrambled, code page 1252.
    void WritePreset(const std::vector<std::string>& lines) { test::WritePreset(dir + "/", lines); }
    // Passing true to Reload leaves Scrambling set, as ReloadOfMissingFileKeepsText shows; a
    // failed load is flagged, and the text is still returned.
    TPresetText Load()
    {
        TPresetStore s;
        EXPECT_TRUE(s.Reload(file, true));
        return s.PresetText;
    }
    std::string RawBytes()
    {
        std::string b;
        EXPECT_TRUE(ReadWholeFile(file, b));
        return b;
    }

    // tmp must be declared first: members are initialized in declaration order, and dir reads
    // tmp's path.
    const test::TTempDir tmp{"odoline-preset"};
    const std::string dir = tmp.Path().string();
    const std::string file = dir + "/OdolinePreset.prs";
};

}  // namespace

TEST(Scramble, XorsEverySixteenBitCodeAndIsItsOwnInverse)
{
    // 'A' (0x41) becomes 'Q' (0x51), CR (0x0D) becomes 0x1D, LF (0x0A) becomes 0x1A, and 0x20AC
    // becomes 0x20BC: bit 0x10 of each code is flipped.
    EXPECT_EQ(ScrambleText(u"A=1\r\n"), std::u16string(u"Q-!\x1D\x1A"));
    EXPECT_EQ(ScrambleText(u"\u20AC"), std::u16string(u"\u20BC"));
    const std::string text = "MASTER=1\r\n;;für €\r\n";
    EXPECT_EQ(ScrambleText(ScrambleText(text)), text);
    // Flipping bit 0x10 never moves a code across the 0x80 or 0x800 limits, so every character
    // keeps its UTF-8 byte count.
    EXPECT_EQ(Utf8Length(ScrambleText(text)), Utf8Length(text));
}

TEST(PresetText, KeyLookup)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* key;
        const char* value;
    };
    // The same lookup rules as for Installation.ini apply: any letter case, '=' directly after the
    // key, first line only, value untrimmed and including later '=' signs. ";;Master=1" is no
    // match because the key must begin the line.
    const Case cases[] = {
        {"plain", {"COMPORT=5"}, "COMPORT", "5"},
        {"lower-case key", {"comport=5"}, "COMPORT", "5"},
        {"blank before =", {"COMPORT =5"}, "COMPORT", ""},
        {"first line counts", {"COMPORT=4", "COMPORT=9"}, "COMPORT", "4"},
        {"value untrimmed", {"MASTER=1 "}, "MASTER", "1 "},
        {"rest after first =", {"ZUGANGSCODE=a=b"}, "ZUGANGSCODE", "a=b"},
        {"comment is no key", {";;Master=1 ermöglicht"}, "MASTER", ""},
        {"section header", {"[Setup]"}, "[Setup]", ""},
        {"missing", {}, "BILDTASTEN", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPresetText{c.lines}.Value(c.key), c.value) << c.name;
}

TEST(PresetText, ModeFlagsAreExactMatches)
{
    struct Case {
        const char* line;
        bool master;
        bool keyboard;
    };
    // MASTER is on only for exactly "1" and BILDTASTEN only for exactly "JA"; only the key ignores
    // letter case.
    const Case cases[] = {
        {"MASTER=1", true, false},       {"MASTER=1 ", false, false},     {"MASTER= 1", false, false},
        {"MASTER=0", false, false},      {"MASTER=", false, false},       {"BILDTASTEN=JA", false, true},
        {"BILDTASTEN=ja", false, false}, {"BILDTASTEN=Ja", false, false}, {"BILDTASTEN=JA ", false, false},
        {"bildtasten=JA", false, true},
    };
    for (const auto& c : cases) {
        const TPresetText p{{c.line}};
        EXPECT_EQ(p.MasterMode(), c.master) << c.line;
        EXPECT_EQ(p.ShowBildTasten(), c.keyboard) << c.line;
    }
}

TEST(PresetText, ComPortNumberRule)
{
    struct Case {
        std::vector<std::string> lines;
        int port;
    };
    // The value is read as a whole integer: "$A" gives 10, "0x1F" gives 31, negatives and a
    // leading blank are accepted. A trailing blank, a word, an empty value or a missing key gives
    // 1.
    const Case cases[] = {
        {{"COMPORT=3"}, 3},
        {{"COMPORT=12"}, 12},
        {{"COMPORT=0"}, 0},
        {{"COMPORT=$A"}, 10},
        {{"COMPORT=0x1F"}, 31},
        {{"COMPORT=-2"}, -2},
        {{"COMPORT="}, 1},
        {{"COMPORT= 5"}, 5},
        {{"COMPORT=5 "}, 1},
        {{"COMPORT=drei"}, 1},
        {{"comport=5"}, 5},
        {{"COMPORT =5"}, 1},
        {{"COMPORT=7", "COMPORT=8"}, 7},
        {{}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPresetText{c.lines}.ComPort(), c.port) << (c.lines.empty() ? "<empty>" : c.lines[0]);

    // The port in use: without any text (no preset file yet) the one the default text offers.
    EXPECT_EQ(TPresetText{}.PortInUse(), 3);
    EXPECT_EQ(TPresetText{DefaultPresetLines()}.PortInUse(), 3);
    EXPECT_EQ(TPresetText{{"COMPORT =5"}}.PortInUse(), 1) << "a text without the key keeps the rule";
    EXPECT_EQ(TPresetText{{"COMPORT=7"}}.PortInUse(), 7);
}

TEST(PresetText, SetValueReplacesFirstOrAppends)
{
    // The first match, here the lower-case one, is replaced by a line with the upper-case key;
    // when no line matches, one is appended at the end.
    TPresetText p{{"[Setup]", "comport=3", "COMPORT=4"}};
    p.SetValue("COMPORT", "7");
    EXPECT_EQ(p.Lines, (std::vector<std::string>{"[Setup]", "COMPORT=7", "COMPORT=4"}));
    p.Lines = {"[Setup]"};
    p.SetValue("COMPORT", "7");
    EXPECT_EQ(p.Lines, (std::vector<std::string>{"[Setup]", "COMPORT=7"}));
}

TEST(PresetText, DefaultLines)
{
    const auto& d = DefaultPresetLines();
    // The default text has 12 lines: a notice, a blank line, then the [Setup] section whose keys
    // the checks below read.
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(d[0], "!! Bitte das Infrarot-USB-Gerät am PC installieren, bevor Sie das Programm benutzen !!");
    EXPECT_EQ(d[1], " ");
    EXPECT_EQ(d[2], "[Setup]");
    TPresetText p;
    p.LoadDefaults();
    EXPECT_EQ(p.ComPort(), 3);
    EXPECT_FALSE(p.MasterMode());
    EXPECT_TRUE(p.ShowBildTasten());
    EXPECT_EQ(p.MasterKennwort(), "QTMR7");
    EXPECT_EQ(p.Zugangscode(), "1436");
}

TEST_F(PresetFile, DefaultTextRoundTrip)
{
    WritePreset(DefaultPresetLines());
    const std::string raw = RawBytes();
    // One run of scrambled characters: no line break, no byte-order mark, CR LF as 1D 1A.
    EXPECT_EQ(raw.find('\r'), std::string::npos);
    EXPECT_EQ(raw.find('\n'), std::string::npos);
    EXPECT_EQ(raw.substr(raw.size() - 2), "\x1D\x1A");
    // '!' (0x21) scrambles to '1' (0x31), and the blank (0x20) to 0x30.
    EXPECT_EQ(raw.substr(0, 3), "11\x30");  // "!! " scrambled
    // Read as code page 1252, the raw bytes equal the scrambled Text(), which ends with CR LF,
    // matching the 1D 1A checked above.
    EXPECT_EQ(Cp1252ToUtf8(std::string_view(raw)), ScrambleText(TPresetText{DefaultPresetLines()}.Text()));
    EXPECT_EQ(Load().Lines, DefaultPresetLines());
}

TEST_F(PresetFile, ReloadOfMissingFileKeepsText)
{
    TPresetStore s;
    s.PresetText.Lines = {"MASTER=1"};
    // A missing file makes Reload return false and keeps the old lines, but the file name and the
    // scrambling flag are still recorded.
    EXPECT_FALSE(s.Reload(dir + "/fehlt.prs", true));
    EXPECT_EQ(s.PresetText.Lines, (std::vector<std::string>{"MASTER=1"}));
    EXPECT_EQ(s.FileName, dir + "/fehlt.prs");
    EXPECT_TRUE(s.Scrambling);
}

TEST_F(PresetFile, EuroSignIsLostOnSaveKeysStay)
{
    // Scrambled, € becomes U+20BC, which code page 1252 cannot hold, so that character is lost;
    // the first 11 bytes and the keys on other lines survive.
    WritePreset({";;Kosten 5 €", "COMPORT=5", "MASTER=1"});
    const auto p = Load();
    ASSERT_EQ(p.Lines.size(), 3u);
    EXPECT_EQ(p.Lines[0].find("€"), std::string::npos);
    EXPECT_EQ(p.Lines[0].substr(0, 11), ";;Kosten 5 ");
    EXPECT_EQ(p.ComPort(), 5);
    EXPECT_TRUE(p.MasterMode());
}

TEST_F(PresetFile, LatinCharactersSurvive)
{
    // Characters from U+00A0 to U+00FF scramble to codes in that same range, which code page 1252
    // maps one to one, so they come back unchanged.
    const std::vector<std::string> lines = {";;äöüß \xC2\xA0\xC3\xBF ~", "ZUGANGSCODE=Ä1"};
    WritePreset(lines);
    EXPECT_EQ(Load().Lines, lines);
}

TEST_F(PresetFile, UnscrambledFileGivesNoKeys)
{
    // A plain file is unscrambled on reading into different characters, so no key is found and the
    // defaults of the rules apply.
    ASSERT_TRUE(WriteWholeFile(file, "[Setup]\r\nCOMPORT=5\r\nMASTER=1\r\nBILDTASTEN=JA\r\n").ok);
    const auto p = Load();
    EXPECT_EQ(p.ComPort(), 1);
    EXPECT_FALSE(p.MasterMode());
    EXPECT_FALSE(p.ShowBildTasten());
}

TEST_F(PresetFile, ByteOrderMarkSelectsEncoding)
{
    // A scrambled text saved as UTF-8 with a mark by some editor.
    const std::string scrambled = ScrambleText(std::string("COMPORT=5\r\nZUGANGSCODE=€\r\n"));
    // Behind a UTF-8 mark the bytes are read as UTF-8, so the scrambled € (U+20BC) survives and
    // unscrambles back to €.
    ASSERT_TRUE(WriteWholeFile(file, "\xEF\xBB\xBF" + scrambled).ok);
    const auto p = Load();
    EXPECT_EQ(p.ComPort(), 5);
    EXPECT_EQ(p.Zugangscode(), "€");
}

TEST_F(PresetFile, SaveIntoMissingFolderFails)
{
    TPresetStore s;
    // Save does not create missing folders, so this fails, and the text in memory stays the plain
    // default text.
    s.FileName = dir + "/kein/Ordner/OdolinePreset.prs";
    s.Scrambling = true;
    s.PresetText.LoadDefaults();
    const auto r = s.Save();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("kann nicht erstellt werden"), std::string::npos) << r.message;
    EXPECT_EQ(s.PresetText.Lines, DefaultPresetLines());
    // A second attempt into a writable place scrambles the plain text once.
    s.FileName = file;
    ASSERT_TRUE(s.Save().ok);
    EXPECT_EQ(Load().Lines, DefaultPresetLines());
}

#ifndef _WIN32  // pipes, links and permission bits
// A preset that is there but cannot be read is reported with its name and the reason, and
// left as it is; nothing waits for a pipe or reads 100 MB.
TEST_F(PresetFile, RefusedFileIsReportedAndKept)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Each case makes a path that exists but is no regular file, or is too large;
    // ReturnsWithoutWaitingOnPipe fails the test instead of hanging if Reload blocks.
    const Case cases[] = {
        {"pipe", [&] { ASSERT_TRUE(test::MakePipe(file)); }, "keine gewöhnliche Datei"},
        {"100 MB",
         [&] {
             std::ofstream(file).put('x');
             // resize_file grows the file to 100 MiB without writing the data.
             fs::resize_file(file, 100u * 1024 * 1024);
         },
         "größer als 1 MiB"},
        {"link to a device", [&] { fs::create_symlink("/dev/zero", file); }, "keine gewöhnliche Datei"},
    };
    for (const Case& c : cases) {
        fs::remove(file);
        c.make();
        TPresetStore s;
        s.PresetText.Lines = {"COMPORT=7"};
        bool loaded = true;
        // The lambda writes loaded so the result can be checked after the guarded call.
        ASSERT_TRUE(test::ReturnsWithoutWaitingOnPipe([&] { loaded = s.Reload(file, true); }, file))
            << c.name;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_NE(s.LoadResult.message.find(file), std::string::npos)
            << c.name << ": " << s.LoadResult.message;
        EXPECT_NE(s.LoadResult.message.find(c.reason), std::string::npos)
            << c.name << ": " << s.LoadResult.message;
        EXPECT_EQ(s.PresetText.Lines, std::vector<std::string>{"COMPORT=7"}) << c.name;
    }
    // A missing file is no error.
    fs::remove(file);
    TPresetStore s;
    // Unlike the refused cases, a missing file leaves the message empty.
    EXPECT_FALSE(s.Reload(file, true));
    EXPECT_EQ(s.LoadResult.message, "");
}

TEST_F(PresetFile, NewFileIsTheUsersAloneAnExistingOneKeepsItsPermissions)
{
    struct stat st {};
    // A new file gets mode 0600.
    WritePreset({"MASTER=1"});
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds the passwords";

    // A settings folder shared by a group (Installation.ini, UserAppData) stays shared.
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    // Rewriting a file that already exists keeps its 0664 mode instead of resetting it to 0600.
    WritePreset({"MASTER=0"});
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_FALSE(Load().MasterMode());
}
#endif

// Lines whose first characters scramble to bytes that look like a byte-order mark: saved and
// loaded unchanged (the file is then UTF-8 behind a real mark); other files are as before.
TEST_F(PresetFile, TextThatBeginsLikeAByteOrderMarkSurvives)
{
    // Each first line starts with characters that scramble to the bytes of a UTF-8, UTF-16 LE or
    // UTF-16 BE mark. The store then writes the file as UTF-8 behind a real mark, so reading it
    // back cannot mistake those bytes for a mark.
    for (const std::string first :
         {"\xC3\xBF\xC2\xAB\xC2\xAF;; UTF-8", "\xC3\xAF\xC3\xAE;; LE", "\xC3\xAE\xC3\xAF;; BE"}) {
        const std::vector<std::string> lines = {first, "COMPORT=4", "MASTER=1"};
        WritePreset(lines);
        EXPECT_EQ(Load().Lines, lines) << first;
        EXPECT_EQ(RawBytes().substr(0, 3), "\xEF\xBB\xBF") << first;
    }
    WritePreset({"COMPORT=4"});
    // These are the bytes of "COMPORT=4\r\n" scrambled, for example 'C' (0x43) to 'S' (0x53),
    // stored as code page 1252 with no mark.
    EXPECT_EQ(RawBytes(), "S_]@_BD-$\x1D\x1A") << "code page 1252 without a mark, as always";
}

#ifndef _WIN32  // the demo is a script of this machine
// The demo brings its own settings, one file for each mode: the simulator's port, and the
// keys of the program's default text.
TEST(PresetText, DemoSettingsAreScrambledPresetsOnPortOne)
{
    // ODOLINE_DEMO_SETTINGS_DIR comes from the build. Each mode's folder holds one preset file:
    // port 1, master off for "lesen" and on for "master", the default access code, and a first
    // line that starts like the default text's notice.
    for (const auto& [mode, master] : {std::pair{"lesen", false}, std::pair{"master", true}}) {
        TPresetStore store;
        ASSERT_TRUE(
            store.Reload(std::string(ODOLINE_DEMO_SETTINGS_DIR) + "/" + mode + "/" + PresetFileName, true))
            << mode;
        EXPECT_EQ(store.LoadResult.message, "") << mode;
        EXPECT_EQ(store.PresetText.ComPort(), 1) << mode;
        EXPECT_EQ(store.PresetText.MasterMode(), master) << mode;
        EXPECT_EQ(store.PresetText.Zugangscode(), "1436") << mode;
        // rfind with position 0 can only match at the start, so a result of 0 means the line
        // begins with the text.
        EXPECT_EQ(store.PresetText.Lines.front().rfind("!! Bitte das Infrarot-USB-Gerät", 0), 0U) << mode;
    }
}
#endif
