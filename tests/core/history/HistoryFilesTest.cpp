// The history's files as the user's own: files planted by another user are refused before
// SQLite reads them, new files follow the umask, and entries the history cannot take are kept
// beside it in files of their own.
#include "history/HistoryFiles.h"
#include "history/HistoryImport.h"
#include "history/HistoryPending.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace odoline {
namespace {

namespace fs = std::filesystem;

THistoryEntry SampleEntry()
{
    THistoryEntry e;
    e.Kind = THistoryKind::WriteBroken;
    e.At = "2026-12-14 09:30:05";
    e.Wagon = "338047952183";
    e.Serial = "LZ190417";
    e.Firmware = "2.1";
    e.Operator = "Meier";
    e.File = "Wartung lesen 338047952183_20261214-093005.csv";
    e.Record = {"Halter;Müller & Söhne", "Wagennummer;33 80\\4", ""};
    e.Unconfirmed = {"LetzteIL;05.07.26", "Zeile mit\rWagenrücklauf\nund Zeilenvorschub"};
    e.Logbook = {{46000, 77711.2, 0.1}, {46001, 77811.25, 100.05}};
    e.Km = 77811.25;
    e.IL = 46208;
    e.ZeroDay = 45999;
    return e;
}

TEST(PendingEntries, TheTextOfAKeptEntryGivesItBackWhole)
{
    const THistoryEntry e = SampleEntry();
    const auto back = ParsePendingEntry(PendingEntryText(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, e);
    THistoryEntry empty;
    empty.At = "2026-01-01 00:00:00";
    EXPECT_EQ(ParsePendingEntry(PendingEntryText(empty)), empty);

    const std::string text = PendingEntryText(e);
    for (const std::string& bad : std::vector<std::string>{
             std::string(), "Odoline-Verlaufseintrag 2\nVorgang=lesen\nZeit=x\n",
             "Odoline-Verlaufseintrag 1\nZeit=2026-01-01 00:00:00\n",            // no kind
             "Odoline-Verlaufseintrag 1\nVorgang=lesen\n",                       // no time
             "Odoline-Verlaufseintrag 1\nVorgang=pruefen\nZeit=x\n",             // unknown kind
             "Odoline-Verlaufseintrag 1\nVorgang=lesen\nZeit=x\nKm=1,5\n",       // no number
             "Odoline-Verlaufseintrag 1\nVorgang=lesen\nZeit=x\nTag=1 2\n",      // two of three
             "Odoline-Verlaufseintrag 1\nVorgang=lesen\nZeit=x\nWagen=a\\tb\n",  // unknown escape
             "Odoline-Verlaufseintrag 1\nVorgang=lesen\nZeit=x\nFarbe=rot\n",    // unknown key
             text.substr(0, text.size() - 1)})                                   // cut short
        EXPECT_FALSE(ParsePendingEntry(bad)) << bad;
}

class HistoryFileTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataFolders folders;
        folders.UserDataDir = dir.SubFolder("data");
        path = HistoryDatabasePath(folders);
    }
    test::TTempDir dir{"odoline-historyfiles"};
    std::string path;
};

// Kept while the history cannot take them, added once it can, oldest first; a file that is
// no kept entry stays where it is and is named.
TEST_F(HistoryFileTrust, KeptEntriesAreAddedOnceTheHistoryOpens)
{
    THistoryEntry older = SampleEntry();
    older.Kind = THistoryKind::Write;
    older.At = "2026-12-13 08:00:00";
    older.File.clear();
    THistoryEntry newer = SampleEntry();
    newer.Unconfirmed = {"LetzteIL;05.07.26", "Radsatzzeile;   RS 19 04127-2"};
    ASSERT_TRUE(KeepPendingEntry(path, newer));
    ASSERT_TRUE(KeepPendingEntry(path, older));
    const fs::path folder = PendingEntriesFolder(path);
    EXPECT_EQ(folder.filename(), "Verlauf-ausstehend");
    std::ofstream(folder / "kaputt.eintrag") << "Odoline-Verlaufseintrag 1\nVorgang=lesen\n";

    THistoryDatabase db;
    ASSERT_TRUE(db.Open(path));
    const TPendingReport report = AddPendingEntries(db);
    EXPECT_TRUE(report.Database);
    EXPECT_EQ(report.Added, 2);
    EXPECT_EQ(report.Left, 0);
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_NE(report.Problems[0].find("kaputt.eintrag"), std::string::npos) << report.Problems[0];
    std::vector<THistoryOperation> ops;
    ASSERT_TRUE(db.Operations("338047952183", ops));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::WriteBroken);
    EXPECT_EQ(ops[0].Unconfirmed, newer.Unconfirmed);
    EXPECT_EQ(ops[1].Kind, THistoryKind::Write);
    std::vector<TLogbookDay> days;
    ASSERT_TRUE(db.Logbook("338047952183", days));
    EXPECT_EQ(days, newer.Logbook);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "only the broken file is left";
    EXPECT_EQ(AddPendingEntries(db).Added, 0) << "nothing is added twice";
}

