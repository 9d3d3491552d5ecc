// The history file: what the export files turn into, how entries and logbook days are kept,
// the schema of the previous version, and files that cannot be used.
#include "history/HistoryImport.h"
#include "history/Maintenance.h"
#include "record/Dates.h"
#include "support/ReadOnlyFile.h"
#include "support/TempDir.h"
#include "upkeep/Wheelsets.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace odoline {
namespace {

namespace fs = std::filesystem;

int Day(int y, int m, int d) { return DayNumber(TCivilDate{y, m, d}); }

// Version 1 as the first program wrote it: no wagon list, no time of a day's read.
constexpr const char* SchemaVersion1Sql = R"sql(
CREATE TABLE operations(id INTEGER PRIMARY KEY, at TEXT NOT NULL, kind TEXT NOT NULL, wagon TEXT NOT NULL,
  serial TEXT NOT NULL DEFAULT '', firmware TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '',
  km REAL, il INTEGER, is1 INTEGER, is2 INTEGER, zero_day INTEGER, record TEXT NOT NULL DEFAULT '', file TEXT UNIQUE);
CREATE INDEX operations_wagon ON operations(wagon, at);
CREATE TABLE logbook(wagon TEXT NOT NULL, day INTEGER NOT NULL, km REAL NOT NULL, day_km REAL NOT NULL,
  serial TEXT NOT NULL DEFAULT '', PRIMARY KEY(wagon, day)) WITHOUT ROWID;
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// Runs SQL on the file with a connection of its own (another program, or an older copy).
void RunSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << text;
}

// The schema version the file says it has.
int UserVersion(const std::string& path)
{
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA user_version",
            [](void* v, int, char** values, char**) {
                *static_cast<int*>(v) = std::atoi(values[0]);
                return 0;
            },
            &version, nullptr);
    sqlite3_close(db);
    return version;
}

// A file of version 1 holding these rows, as the first program left it.
void MakeVersion1File(const std::string& path, const std::string& rows)
{
    RunSql(path, (SchemaVersion1Sql + rows + "PRAGMA user_version = 1;\n").c_str());
}

TEST(ExportNumbers, EveryLocaleThatWroteAFileReadsBack)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"77.711,2", 77711.2}, {"77,711.2", 77711.2}, {"547,0", 547.0},       {"0", 0.0},
        {"1 234,5", 1234.5},   {"1'234.5", 1234.5},   {"1.071", 1071.0},      {"-3,5", -3.5},
        {"", std::nullopt},    {"abc", std::nullopt}, {"1,,0", std::nullopt}, {"12a", std::nullopt},
        {"1.", std::nullopt},  {",5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseExportNumber(c.text), c.value) << c.text;
}

TEST(ExportFileNames, SayKindWagonAndTime)
{
    const auto read = ParseExportFileName("Wartung lesen 338047952183_20261214-093005.csv");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Maintenance);
    EXPECT_EQ(read->Kind, THistoryKind::Read);
    EXPECT_EQ(read->Wagon, "338047952183");
    EXPECT_EQ(read->Stamp, "20261214-093005");
    const auto write = ParseExportFileName("Fahrten schreiben 31 80 4_5_20260101-000000.csv");
    ASSERT_TRUE(write);
    EXPECT_FALSE(write->Maintenance);
    EXPECT_EQ(write->Kind, THistoryKind::Write);
    EXPECT_EQ(write->Wagon, "31 80 4_5");
    for (const char* other :
         {"Wartung lesen 1_20261314-093005.csv", "Wartung lesen _20261214-093005.csv.bak", "Notiz.csv",
          "Wartung prüfen 1_20261214-093005.csv", "Fahrten lesen 20261214-093005.csv"})
        EXPECT_FALSE(ParseExportFileName(other)) << other;
}

class HistoryDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.UserDataDir = dir.SubFolder("data");
        folders.ExportDir = dir.SubFolder("export");
        folders.ArchiveDir = folders.ExportDir + "Archiv/";
        fs::create_directories(folders.ArchiveDir);
        path = HistoryDatabasePath(folders);
    }
    static THistoryEntry Entry(THistoryKind kind, std::string at, std::string wagon,
                               std::vector<TLogbookDay> days = {})
    {
        THistoryEntry e;
        e.Kind = kind;
        e.At = std::move(at);
        e.Wagon = std::move(wagon);
        e.Serial = "LZ1";
        e.Logbook = std::move(days);
        if (!e.Logbook.empty())
            e.Km = e.Logbook.back().Km;
        return e;
    }
    void CopyExpected(const std::string& into)
    {
        for (const auto& f : fs::directory_iterator(ODOLINE_EXPECTED_DIR))
            fs::copy_file(f.path(), fs::path(into) / f.path().filename());
    }
    test::TTempDir dir{"odoline-history"};
    TDataFolders folders;
    std::string path;
    THistoryDatabase db;
};

TEST_F(HistoryDatabase, TheExportFilesOfAReadBecomeOneEntryWithItsLogbook)
{
    CopyExpected(folders.ExportDir);
    // The same read again in the archive, a file that is no export file, one that cannot be read.
    CopyExpected(folders.ArchiveDir);
    std::ofstream(folders.ExportDir + "Notizen.csv") << "nichts";
    std::ofstream(folders.ArchiveDir + "Fahrten lesen 4711_20250101-120000.csv") << "Wagennummer;Datum\r\n";

    ASSERT_TRUE(db.Open(path)) << path;
    const TImportReport report = ImportExportFiles(db, ExportFolders(folders));
    ASSERT_TRUE(report.Database) << report.Database.message;
    EXPECT_EQ(report.Entries, 1);
    ASSERT_EQ(report.Problems.size(), 1u) << ImportReportText(report);
    EXPECT_EQ(fs::path(report.Problems[0].File).filename(), "Fahrten lesen 4711_20250101-120000.csv");
    EXPECT_EQ(report.Problems[0].Reason, "kein Fahrtenbuch (Kopfzeile fehlt)");
    EXPECT_NE(ImportReportText(report).find("1 Datei konnte nicht gelesen werden:"), std::string::npos);

    std::vector<THistoryOperation> ops;
    ASSERT_TRUE(db.Operations("338047952183", ops));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::Read);
    EXPECT_EQ(ops[0].At, "2026-12-14 09:30:05");
    EXPECT_EQ(ops[0].Serial, "LZ190417");
    EXPECT_EQ(ops[0].File, "Wartung lesen 338047952183_20261214-093005.csv");
    EXPECT_EQ(ops[0].Record.size(), 33u);
    ASSERT_TRUE(ops[0].Km);
    EXPECT_DOUBLE_EQ(*ops[0].Km, 77711.2);

    std::vector<TLogbookDay> days;
    ASSERT_TRUE(db.Logbook("338047952183", days));
    ASSERT_EQ(days.size(), 367u);
    EXPECT_EQ(days.front().Day, Day(2025, 12, 13));
    EXPECT_EQ(days[4], (TLogbookDay{Day(2025, 12, 17), 1071.5, 524.5}));
    EXPECT_EQ(days.back().Day, Day(2026, 12, 14));

    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(wagons[0].IL, Day(2026, 7, 5));
    EXPECT_EQ(wagons[0].IS2, Day(2021, 9, 29));
    EXPECT_EQ(wagons[0].Days, 367);
    EXPECT_EQ(wagons[0].LastDay, Day(2026, 12, 14));
    ASSERT_TRUE(wagons[0].Avg90);

    // On demand again: nothing twice.
    const TImportReport again = ImportExportFiles(db, ExportFolders(folders));
    EXPECT_EQ(again.Entries, 0);
    EXPECT_EQ(again.Known, 1);
}

