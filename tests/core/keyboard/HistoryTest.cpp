// The keyboard's input history: file name rule, loading, saving and the session behaviour of
// the window (starting text, confirmation, secrets, unreadable and unwritable files).
#include "keyboard/History.h"
#include "support/BoundedCall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace odoline;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary root. The history folder is `root_/data/`, which does not exist
// until a `Put` or an `Open` creates it. One `TKeyboardHistory` lives for the whole test, so what
// it remembers between `Open` calls (such as which failures were already reported) carries over.
class HistoryFiles : public ::testing::Test {
protected:
    void Put(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(dir_);
        // Binary mode writes CR LF and other bytes exactly as given, so the parser sees the raw
        // file on every platform.
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name)
    {
        std::ifstream in(dir_ + name, std::ios::binary);
        // Reads the whole file as raw bytes, with no line-end translation. A missing file gives an
        // empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const test::TTempDir root_{"odoline-hist"};
    const std::string dir_ = (root_ / "data").string() + "/";  // created by the first Put
    TKeyboardHistory history_;
};

}  // namespace

// The file name is the folder as given, the maximum field length in decimal, and ".txt". Length 0
// gives an empty name, which the session tests below treat as "keep no history".
TEST(History, FileNamePerMaximumLength)
{
    EXPECT_EQ(HistoryFileName("/home/u/.config/Odoline/", 15), "/home/u/.config/Odoline/15.txt");
    EXPECT_EQ(HistoryFileName("/d/", 4), "/d/4.txt");
    EXPECT_EQ(HistoryFileName("/d/", 0), "");
}

// `ParseHistory` splits on CR LF, LF or a lone CR. A final line end adds no empty entry, but empty
// lines between entries stay. Each byte is read as code page 1252 and comes out as UTF-8.
TEST(History, ParseAndSerialize)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"CR LF", "ABC\r\nXYZ\r\n", {"ABC", "XYZ"}},
        {"LF", "ABC\nXYZ\n", {"ABC", "XYZ"}},
        {"lone CR", "ABC\rXYZ", {"ABC", "XYZ"}},
        {"no line end", "ABC", {"ABC"}},
        {"empty lines stay", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        {"empty file", "", {}},
        {"code page 1252",
         "Gr\xFC\xDF"
         "e \x80\r\n",
         {"Grüße €"}},
        {"any byte", std::string("\x00\x81\xFF", 3), {std::string("\0\xC2\x81\xC3\xBF", 5)}},
    };
    // The case name is streamed into the failure message so that a broken case can be found.
    for (const auto& c : cases)
        EXPECT_EQ(ParseHistory(c.bytes), c.entries) << c.name;

    // `SerializeHistory` ends every entry with CR LF, the last and empty ones included. Here ""
    // becomes a lone "\r\n" after "Grüße €".
    EXPECT_EQ(SerializeHistory({"abc", "Grüße €", ""}), "abc\r\nGr\xFC\xDF"
                                                        "e \x80\r\n\r\n");
    // The first character has no code page byte and becomes "?", while the rest of the entry is
    // kept.
    EXPECT_EQ(SerializeHistory({"Ł"
                                "odz"}),
              "?odz\r\n");  // not in the code page
    // A 1 MiB line parses whole, so parsing itself puts no cap on line length. The size limit
    // tested further down applies only to loading a file.
    const std::string longLine(1 << 20, 'x');
    EXPECT_EQ(ParseHistory(longLine + "\r\nB"), (std::vector<std::string>{longLine, "B"}));
}

// `UpdateHistory` removes the first entry equal to the text when case is ignored, and puts the
// text on top in its new spelling. Case folding covers code page letters such as umlauts and Š/š,
// but not ß against SS. Later equal entries stay where they are, and an empty text leaves the list
// as it was.
TEST(History, UpdateMovesTheEntryToTheTop)
{
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string text;
        std::vector<std::string> after;
    } cases[] = {
        {"example", {"ABC", "XYZ"}, "abc", {"abc", "XYZ"}},
        {"new entry", {"ABC"}, "Q7", {"Q7", "ABC"}},
        {"into an empty list", {}, "Q7", {"Q7"}},
        {"already on top", {"Q7", "ABC"}, "Q7", {"Q7", "ABC"}},
        {"umlauts ignore case", {"X", "ÄÖÜ"}, "äöü", {"äöü", "X"}},
        {"code page letters ignore case", {"ŠŒŽŸ"}, "šœžÿ", {"šœžÿ"}},
        {"only the first equal entry", {"a", "B", "A"}, "A", {"A", "B", "A"}},
        {"ß is not SS", {"SS"}, "ß", {"ß", "SS"}},
        {"empty text changes nothing", {"ABC"}, "", {"ABC"}},
    };
    for (const auto& c : cases) {
        // `UpdateHistory` works in place, so each case runs on its own copy of `before`.
        std::vector<std::string> list = c.before;
        UpdateHistory(list, c.text);
        EXPECT_EQ(list, c.after) << c.name;
    }
}

