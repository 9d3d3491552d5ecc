// What the operations leave in the history, against the counter simulator.
#include "EditRules.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "WriteWorkflow.h"
#include "ZeroingWorkflow.h"
#include "history/HistoryPending.h"
#include "record/Dates.h"
#include "support/ReadOnlyFile.h"
#include "text/TextLines.h"
#include "upkeep/Wheelsets.h"

#include <sqlite3.h>

using namespace odoline;
using namespace odoline::test;

namespace {

// Confirms every zeroing at once: the access code is passed as both values, so they match, and the
// operator name is fixed; the tests look for that name in zeroing entries.
struct Dialog : INullstellungDialog {
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        return {NullstellungOkResult(zugangscode, zugangscode, "Meier"), zugangscode, "Meier"};
    }
};

// The sample file's wagon number; every history query below is keyed on it.
constexpr const char* Wagon = "338047952183";

class HistoryTest : public WorkflowFixture {
protected:
    // The history as another program sees it.
    void Load(const std::string& path)
    {
        THistoryDatabase db;
        // An ASSERT inside this void helper only leaves Load; the test carries on after a failure.
        ASSERT_TRUE(db.Open(path)) << path;
        ASSERT_TRUE(db.Operations(Wagon, ops));
        ASSERT_TRUE(db.Logbook(Wagon, days));
    }
    std::string HistoryPath() const { return HistoryDatabasePath(folders); }
    // Counts the messages shown under HistoryCaption; the tests expect none, or one however many
    // operations failed.
    int HistoryMessages() const
    {
        return static_cast<int>(std::count_if(env.messages.begin(), env.messages.end(),
                                              [](const auto& m) { return m.caption == HistoryCaption; }));
    }
    std::vector<THistoryOperation> ops;
    std::vector<TLogbookDay> days;
};

}  // namespace

TEST_F(HistoryTest, AReadAWriteAndAZeroingLeaveThreeEntriesAndTheDaysBeforeTheZeroingStay)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    core->Record.Screen.BesitzerEdit.SetText("Neuer Halter GmbH");
    EditChange(core->Record, core->Record.Screen.BesitzerEdit);
    ASSERT_TRUE(DatenSchreibenExecute(*core));
    Dialog dialog;
    ASSERT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);

    Load(HistoryPath());
    // Operations come newest first: ops[0] is the zeroing, ops[2] the read.
    ASSERT_EQ(ops.size(), 3u);
    const THistoryOperation& zero = ops[0];
    const THistoryOperation& write = ops[1];
    const THistoryOperation& read = ops[2];

    EXPECT_EQ(read.Kind, THistoryKind::Read);
    EXPECT_EQ(read.At, "2026-12-14 09:30:05");
    EXPECT_EQ(read.Serial, "LZ190417");
    EXPECT_FALSE(read.Firmware.empty());
    EXPECT_EQ(read.File, "Wartung lesen 338047952183_20261214-093005.csv");
    // The stored record is the export file's lines after decoding, so it can be compared with the
    // file line by line.
    EXPECT_EQ(read.Record, SplitLines(DecodeTextFile(ExportFile(read.File))))
        << "the record as the file holds it";
    EXPECT_DOUBLE_EQ(read.Km.value_or(0), 77711.2);

    EXPECT_EQ(write.Kind, THistoryKind::Write);
    EXPECT_EQ(write.Serial, "LZ190417");
    EXPECT_EQ(write.Record.at(0), "Halter;Neuer Halter GmbH");
    // rfind(prefix, 0) == 0 is a prefix test; the time part of the write's file name is left open.
    EXPECT_EQ(write.File.rfind("Wartung schreiben 338047952183_", 0), 0u) << write.File;

    EXPECT_EQ(zero.Kind, THistoryKind::Zeroing);
    EXPECT_EQ(zero.Operator, "Meier");
    EXPECT_EQ(zero.Serial, "LZ190417");
    EXPECT_DOUBLE_EQ(zero.Km.value_or(-1), 0.0);
    // A zeroing writes no export file, so its entry names none.
    EXPECT_TRUE(zero.File.empty());

    // The counter's logbook gives 367 days; day 3 is kept to compare after the zeroing.
    ASSERT_EQ(days.size(), 367u);
    const TLogbookDay before = days[3];
    EXPECT_EQ(before, (TLogbookDay{DayNumber(TCivilDate{2025, 12, 16}), 547.0, 547.0}));

    // The counter's logbook now starts again; a read after the zeroing adds, and removes nothing.
    ASSERT_TRUE(DatenLesenClick(*core));
    Load(HistoryPath());
    EXPECT_EQ(ops.size(), 4u);
    ASSERT_GE(days.size(), 367u);
    // Reading the restarted logbook must leave earlier stored days as they were.
    EXPECT_EQ(days[3], before);
    std::vector<int> zeroings;
    THistoryDatabase db;
    ASSERT_TRUE(db.Open(HistoryPath()));
    // ZeroingDays lists the day numbers of the wagon's zeroings; the read day of the sample has to
    // be among them.
    ASSERT_TRUE(db.ZeroingDays(Wagon, zeroings));
    EXPECT_NE(std::find(zeroings.begin(), zeroings.end(), DayNumber(TCivilDate{2026, 12, 14})),
              zeroings.end());
    EXPECT_EQ(HistoryMessages(), 0);
}