TEST_F(HistoryDatabase, DaysAreKeptAcrossZeroingsAndAnOlderFileDoesNotReplaceANewerRead)
{
    ASSERT_TRUE(db.Open(path));
    const int d = Day(2026, 3, 1);
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-03-05 10:00:00", "W1",
                                {{d, 100, 50}, {d + 1, 150, 50}, {d + 2, 210, 60}})));
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Zeroing, "2026-03-05 10:05:00", "W1")));
    // After the zeroing the counter starts again at 0; its logbook begins on the zeroing day.
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-03-09 08:00:00", "W1",
                                {{d + 4, 0, 0}, {d + 5, 80, 80}, {d + 6, 200, 120}})));
    // A file of the first read, imported later, corrects nothing the newer read gave.
    THistoryEntry old =
        Entry(THistoryKind::Read, "2026-03-05 09:00:00", "W1", {{d + 2, 999, 999}, {d + 3, 260, 50}});
    old.File = "Wartung lesen W1_20260305-090000.csv";
    ASSERT_TRUE(db.Record(old));

    std::vector<TLogbookDay> days;
    ASSERT_TRUE(db.Logbook("W1", days));
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[2], (TLogbookDay{d + 2, 210, 60}));
    EXPECT_EQ(days[3], (TLogbookDay{d + 3, 260, 50}));
    EXPECT_EQ(days[6], (TLogbookDay{d + 6, 200, 120}));

    std::vector<int> zeroings;
    ASSERT_TRUE(db.ZeroingDays("W1", zeroings));
    EXPECT_EQ(zeroings, std::vector<int>{d + 4});

    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons, "w"));  // letter case ignored
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(wagons[0].LastAt, "2026-03-09 08:00:00");
    EXPECT_EQ(wagons[0].Operations, 4);
    EXPECT_DOUBLE_EQ(*wagons[0].Avg90, (50.0 + 50 + 60 + 50 + 0 + 80 + 120) / 7);
    ASSERT_TRUE(db.Wagons(wagons, "%"));  // no pattern
    EXPECT_TRUE(wagons.empty());

    // A file recorded once is not added again.
    bool added = true;
    ASSERT_TRUE(db.Record(old, &added));
    EXPECT_FALSE(added);
}

TEST_F(HistoryDatabase, AFileOfThePreviousSchemaIsMigratedWithItsEntries)
{
    MakeVersion1File(path, R"sql(
INSERT INTO settings VALUES ('import', 'ja');
INSERT INTO operations(at, kind, wagon, serial, km, il, record)
  VALUES ('2025-05-01 08:00:00', 'lesen', 'A7', 'LZ7', 1234.5, 45000, 'Halter;X
Wagennummer;A7
Radsatznummer1;RS 7
SerienNrLLZ;LZ7');
INSERT INTO logbook VALUES ('A7', 45770, 1200, 30, 'LZ7'), ('A7', 45771, 1234.5, 34.5, 'LZ7');
)sql");
    ASSERT_TRUE(db.Open(path));
    EXPECT_TRUE(db.ImportDone());
    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(wagons[0].Wagon, "A7");
    EXPECT_EQ(wagons[0].Serial, "LZ7");
    EXPECT_EQ(wagons[0].IL, 45000);
    EXPECT_EQ(wagons[0].Days, 2);
    EXPECT_DOUBLE_EQ(*wagons[0].Avg90, 32.25);
    // The figures of planning and the wheelsets are worked out for the entries of before.
    EXPECT_EQ(wagons[0].KmSinceIL, (TKmSince{64.5, 0, 769}));
    EXPECT_DOUBLE_EQ(*wagons[0].Pace, 32.25);
    TWheelsetPassport passport;
    ASSERT_TRUE(db.Passport("rs7", passport));
    ASSERT_EQ(passport.Fitments.size(), 1u);
    EXPECT_EQ(passport.Fitments[0].Wagon, "A7");
    // A newer read of a migrated day replaces it.
    ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, "2025-05-02 08:00:00", "A7", {{45771, 1240, 40}})));
    std::vector<TLogbookDay> days;
    ASSERT_TRUE(db.Logbook("A7", days));
    EXPECT_EQ(days.back(), (TLogbookDay{45771, 1240, 40}));
    // Every entry of before got an id of its own and waits for the fleet server, with the
    // days it is the newest read of.
    std::vector<THistoryEntry> unsent;
    ASSERT_TRUE(db.Unsent(10, unsent));
    ASSERT_EQ(unsent.size(), 2u);
    EXPECT_EQ(unsent[0].Id.size(), 36u);
    EXPECT_NE(unsent[0].Id, unsent[1].Id);
    // A day of the first schema goes with the wagon's newest read of then; one read again
    // later, with that read.
    EXPECT_EQ(unsent[0].Logbook, (std::vector<TLogbookDay>{{45770, 1200, 30}}));
    EXPECT_EQ(unsent[1].Logbook, (std::vector<TLogbookDay>{{45771, 1240, 40}}));
    db.Close();

    // The file now says the current version; a newer one is refused, not altered.
    RunSql(path, ("PRAGMA user_version = " + std::to_string(THistoryDatabase::SchemaVersion + 1)).c_str());
    const TResult newer = db.Open(path);
    EXPECT_FALSE(newer);
    EXPECT_NE(newer.message.find("neueren Version"), std::string::npos) << newer.message;
}