#ifndef _WIN32

std::string Bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a user other than the one running the tests leaves behind: needs root to make.
constexpr uid_t OtherUser = 65534;

bool Plant(const fs::path& file, const std::string& bytes, mode_t mode, uid_t owner)
{
    std::ofstream(file, std::ios::binary) << bytes;
    return ::chmod(file.c_str(), mode) == 0 && ::chown(file.c_str(), owner, static_cast<gid_t>(-1)) == 0;
}

// The next run must not read what another user put beside the history: the file is refused
// with the reason, and neither it nor the history is touched.
TEST_F(HistoryFileTrust, FilesThatAreNotTheUsersOwnAreRefusedUntouched)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can leave a file of another user here";
    {
        THistoryDatabase db;
        ASSERT_TRUE(db.Open(path));
    }
    const fs::path data = fs::path(path).parent_path();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"planted journal of another user",
         [&] { Plant(path + "-wal", std::string(4096, 'W'), 0644, OtherUser); },
         "gehört einem anderen Benutzer"},
        {"journal everybody may change",
         [&] { Plant(path + "-wal", std::string(64, 'W'), 0666, ::geteuid()); },
         "kann von allen Benutzern geändert werden"},
        {"link at the shared memory file", [&] { fs::create_symlink("/dev/null", path + "-shm"); },
         "ist ein Verweis"},
        {"folder at the rollback journal", [&] { fs::create_directory(path + "-journal"); },
         "ist keine gewöhnliche Datei"},
        {"history of another user in a folder nobody shares", [&] { ::chown(path.c_str(), OtherUser, -1); },
         "gehört einem anderen Benutzer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const std::string before = Bytes(path);
        THistoryDatabase db;
        const TResult r = db.Open(path);
        EXPECT_FALSE(r);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_EQ(r.message.rfind("Der Verlauf konnte nicht geöffnet werden.", 0), 0u) << r.message;
        EXPECT_EQ(Bytes(path), before) << "the history is untouched";
        if (fs::is_regular_file(fs::symlink_status(path + "-wal"))) {
            EXPECT_EQ(Bytes(path + "-wal").front(), 'W') << "and so is the planted file";
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            fs::remove_all(path + suffix);
        ::chown(path.c_str(), ::geteuid(), -1);
    }

    // A folder a group shares: the history and its journal may be a colleague's.
    ASSERT_EQ(::chmod(data.c_str(), 02775), 0);
    ASSERT_EQ(::chown(path.c_str(), OtherUser, -1), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    THistoryDatabase shared;
    EXPECT_TRUE(shared.Open(path)) << "the colleague's history";
    shared.Close();
    Plant(path + "-wal", std::string(), 0664, OtherUser + 1);
    EXPECT_FALSE(shared.Open(path)) << "a journal of a third user";
}

// New history files are made as the program makes its other files: with umask 002 a group can
// add to the history.
TEST_F(HistoryFileTrust, NewFilesFollowTheUmask)
{
    const mode_t old = ::umask(002);
    THistoryDatabase db;
    const TResult r = db.Open(path);
    THistoryEntry e = SampleEntry();
    const TResult recorded = r ? db.Record(e) : r;
    struct stat st {
    }, wal{};
    const bool got = ::stat(path.c_str(), &st) == 0 && ::stat((path + "-wal").c_str(), &wal) == 0;
    ::umask(old);
    ASSERT_TRUE(r) << r.message;
    ASSERT_TRUE(recorded) << recorded.message;
    ASSERT_TRUE(got);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(wal.st_mode & 0777, 0664u) << "the journal takes the history's permissions";
}

#else

// Windows: the profile's folders are private; what is refused is a folder or a link where the
// history's files belong.
TEST_F(HistoryFileTrust, AFolderWhereAJournalBelongsIsRefused)
{
    fs::create_directory(path + "-wal");
    THistoryDatabase db;
    const TResult r = db.Open(path);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("ist keine gewöhnliche Datei"), std::string::npos) << r.message;
}

#endif

}  // namespace
}  // namespace odoline