TEST_F(HistoryTest, AWheelsetChangedAndWrittenShowsInThePassportsWithBothSpans)
{
    Start(WagonFile("sample"));
    const int readDay = DayNumber(TCivilDate{2026, 12, 14});
    ASSERT_TRUE(DatenLesenClick(*core));
    // Forty days later the workshop fits another wheelset at position 2 and writes it; twenty
    // days after that the wagon is read again.
    env.now += std::chrono::days(40);
    core->Record.Screen.RadsatzEdit2.SetText("RS 99 00001-2");
    EditChange(core->Record, core->Record.Screen.RadsatzEdit2);
    ASSERT_TRUE(DatenSchreibenExecute(*core));
    env.now += std::chrono::days(20);
    ASSERT_TRUE(DatenLesenClick(*core));

    THistoryDatabase db;
    ASSERT_TRUE(db.Open(HistoryPath()));
    TWheelsetPassport removed, fitted;
    ASSERT_TRUE(db.Passport("RS 19 04127-2", removed));
    // The fitted wheelset is found from its number in lower case, though it was entered in
    // capitals.
    ASSERT_TRUE(db.Passport("rs 99 00001-2", fitted));
    ASSERT_EQ(removed.Fitments.size(), 1u);
    EXPECT_EQ(removed.Fitments[0].Wagon, Wagon);
    EXPECT_EQ(removed.Fitments[0].Position, 2);
    EXPECT_EQ(removed.Fitments[0].FirstDay, readDay);
    // The removed wheelset was last seen at the first read, not at the write that replaced it.
    EXPECT_EQ(removed.Fitments[0].LastDay, readDay);
    EXPECT_TRUE(removed.Fitments[0].CarriesCounter) << "the sample's counter sits on wheelset 2";
    ASSERT_EQ(fitted.Fitments.size(), 1u);
    EXPECT_EQ(fitted.Fitments[0].Position, 2);
    EXPECT_EQ(fitted.Fitments[0].FirstDay, readDay + 40) << "from the write";
    EXPECT_EQ(fitted.Fitments[0].FirstKind, THistoryKind::Write);
    EXPECT_EQ(fitted.Fitments[0].LastDay, readDay + 60) << "to the read after it";
    // The 20 days from the write to the next read are split between days with known and unknown
    // kilometres.
    EXPECT_EQ(fitted.Fitments[0].Km.KnownDays + fitted.Fitments[0].Km.UnknownDays, 20);
    for (const TWheelsetPassport* p : {&removed, &fitted}) {
        ASSERT_EQ(p->Changes.size(), 1u);
        // The one change, with its old and new numbers, the last day the old one was seen and the
        // write's day, shows in both passports alike.
        EXPECT_EQ(p->Changes[0],
                  (TWheelsetChange{Wagon, 2, "RS 19 04127-2", "RS 99 00001-2", readDay, readDay + 40}));
    }
    // The other wheelsets stayed: one fitment each over the whole time.
    TWheelsetPassport first;
    // The wheelset at position 1 keeps one fitment to the last read and no changes.
    ASSERT_TRUE(db.Passport("RS 19 04127-1", first));
    ASSERT_EQ(first.Fitments.size(), 1u);
    EXPECT_EQ(first.Fitments[0].LastDay, readDay + 60);
    EXPECT_TRUE(first.Changes.empty());
}