// The whole chain from the first schema: entries of a counter whose wagon number was not known
// (filed under the empty name before) move to its serial number, and a write that broke off
// keeps what it sent without confirmation.
TEST_F(HistoryDatabase, EntriesWithoutAWagonMoveToTheirSerialNumberAndBrokenWritesKeepTheirValues)
{
    MakeVersion1File(path, R"sql(
INSERT INTO operations(at, kind, wagon, serial, operator, km) VALUES
  ('2025-05-01 08:00:00', 'nullstellung', '', 'LZ8', 'Meier', 0),
  ('2025-05-03 08:00:00', 'lesen', 'A7', 'LZ7', '', 10);
INSERT INTO logbook VALUES ('', 45770, 12, 12, 'LZ8');
)sql");
    ASSERT_TRUE(db.Open(path));
    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 2u);
    EXPECT_EQ(wagons[0].Wagon, "A7");
    EXPECT_EQ(wagons[1].Wagon, "LLZ LZ8");
    EXPECT_EQ(wagons[1].Operations, 1);
    EXPECT_EQ(wagons[1].Days, 1);
    // Both wait for the fleet server with ids of their own, the moved one under its new name.
    std::vector<THistoryEntry> unsent;
    ASSERT_TRUE(db.Unsent(10, unsent));
    ASSERT_EQ(unsent.size(), 2u);
    EXPECT_EQ(unsent[1].Wagon, "LLZ LZ8");
    EXPECT_EQ(unsent[1].Id.size(), 36u);

    THistoryEntry broken = Entry(THistoryKind::WriteBroken, "2025-05-04 08:00:00", "A7");
    broken.Record = {"Halter;Neu"};
    broken.Unconfirmed = {"LetzteIL;01.05.25"};
    ASSERT_TRUE(db.Record(broken));
    THistoryEntry unknown = Entry(THistoryKind::ZeroingUnconfirmed, "2025-05-05 08:00:00", "");
    unknown.Serial = "";
    ASSERT_TRUE(db.Record(unknown));
    std::vector<THistoryOperation> ops;
    ASSERT_TRUE(db.Operations("A7", ops));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::WriteBroken);
    EXPECT_EQ(HistoryKindText(ops[0].Kind), "Schreiben (abgebrochen)");
    EXPECT_EQ(ops[0].Record, std::vector<std::string>{"Halter;Neu"});
    EXPECT_EQ(ops[0].Unconfirmed, std::vector<std::string>{"LetzteIL;01.05.25"});
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 3u);
    EXPECT_EQ(wagons[0].Wagon, std::string(UnknownCounterName)) << "never the empty name";
    EXPECT_EQ(wagons[0].LastKind, THistoryKind::ZeroingUnconfirmed);
    EXPECT_EQ(wagons[1].LastKind, THistoryKind::WriteBroken);
    EXPECT_DOUBLE_EQ(wagons[1].Km.value_or(0), 10) << "the values of a broken write are not the record";
}