TEST_F(HistoryFiles, TypingAbcOverAbcAndXyz)
{
    Put("15.txt", "ABC\r\nXYZ\r\n");
    // The three arguments are the folder, the maximum field length, which picks "15.txt", and
    // whether the field is secret.
    history_.Open(dir_, 15, false);
    EXPECT_EQ(history_.HistoryFile(), dir_ + "15.txt");
    EXPECT_EQ(history_.Entries(), (std::vector<std::string>{"ABC", "XYZ"}));
    // An empty starting text returns "" and does not touch the file. The next line checks that the
    // file still holds the loaded bytes.
    EXPECT_EQ(history_.Update(""), "");  // opened with an empty starting text
    EXPECT_EQ(Get("15.txt"), "ABC\r\nXYZ\r\n");
    // The confirmed "abc" replaces "ABC" by the case-blind match and is written back at once.
    EXPECT_EQ(history_.Update("abc"), "abc");  // confirmed
    EXPECT_EQ(Get("15.txt"), "abc\r\nXYZ\r\n");
    EXPECT_EQ(history_.TakeMessage(), "");
    // No leftover "15.txt.tmp" may remain next to the history after a save.
    EXPECT_FALSE(fs::exists(dir_ + "15.txt.tmp"));
}

TEST_F(HistoryFiles, StartingTextGoesOnTopEvenWhenCancelled)
{
    Put("8.txt", "100\r\n-20\r\n");
    history_.Open(dir_, 8, false);
    // The starting text alone counts as an update. "-20" moves to the top and is saved, even
    // though nothing is confirmed afterwards.
    history_.Update("-20");  // the opening; the user then presses Escape
    EXPECT_EQ(Get("8.txt"), "-20\r\n100\r\n");
}

TEST_F(HistoryFiles, MissingFolderAndFileAreCreated)
{
    history_.Open(dir_, 6, false);
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_TRUE(history_.Entries().empty());
    EXPECT_FALSE(fs::exists(dir_ + "6.txt"));
    history_.Update("W1");
    EXPECT_EQ(Get("6.txt"), "W1\r\n");
}

TEST_F(HistoryFiles, LengthZeroAndSecretsKeepNoHistory)
{
    Put("0.txt", "old\r\n");
    // Length 0 gives no file name, so nothing is read from "0.txt" and `Update` writes nothing.
    history_.Open(dir_, 0, false);
    EXPECT_EQ(history_.HistoryFile(), "");
    EXPECT_TRUE(history_.Entries().empty());  // 0.txt is not read
    history_.Update("Meier");
    EXPECT_EQ(Get("0.txt"), "old\r\n");  // nor written

    Put("15.txt", "ABC\r\n");
    // The secret flag turns history off even though a file for length 15 exists.
    history_.Open(dir_, 15, true);  // a password on a field of length 15
    EXPECT_EQ(history_.HistoryFile(), "");
    EXPECT_TRUE(history_.Entries().empty());
    // `Update` still returns the text, but it is neither kept in `Entries()` nor saved.
    EXPECT_EQ(history_.Update("geheim"), "geheim");
    EXPECT_TRUE(history_.Entries().empty());
    EXPECT_EQ(Get("15.txt"), "ABC\r\n");
    // Only "0.txt" and "15.txt" are in the folder, so neither session created any file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(HistoryFiles, UnreadableAndUnwritableFilesAreReportedOnce)
{
    // A directory with the history file's name makes both loading and saving fail.
    fs::create_directories(dir_ + "16.txt");  // in the way of the file: cannot be read or replaced
    history_.Open(dir_, 16, false);
    EXPECT_TRUE(history_.Entries().empty());
    EXPECT_EQ(history_.Update("RS-1"), "RS-1");  // the entry still works
    // One `TakeMessage` call carries both the read failure and the save failure, with the path and
    // the system's `strerror` text. Taking the message clears it, so the second call returns "".
    const std::string message = history_.TakeMessage();
    EXPECT_NE(message.find("kann nicht gelesen werden"), std::string::npos) << message;
    EXPECT_NE(message.find("kann nicht gespeichert werden"), std::string::npos) << message;
    EXPECT_NE(message.find(dir_ + "16.txt"), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EISDIR)), std::string::npos)
        << "the system's own reason: " << message;
    EXPECT_EQ(history_.TakeMessage(), "");
    EXPECT_FALSE(fs::exists(dir_ + "16.txt.tmp"));

    // The next openings stay quiet while nothing changes.
    history_.Open(dir_, 16, false);
    // The history object remembers the failure it already reported. The same failure on a later
    // `Open` and `Update` stays silent.
    history_.Update("RS-2");
    EXPECT_EQ(history_.TakeMessage(), "");

    // Once it works again, a new failure is reported again.
    fs::remove(dir_ + "16.txt");
    history_.Open(dir_, 16, false);
    history_.Update("RS-3");
    EXPECT_EQ(history_.TakeMessage(), "");
    EXPECT_EQ(Get("16.txt"), "RS-3\r\n");
    fs::remove(dir_ + "16.txt");
    fs::create_directories(dir_ + "16.txt");
    history_.Open(dir_, 16, false);
    EXPECT_NE(history_.TakeMessage(), "");
}