TEST_F(HistoryTest, AWriteWhoseReadAfterwardsFailsIsRecordedWithTheValuesItConfirmed)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    core->Record.Screen.BesitzerEdit.SetText("Neuer Halter GmbH");
    EditChange(core->Record, core->Record.Screen.BesitzerEdit);
    sim->SetFaults({"no-reply:code=00C0"});  // the firmware version: the read after the write stops at once
    // WriteRecord reports the write and the read after it apart, so a failed read after a good
    // write still counts as written.
    const TWriteOutcome outcome = WriteRecord(*core, std::nullopt);
    ASSERT_TRUE(outcome.Written);
    ASSERT_FALSE(outcome.ReadAgain);

    Load(HistoryPath());
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::Write);
    EXPECT_EQ(ops[0].Serial, "LZ190417");
    EXPECT_EQ(ops[0].Record.at(0), "Halter;Neuer Halter GmbH");
    // Row 10 shows that rows the write confirmed are stored too, not only the edited one.
    EXPECT_EQ(ops[0].Record.at(10), "LetzteIL;05.07.26") << "a date confirmed by the write";
    EXPECT_TRUE(ops[0].File.empty()) << "not the earlier read's file";
}

TEST_F(HistoryTest, AZeroingWithoutAReadInThisRunAsksTheCounterWhoItIs)
{
    Start(WagonFile("sample"));
    // The record on screen is not this counter's: nothing of it goes into the entry.
    core->Record.Screen.WagenEdit.SetText("999999999999");
    Dialog dialog;
    ASSERT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Ok);
    Load(HistoryPath());
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::Zeroing);
    EXPECT_EQ(ops[0].Serial, "LZ190417");
    EXPECT_EQ(ops[0].Operator, "Meier");
    EXPECT_TRUE(ops[0].Record.empty());
    EXPECT_DOUBLE_EQ(ops[0].Km.value_or(-1), 0.0) << "read back after the zeroing";
}

TEST_F(HistoryTest, AZeroingCutShortByClosingTheWindowIsRecordedBeforeItEnds)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    // The window is closed while the zeroing reads back the zeroing time: the counter is
    // zeroed, and the exchanges that ask it again who it is do not run any more.
    core->Counter.Link.SetFrameObserver([this](bool sent, const Bytes& bytes) {
        if (sent && bytes.size() > 2 && bytes[1] == 0x00 && bytes[2] == 0x19)
            core->Counter.CancelRequested = true;
    });
    Dialog dialog;
    EXPECT_THROW(NullBtnClick(*core, dialog), EOperationCancelled);
    // The cancelled run must still clear OperationRunning.
    EXPECT_FALSE(core->Counter.OperationRunning);

    THistoryDatabase db;
    ASSERT_TRUE(db.Open(HistoryPath()));
    ASSERT_TRUE(db.Operations(Wagon, ops)) << "the counter told who it is before it was zeroed";
    ASSERT_EQ(ops.size(), 2u) << "the zeroing beside the read before it";
    EXPECT_EQ(ops[1].Kind, THistoryKind::Read);
    EXPECT_EQ(ops[0].Kind, THistoryKind::Zeroing);
    EXPECT_EQ(ops[0].Operator, "Meier");
    EXPECT_TRUE(ops[0].Record.empty());
}