// The whole chain from the first schema ends with the raw logbook: kept per serial number and
// zeroing, a later read replaces what it read again, a zeroing since drops the older ones.
TEST_F(HistoryDatabase, RawLogbookKeptPerCounterAndZeroingAfterTheWholeChain)
{
    RunSql(path, (std::string(SchemaVersion1Sql) + "PRAGMA user_version = 1;").c_str());
    ASSERT_TRUE(db.Open(path));
    std::vector<TRawLogEntry> got;
    ASSERT_TRUE(db.RawLogbook("LZ7", "01.02.25-08:15", got));
    EXPECT_TRUE(got.empty());

    const std::vector<TRawLogEntry> first = {
        {0, 0.0F, "01.02.25"}, {1, 12.25F, "02.02.25"}, {2, 30.1F, "03.02.25"}};
    ASSERT_TRUE(db.KeepRawLogbook("LZ7", "01.02.25-08:15", first));
    ASSERT_TRUE(db.KeepRawLogbook("LZ8", "01.02.25-08:15", first));
    ASSERT_TRUE(db.RawLogbook("LZ7", "01.02.25-08:15", got));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].Km, 12.25F);
    EXPECT_EQ(got[2].Km, 30.1F) << "the counter's single, exactly";
    EXPECT_EQ(got[2].Date, "03.02.25");

    // A repeat read keeps what it read from index 1 on; the grown last entry replaces the kept one.
    const std::vector<TRawLogEntry> second = {
        {1, 12.25F, "02.02.25"}, {2, 44.0F, "03.02.25"}, {3, 50.0F, "04.02.25"}};
    ASSERT_TRUE(db.KeepRawLogbook("LZ7", "01.02.25-08:15", second, 1));
    ASSERT_TRUE(db.RawLogbook("LZ7", "01.02.25-08:15", got));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].Date, "01.02.25");
    EXPECT_EQ(got[2].Km, 44.0F);
    EXPECT_EQ(got[3].Index, 3);

    // Zeroed since: only the new logbook stays, the other counter keeps its own.
    ASSERT_TRUE(db.KeepRawLogbook("LZ7", "05.02.25-10:00", {{0, 0.0F, "05.02.25"}}));
    ASSERT_TRUE(db.RawLogbook("LZ7", "01.02.25-08:15", got));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(db.RawLogbook("LZ7", "05.02.25-10:00", got));
    EXPECT_EQ(got.size(), 1u);
    ASSERT_TRUE(db.RawLogbook("LZ8", "01.02.25-08:15", got));
    EXPECT_EQ(got.size(), 3u);

    // Every step of the chain ran, the last one last: the file opens again as it is.
    db.Close();
    EXPECT_EQ(UserVersion(path), THistoryDatabase::SchemaVersion);
    ASSERT_TRUE(db.Open(path));
}