TEST_F(HistoryFiles, DataFolderThatCannotBeCreated)
{
    // A regular file where the data folder should be makes creating the folder fail.
    std::ofstream(root_ / "data") << "a file";  // where the folder should be
    history_.Open(dir_, 15, false);
    EXPECT_EQ(history_.Update("X"), "X");
    EXPECT_NE(history_.TakeMessage().find("kann nicht gespeichert werden"), std::string::npos);
    // Even when saving fails, the session keeps the entry in memory.
    EXPECT_EQ(history_.Entries(), std::vector<std::string>{"X"});
}

// An entry whose first characters are the code page bytes of a byte-order mark ("ï»¿",
// "þÿ", "ÿþ") comes back from a save and a load as it was.
TEST_F(HistoryFiles, EntriesThatBeginLikeAByteOrderMarkSurvive)
{
    for (const std::string first :
         {"\xC3\xAF\xC2\xBB\xC2\xBFWagen", "\xC3\xBE\xC3\xBF 12", "\xC3\xBF\xC3\xBE"}) {
        const std::vector<std::string> entries = {first, "B1", "Gr\xC3\xBC\xC3\x9F"};
        fs::create_directories(dir_);
        // `SaveHistory` and `LoadHistory` return a result whose `ok` tells whether the file
        // operation worked. `LoadHistory` fills the given vector.
        ASSERT_TRUE(SaveHistory(dir_ + "6.txt", entries).ok);
        std::vector<std::string> loaded;
        ASSERT_TRUE(LoadHistory(dir_ + "6.txt", loaded).ok);
        EXPECT_EQ(loaded, entries) << first;
    }
    // Any other history is written in the code page, as before.
    ASSERT_TRUE(SaveHistory(dir_ + "6.txt", {"Gr\xC3\xBC\xC3\x9F", "B1"}).ok);
    EXPECT_EQ(Get("6.txt"), "Gr\xFC\xDF\r\nB1\r\n");
}

#ifndef _WIN32  // pipes, links and permission bits
TEST_F(HistoryFiles, PipeOrHugeFileIsRefusedWithoutWaiting)
{
    fs::create_directories(dir_);
    ASSERT_TRUE(test::MakePipe(dir_ + "15.txt"));
    // A FIFO in place of the history file must not block `Open`. The helper fails if the call
    // waits on the pipe, and `Open` reports that the file is not a regular file.
    ASSERT_TRUE(test::ReturnsWithoutWaitingOnPipe([&] { history_.Open(dir_, 15, false); }, dir_ + "15.txt"));
    EXPECT_NE(history_.TakeMessage().find("keine gewöhnliche Datei"), std::string::npos);

    std::ofstream(dir_ + "16.txt").put('x');
    // The file is grown to 100 MiB, far above the 1 MiB limit. Loading refuses it, leaves the
    // entries empty, and reports the size in the message.
    fs::resize_file(dir_ + "16.txt", 100u * 1024 * 1024);
    history_.Open(dir_, 16, false);
    EXPECT_TRUE(history_.Entries().empty());
    EXPECT_NE(history_.TakeMessage().find("größer als 1 MiB"), std::string::npos);
}
#endif