TEST_F(HistoryTest, ImportingTheExpectedFilesOfTheReadGivesTheSameEntry)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    Load(HistoryPath());
    // Copies, because ops and days are filled again from the imported database.
    const auto readOps = ops;
    const auto readDays = days;

    THistoryDatabase imported;
    // A separate folder, so the import never touches the history the read wrote.
    ASSERT_TRUE(imported.Open(root.SubFolder("imported") + "Verlauf.sqlite"));
    const TImportReport report = ImportExportFiles(imported, {ODOLINE_EXPECTED_DIR});
    ASSERT_TRUE(report.Database) << report.Database.message;
    EXPECT_TRUE(report.Problems.empty()) << ImportReportText(report);
    ASSERT_TRUE(imported.Operations(Wagon, ops));
    ASSERT_TRUE(imported.Logbook(Wagon, days));

    ASSERT_EQ(ops.size(), 1u);
    ASSERT_EQ(readOps.size(), 1u);
    // A file does not hold the firmware; everything else is the same.
    EXPECT_TRUE(ops[0].Firmware.empty());
    ops[0].Firmware = readOps[0].Firmware;
    EXPECT_EQ(ops[0].At, readOps[0].At);
    EXPECT_EQ(ops[0].Record, readOps[0].Record);
    EXPECT_EQ(ops[0].Km, readOps[0].Km);
    EXPECT_EQ(ops[0].Serial, readOps[0].Serial);
    EXPECT_EQ(ops[0].File, readOps[0].File);
    EXPECT_EQ(days, readDays);
    std::vector<TWagonSummary> a, b;
    ASSERT_TRUE(imported.Wagons(b));
    THistoryDatabase recorded;
    ASSERT_TRUE(recorded.Open(HistoryPath()));
    ASSERT_TRUE(recorded.Wagons(a));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // std::tie compares the listed summary fields in one expression and names them all on failure.
    EXPECT_EQ(std::tie(a[0].Wagon, a[0].LastAt, a[0].Km, a[0].IL, a[0].IS1, a[0].IS2, a[0].Avg90, a[0].Days),
              std::tie(b[0].Wagon, b[0].LastAt, b[0].Km, b[0].IL, b[0].IS1, b[0].IS2, b[0].Avg90, b[0].Days));
}

TEST_F(HistoryTest, TheFirstUseImportsWhatTheExportFolderHeld)
{
    Start(WagonFile("sample"));
    // A read of an earlier day, saved before there was a history.
    for (const auto& f : std::filesystem::directory_iterator(ODOLINE_EXPECTED_DIR)) {
        std::string name = f.path().filename().string();
        // Each expected file carries 20261214 in its name; renaming it to 20250101 makes it look
        // like the export of an earlier read.
        name.replace(name.find("20261214"), 8, "20250101");
        std::filesystem::copy_file(f.path(), folders.ExportDir + name);
    }
    ASSERT_TRUE(DatenLesenClick(*core));
    Load(HistoryPath());
    ASSERT_EQ(ops.size(), 2u);
    // The imported entry is the older one, at the same time of day on the earlier date.
    EXPECT_EQ(ops[1].At, "2025-01-01 09:30:05");
    EXPECT_FALSE(ops[0].Firmware.empty()) << "the read's own entry, not its imported files";
}

namespace {

// One way of breaking the history file before the reads: make damages the file at path and may
// push steps to undo afterwards.
struct TBrokenHistory {
    const char* name;
    std::function<void(const std::string& path, std::vector<std::function<void()>>& undo)> make;
    // Lets gtest show the case's name in test output.
    friend void PrintTo(const TBrokenHistory& c, std::ostream* os) { *os << c.name; }
};

}  // namespace