TEST_F(HistoryDatabase, ATransactionKeepsItsEntriesOnlyWhenItCommits)
{
    ASSERT_TRUE(db.Open(path));
    const int d = Day(2026, 3, 1);
    const auto known = [&](const char* wagon) {
        std::vector<THistoryOperation> ops;
        EXPECT_TRUE(db.Operations(wagon, ops));
        return !ops.empty();
    };

    // Left by an early return before the commit.
    const auto leaveEarly = [&]() -> TResult {
        THistoryTransaction transaction(db);
        if (!transaction.Begun())
            return transaction.Begun();
        if (TResult r = db.Record(Entry(THistoryKind::Read, "2026-03-02 08:00:00", "W1")); !r)
            return r;
        return TResult::Failure("abgebrochen");
    };
    EXPECT_EQ(leaveEarly().message, "abgebrochen");
    EXPECT_FALSE(known("W1"));

    // Left by an exception.
    EXPECT_THROW(
        {
            THistoryTransaction transaction(db);
            EXPECT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-03-02 09:00:00", "W2", {{d, 100, 50}})));
            throw std::runtime_error("unterbrochen");
        },
        std::runtime_error);
    EXPECT_FALSE(known("W2"));
    std::vector<TLogbookDay> days;
    ASSERT_TRUE(db.Logbook("W2", days));
    EXPECT_TRUE(days.empty());

    // A Record that fails in between (a day without kilometres: NaN is stored as NULL, which
    // the file refuses) makes the commit fail, and the good entry before it goes as well.
    {
        THistoryTransaction transaction(db);
        ASSERT_TRUE(transaction.Begun()) << transaction.Begun().message;
        EXPECT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-03-02 10:00:00", "W3")));
        EXPECT_FALSE(
            db.Record(Entry(THistoryKind::Read, "2026-03-02 11:00:00", "W4", {{d, std::nan(""), 0}})));
        const TResult committed = transaction.Commit();
        EXPECT_FALSE(committed);
        EXPECT_EQ(committed.message.rfind("Der Verlauf konnte nicht gespeichert werden.", 0), 0u)
            << committed.message;
    }
    EXPECT_FALSE(known("W3"));
    EXPECT_FALSE(known("W4"));

    // Committed: kept in the file, with the wagons' list lines brought up to date.
    {
        THistoryTransaction transaction(db);
        ASSERT_TRUE(transaction.Begun()) << transaction.Begun().message;
        ASSERT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-03-02 12:00:00", "W5", {{d, 100, 50}})));
        ASSERT_TRUE(db.Record(Entry(THistoryKind::Zeroing, "2026-03-02 12:05:00", "W5")));
        ASSERT_TRUE(transaction.Commit());
    }
    db.Close();
    ASSERT_TRUE(db.Open(path));
    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(wagons[0].Wagon, "W5");
    EXPECT_EQ(wagons[0].Operations, 2);
    EXPECT_EQ(wagons[0].Days, 1);
}

TEST_F(HistoryDatabase, AFileThatCannotBeUsedGivesAGermanReason)
{
    // Corrupt: not a database at all.
    std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    TResult r = db.Open(path);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("beschädigt"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(path), std::string::npos);
    fs::remove(path);

    // Locked: another copy of the program holds a write transaction.
    ASSERT_TRUE(db.Open(path));
    db.SetBusyTimeoutMs(50);
    {
        THistoryDatabase other;
        ASSERT_TRUE(other.Open(path));
        const THistoryTransaction holding(other);
        ASSERT_TRUE(holding.Begun());
        r = db.Record(Entry(THistoryKind::Read, "2026-01-01 00:00:00", "W2"));
        EXPECT_FALSE(r);
        EXPECT_NE(r.message.find("gesperrt"), std::string::npos) << r.message;
    }
    EXPECT_TRUE(db.Record(Entry(THistoryKind::Read, "2026-01-01 00:00:00", "W2")));
    db.Close();
}

#ifndef _WIN32
TEST_F(HistoryDatabase, AReadOnlyFileIsReportedWhenWritten)
{
    ASSERT_TRUE(db.Open(path));
    db.Close();
    RunSql(path, "PRAGMA journal_mode=DELETE");  // no WAL file beside it to write into
    test::ReadOnlyFile readOnly(path);
    if (!readOnly.Ok())
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    TResult r = db.Open(path);
    if (r)
        r = db.Record(Entry(THistoryKind::Read, "2026-01-01 00:00:00", "W3"));
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("schreibgeschützt"), std::string::npos) << r.message;
    db.Close();
}
#endif