class BrokenHistory : public HistoryTest, public ::testing::WithParamInterface<TBrokenHistory> {};

TEST_P(BrokenHistory, IsReportedOnceAndTheReadsStillExport)
{
    Start(WagonFile("sample"));
    // The folder must exist before make writes the history file into it.
    std::filesystem::create_directories(folders.UserDataDir);
    std::vector<std::function<void()>> undo;
    GetParam().make(HistoryPath(), undo);
    // The read-only case may call GTEST_SKIP inside make, which only marks the test, so the body
    // has to return here itself.
    if (IsSkipped())
        return;
    // A short busy wait, so the locked case gives up quickly.
    core->Context.History.SetBusyTimeoutMs(50);

    for (int i = 0; i < 2; ++i) {
        // Two reads a minute apart give export files of different names; four files means both
        // reads exported despite the broken history.
        env.now = ReadMoment() + std::chrono::minutes(i);
        ASSERT_TRUE(DatenLesenClick(*core)) << "read " << i;
    }
    EXPECT_EQ(ExportFiles().size(), 4u);
    // Two failed reads still give a single history message.
    ASSERT_EQ(HistoryMessages(), 1);
    const auto& m = *std::find_if(env.messages.begin(), env.messages.end(),
                                  [](const auto& m) { return m.caption == HistoryCaption; });
    EXPECT_EQ(m.text.rfind("Der Verlauf konnte nicht ", 0), 0u) << m.text;
    EXPECT_NE(m.text.find("Die Exportdateien sind davon nicht betroffen."), std::string::npos);
    // Undo steps run last-in first-out, after all checks.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

INSTANTIATE_TEST_SUITE_P(
    History, BrokenHistory,
    ::testing::Values(TBrokenHistory{"corrupt",
                                     [](const std::string& path, auto&) {
                                         // 8192 identical bytes: a file at the path that is not a
                                         // valid database.
                                         std::ofstream(path, std::ios::binary) << std::string(8192, '\x5a');
                                     }},
                      TBrokenHistory{"locked",
                                     [](const std::string& path, auto& undo) {
                                         sqlite3* other = nullptr;
                                         sqlite3_open(path.c_str(), &other);
                                         // This connection keeps its exclusive transaction open,
                                         // and with it the lock, until the undo step closes it.
                                         sqlite3_exec(
                                             other,
                                             "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)",
                                             nullptr, nullptr, nullptr);
                                         undo.push_back([other] { sqlite3_close(other); });
                                     }},
                      TBrokenHistory{"read-only",
                                     [](const std::string& path, auto& undo) {
                                         {
                                             // A valid database with the import marked done, so
                                             // the reads do not start an import of the export
                                             // folder.
                                             THistoryDatabase db;
                                             ASSERT_TRUE(db.Open(path));
                                             ASSERT_TRUE(db.SetImportDone());
                                         }
                                         sqlite3* other = nullptr;
                                         sqlite3_open(path.c_str(), &other);
                                         // Rollback journal mode leaves no journal file beside the
                                         // database after a transaction, so only the one file
                                         // remains to be made read-only.
                                         sqlite3_exec(other, "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                                                      nullptr);
                                         sqlite3_close(other);
                                         auto file = std::make_shared<ReadOnlyFile>(path);
                                         if (!file->Ok())
                                             GTEST_SKIP() << "no read-only file on this file system";
                                         // The lambda holds the shared pointer, so the
                                         // ReadOnlyFile object lives until the undo list is
                                         // cleared.
                                         undo.push_back([file] {});
                                     }}),
    NameOfCase());

// What a write or a zeroing that broke off changed goes into the history as well: the values
// confirmed and the one sent without confirmation; a zeroing command that went out but was
// not confirmed.
TEST_F(HistoryTest, AWriteThatBrokeOffAndAnUnconfirmedZeroingAreRecorded)
{
    Start(WagonFile("sample"));
    ASSERT_TRUE(DatenLesenClick(*core));
    auto& s = core->Record.Screen;
    s.BesitzerEdit.SetText("Neuer Halter GmbH");
    EditChange(core->Record, s.BesitzerEdit);
    // The write stops at the IL workshop row; the rows before it were confirmed.
    sim->SetFaults({"write-altered:addr=4026"});  // the IL workshop (row 4) reads back altered
    EXPECT_FALSE(DatenSchreibenExecute(*core));
    // A second fault for the zeroing that follows: the command goes out but is not stored.
    sim->SetFaults({"write-not-stored:code=0015"});
    Dialog dialog;
    EXPECT_EQ(NullBtnClick(*core, dialog), TZeroingResult::Failed);

    Load(HistoryPath());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::ZeroingUnconfirmed);
    EXPECT_EQ(HistoryKindText(ops[0].Kind), "Nullstellung (nicht bestätigt)");
    EXPECT_EQ(ops[0].Operator, "Meier");
    // Km stays empty because the counter never confirmed 0 km.
    EXPECT_FALSE(ops[0].Km) << "the counter did not confirm 0 km";
    EXPECT_EQ(ops[1].Kind, THistoryKind::WriteBroken);
    EXPECT_EQ(ops[1].Serial, "LZ190417");
    EXPECT_EQ(ops[1].Record, (std::vector<std::string>{"Halter;Neuer Halter GmbH", "Wagennummer;338047952183",
                                                       "LetzteIL;05.07.26"}))
        << "the rows confirmed before the first that was not";
    // The row sent without a confirmation is kept apart from the confirmed ones.
    EXPECT_EQ(ops[1].Unconfirmed, std::vector<std::string>{"WerkstattNrIL;D-1473"});
    EXPECT_EQ(ops[2].Kind, THistoryKind::Read);
}

// The history is locked by another program for longer than the write waits: the read's
// entry is kept beside it, the message says so, and it arrives at the next start.
TEST_F(HistoryTest, AnEntryTheLockedHistoryCannotTakeArrivesAtTheNextStart)
{
    Start(WagonFile("sample"));
    std::filesystem::create_directories(folders.UserDataDir);
    {
        THistoryDatabase db;
        ASSERT_TRUE(db.Open(HistoryPath()));
        // Marking the import done first keeps the read from starting an import into the locked
        // file.
        ASSERT_TRUE(db.SetImportDone());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(HistoryPath().c_str(), &other), SQLITE_OK);
    // The exclusive transaction is held through the whole read, longer than the 50 ms wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    core->Context.History.SetBusyTimeoutMs(50);
    ASSERT_TRUE(DatenLesenClick(*core));
    ASSERT_EQ(HistoryMessages(), 1);
    const auto& m = *std::find_if(env.messages.begin(), env.messages.end(),
                                  [](const auto& m) { return m.caption == HistoryCaption; });
    EXPECT_NE(m.text.find("wird beim nächsten Start oder Vorgang nachgetragen"), std::string::npos) << m.text;
    // The entry the database would not take is kept as one file in a folder beside it.
    const std::string kept = PendingEntriesFolder(HistoryPath());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept), std::filesystem::directory_iterator()),
              1);
    // The lock goes before the next start, so the kept entry can be applied.
    sqlite3_close(other);

    // The next start.
    core.reset();
    // A new core on the same folders stands for the next start of the program.
    core = std::make_unique<TMainFormCore>(env, store, folders, sim->Config());
    // Opening the history applies the kept entries; the folder is empty afterwards and the entry
    // has its logbook days.
    ASSERT_TRUE(OpenHistory(core->Context));
    Load(HistoryPath());
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Kind, THistoryKind::Read);
    EXPECT_EQ(ops[0].File, "Wartung lesen 338047952183_20261214-093005.csv");
    EXPECT_EQ(days.size(), 367u) << "with its logbook";
    EXPECT_TRUE(std::filesystem::is_empty(kept));
}