TEST(MaintenanceHints, IntervalsComeFromThePresetAndDueDatesKeepTheMonthEnd)
{
    TPresetText preset;
    preset.Lines = {"MASTER=1", "INTERVALL_IL=72", "INTERVALL_IS1=abc", "INTERVALL_IS2=0"};
    const TMaintenanceIntervals i = MaintenanceIntervalsOf(preset);
    EXPECT_EQ(i.IL, 72);
    EXPECT_FALSE(i.IS1);
    EXPECT_FALSE(i.IS2);
    EXPECT_TRUE(i.Any());
    EXPECT_FALSE(MaintenanceIntervalsOf(TPresetText{}).Any());
    EXPECT_EQ(AddMonths(Day(2026, 8, 31), 6), Day(2027, 2, 28));
    EXPECT_EQ(AddMonths(Day(2027, 8, 31), 6), Day(2028, 2, 29));
    EXPECT_EQ(DueDay(Day(2020, 7, 5), 72), Day(2026, 7, 5));
    EXPECT_FALSE(DueDay(std::nullopt, 72));

    TWagonSummary w;
    w.IL = Day(2020, 7, 5);
    w.IS1 = Day(2026, 1, 1);
    const TWagonDue due = WagonDueOf(w, i, Day(2026, 12, 14));
    EXPECT_EQ(due.SinceIL, Day(2026, 12, 14) - Day(2020, 7, 5));
    EXPECT_EQ(due.DueIL, Day(2026, 7, 5));
    EXPECT_FALSE(due.DueIS1) << "no interval for IS1";
    EXPECT_FALSE(due.SinceIS2) << "no IS2 date";
    EXPECT_TRUE(due.Overdue);
    EXPECT_FALSE(WagonDueOf(w, i, Day(2026, 7, 5)).Overdue) << "due today is not overdue yet";
}

// A maintenance export file's lines: the wagon, the counter, the reading, IL and wheelsets.
std::vector<std::string> MaintenanceLines(const std::string& wagon, const std::string& serial, const char* km,
                                          const char* il, const std::vector<std::string>& wheelsets)
{
    std::vector<std::string> lines{"Halter;H", "Wagennummer;" + wagon, "SerienNrLLZ;" + serial,
                                   std::string("Kilometerstand;") + km, std::string("LetzteIL;") + il};
    for (std::size_t i = 0; i < wheelsets.size(); ++i)
        lines.push_back("Radsatznummer" + std::to_string(i + 1) + ";" + wheelsets[i]);
    return lines;
}

TEST_F(HistoryDatabase, EveryEntryBringsTheWagonsFiguresHintsAndWheelsetsUpToDate)
{
    ASSERT_TRUE(db.Open(path));
    auto record = [&](THistoryKind kind, const char* at, std::vector<std::string> lines,
                      std::vector<TLogbookDay> days = {}) {
        THistoryEntry e;
        e.Kind = kind;
        e.At = at;
        ASSERT_FALSE(TakeMaintenanceLines(e, std::move(lines)));
        e.Logbook = std::move(days);
        ASSERT_TRUE(db.Record(e));
    };
    const int d = Day(2026, 3, 1);
    std::vector<TLogbookDay> march;
    for (int i = 1; i <= 20; ++i)
        march.push_back({d + i, 1000.0 + 100 * i, 100});
    record(THistoryKind::Read, "2026-03-01 09:00:00",
           MaintenanceLines("W1", "LZ1", "1.000,0", "01.03.26", {"RS A"}));
    record(THistoryKind::Read, "2026-03-21 09:00:00",
           MaintenanceLines("W1", "LZ1", "900,0", "01.03.26", {"RS B"}), march);
    // Another wagon: the same wheelset over the same days, and the same counter.
    record(THistoryKind::Read, "2026-03-02 09:00:00",
           MaintenanceLines("W2", "LZ1", "5,0", "01.01.26", {"RS B"}));
    record(THistoryKind::Read, "2026-03-30 09:00:00",
           MaintenanceLines("W2", "LZ2", "9,0", "01.01.26", {"RS B"}));

    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 2u);
    EXPECT_EQ(wagons[0].KmSinceIL, (TKmSince{2000, 0, 0}));
    EXPECT_DOUBLE_EQ(*wagons[0].Pace, 100);
    EXPECT_EQ(
        wagons[0].Hints,
        "Kilometerstand 900,0 (Lesen 21.03.2026 09:00) kleiner als 1.000,0 (Lesen 01.03.2026 09:00) ohne "
        "Nullstellung; Radsatz RS B zugleich an Wagen W2 Position 1, Lesen 02.03.2026 09:00 bis Lesen "
        "30.03.2026 09:00 (hier: Wagen W1 Position 1, Lesen 21.03.2026 09:00); Zähler LZ1 auch an Wagen W2 "
        "(Lesen 02.03.2026 09:00)")
        << "W2 had RS B before and after W1's read showed it";
    EXPECT_NE(wagons[1].Hints.find("Radsatz RS B zugleich an Wagen W1"), std::string::npos)
        << wagons[1].Hints;
    EXPECT_NE(wagons[1].Hints.find("Zähler LZ1 auch an Wagen W1"), std::string::npos) << wagons[1].Hints;

    TWheelsetPassport b;
    ASSERT_TRUE(db.Passport("RS B", b));
    ASSERT_EQ(b.Fitments.size(), 2u);
    EXPECT_EQ(b.Fitments[0].Wagon, "W2");
    EXPECT_EQ(b.Fitments[1].Wagon, "W1");
    ASSERT_EQ(b.Changes.size(), 1u);
    EXPECT_EQ(b.Changes[0], (TWheelsetChange{"W1", 1, "RS A", "RS B", d, d + 20}));
    TWheelsetPassport a;
    ASSERT_TRUE(db.Passport("RS A", a));
    ASSERT_EQ(a.Fitments.size(), 1u);
    EXPECT_EQ(a.Fitments[0].Km, (TKmSince{}));
    TWagonBook book;
    ASSERT_TRUE(db.Book("W1", book));
    ASSERT_EQ(book.Operations.size(), 2u);
    EXPECT_EQ(book.Operations[0].At, "2026-03-01 09:00:00") << "oldest first";
    ASSERT_EQ(book.Days.size(), 20u);
    EXPECT_EQ(book.Days[0].Serial, "LZ1");
    EXPECT_EQ(book.Days[0].Seen, 20260321090000);
}

TEST_F(HistoryDatabase, AFileOfTheFleetSchemaGetsTheFiguresOfItsWagons)
{
    ASSERT_TRUE(db.Open(path));
    THistoryEntry e;
    e.At = "2026-03-01 09:00:00";
    ASSERT_FALSE(TakeMaintenanceLines(e, MaintenanceLines("W1", "LZ1", "1.000,0", "01.01.26", {"RS A"})));
    e.Logbook = {{Day(2026, 2, 1), 900, 10}, {Day(2026, 2, 28), 1000, 100}};
    ASSERT_TRUE(db.Record(e));
    db.Close();
    // As the version before wrote it: no figures, no fitments.
    RunSql(path, R"sql(
DROP TABLE logbook_raw; DROP TABLE fitments; DROP INDEX operations_serial;
ALTER TABLE wagons DROP COLUMN pace; ALTER TABLE wagons DROP COLUMN km_il; ALTER TABLE wagons DROP COLUMN unknown_il;
ALTER TABLE wagons DROP COLUMN km_is1; ALTER TABLE wagons DROP COLUMN unknown_is1;
ALTER TABLE wagons DROP COLUMN km_is2; ALTER TABLE wagons DROP COLUMN unknown_is2;
ALTER TABLE wagons DROP COLUMN hints;
PRAGMA user_version = 4;)sql");
    ASSERT_TRUE(db.Open(path));
    std::vector<TWagonSummary> wagons;
    ASSERT_TRUE(db.Wagons(wagons));
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(wagons[0].KmSinceIL, (TKmSince{110, 0, 56}));
    EXPECT_DOUBLE_EQ(*wagons[0].Pace, 55);
    TWheelsetPassport a;
    ASSERT_TRUE(db.Passport("RS A", a));
    EXPECT_EQ(a.Fitments.size(), 1u);
}

}  // namespace
}  // namespace odoline
