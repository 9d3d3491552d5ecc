// A counter read again: the logbook entries the history holds are not asked again, and what
// the read shows and exports is byte for byte what a full read of the same counter gives.
#include "EditRules.h"
#include "LogbookRead.h"
#include "ReadWorkflow.h"
#include "WorkflowFixture.h"
#include "WriteWorkflow.h"
#include "history/HistoryImport.h"

#include <sqlite3.h>

#include <functional>
#include <map>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;

namespace {

// What a read leaves: the screen's logbook, the lines, the files, the result and the entry
// requests it made.
struct TReadOutcome {
    std::vector<std::vector<std::string>> grid;
    std::string status;
    TColor statusColour{};
    std::vector<std::string> fahrtenbuch;
    std::map<std::string, std::string> files;
    std::string caption;
    long entryRequests = 0;
};

// The state with only the first n logbook entries.
json FirstEntries(json state, std::size_t n)
{
    auto& book = state["logbook"];
    book.erase(book.begin() + static_cast<std::ptrdiff_t>(n), book.end());
    return state;
}

class RepeatReadTest : public WorkflowFixture {
protected:
    // A new start of the program on the same folders (the history stays) against a counter in
    // this state, and a read by the read button. full: with VOLL_LESEN=1.
    TReadOutcome Read(const json& state, bool full = false, const std::function<void()>& beforeRead = {})
    {
        core.reset();
        Start(state);
        if (full)
            store.PresetText.Lines.push_back("VOLL_LESEN=1");
        if (beforeRead)
            beforeRead();
        TReadOutcome o;
        EXPECT_TRUE(DatenLesenClick(*core));
        const auto& s = core->Record.Screen;
        for (int r = 0; r < s.FahrtenGrid.RowCount(); ++r)
            o.grid.push_back(s.FahrtenGrid.Row(r));
        o.status = s.FahrtenStatus.Text();
        o.statusColour = s.FahrtenStatus.Color();
        o.fahrtenbuch = core->Record.Fahrtenbuch;
        for (const std::string& name : ExportFiles()) {
            o.files[name] = ExportFile(name);
            std::filesystem::remove(folders.ExportDir + name);
        }
        o.caption = s.ActionBtn.Text();
        o.entryRequests = sim->RequestCount("00E0");
        return o;
    }

    // The same screen, lines and files (the result line and the requests may differ).
    static void ExpectSameAsFullRead(const TReadOutcome& got, const TReadOutcome& full,
                                     const std::string& what)
    {
        EXPECT_EQ(got.grid, full.grid) << what;
        EXPECT_EQ(got.status, full.status) << what;
        EXPECT_EQ(got.statusColour, full.statusColour) << what;
        EXPECT_EQ(got.fahrtenbuch, full.fahrtenbuch) << what;
        EXPECT_EQ(got.files.size(), 2u) << what;
        EXPECT_EQ(got.files, full.files) << what << ": export files byte for byte";
    }

    void ForgetHistory()
    {
        core.reset();
        std::filesystem::remove_all(folders.UserDataDir);
    }
};

}  // namespace

TEST_F(RepeatReadTest, FullLogbookWithThirtyNewDaysAsksOnlyForTheNewOnes)
{
    const json full = LoadWagon("full-logbook");
    const TReadOutcome first = Read(FirstEntries(full, full["logbook"].size() - 30));
    EXPECT_EQ(first.entryRequests, static_cast<long>(full["logbook"].size()) - 30)
        << "the first read reads all";
    EXPECT_EQ(first.caption.find("neue"), std::string::npos) << first.caption;

    const TReadOutcome repeat = Read(full);
    EXPECT_EQ(repeat.entryRequests, 2 + 30) << "the last two known entries again, then the 30 new ones";
    EXPECT_NE(repeat.caption.find(", 30 neue Tage)"), std::string::npos) << repeat.caption;
    EXPECT_EQ(repeat.caption.rfind("Ok (", 0), 0u) << repeat.caption;

    const TReadOutcome whole = Read(full, true);
    EXPECT_EQ(whole.entryRequests, static_cast<long>(full["logbook"].size())) << "VOLL_LESEN=1 reads all";
    EXPECT_EQ(whole.caption.find("neue"), std::string::npos) << whole.caption;
    ExpectSameAsFullRead(repeat, whole, "repeat read");

    // Nothing new: the two known entries are asked again, nothing else.
    const TReadOutcome again = Read(full);
    EXPECT_EQ(again.entryRequests, 2);
    EXPECT_NE(again.caption.find(", 0 neue Tage)"), std::string::npos) << again.caption;
    ExpectSameAsFullRead(again, whole, "read with nothing new");
}

// Every case in which the history's entries may not be the counter's: the whole logbook is
// read, and the outcome is a full read's. A last entry that only grew on its day is the
// counter counting on: taken, and still a full read's outcome.
TEST_F(RepeatReadTest, WhatTheHistoryCannotVouchForIsReadWhole)
{
    const json sample = LoadWagon("sample");
    const json before = FirstEntries(sample, 300);  // indexes 0..299 known
    const long all = static_cast<long>(sample["logbook"].size());
    auto changed = [&](const std::function<void(json&)>& change) {
        json s = sample;
        change(s);
        return s;
    };
    std::string historyPath;
    sqlite3* locker = nullptr;
    struct Case {
        const char* name;
        json after;
        long entryRequests;  // of the read after the first
        std::function<void()> beforeRead;
    };
    const Case cases[] = {
        {"another counter", changed([](json& s) { s["serialNumber"] = "LZ990001"; }), all, {}},
        {"zeroed since", changed([](json& s) { s["zeroingTime"]["time"] = "09:40:00"; }), all, {}},
        {"shorter logbook", FirstEntries(sample, 200), 200, {}},
        // The first of the two known entries differs: the second is not asked for.
        {"changed overlap entry", changed([](json& s) { s["logbook"][298]["km"] = 63196.9; }), 1 + all, {}},
        {"last known entry on another date",
         changed([](json& s) { s["logbook"][299]["date"] = "09.10.26"; }),
         2 + all,
         {}},
        {"last known entry grown on its day",
         changed([](json& s) { s["logbook"][299]["km"] = 63390.0; }),
         2 + all - 300,
         {}},
        {"history locked by another program", sample, all,
         [&] {
             core->Context.History.SetBusyTimeoutMs(50);
             historyPath = HistoryDatabasePath(folders);
             ASSERT_EQ(sqlite3_open(historyPath.c_str(), &locker), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(locker, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
         }},
    };
    for (const Case& c : cases) {
        ForgetHistory();
        Read(before);
        const TReadOutcome got = Read(c.after, false, c.beforeRead);
        if (locker) {
            sqlite3_close(locker);
            locker = nullptr;
        }
        EXPECT_EQ(got.entryRequests, c.entryRequests) << c.name;
        ForgetHistory();
        const TReadOutcome full = Read(c.after, true);
        ExpectSameAsFullRead(got, full, c.name);
    }
}

// The read that ends a write follows the same rule: the counter just read is not read whole.
TEST_F(RepeatReadTest, TheReadAfterAWriteAsksOnlyForWhatIsNew)
{
    const json sample = LoadWagon("sample");
    const TReadOutcome first = Read(sample);
    const long before = sim->RequestCount("00E0");
    core->Record.Screen.BesitzerEdit.SetText("Neuer Halter GmbH");
    EditChange(core->Record, core->Record.Screen.BesitzerEdit);
    ASSERT_TRUE(DatenSchreibenExecute(*core));
    EXPECT_EQ(sim->RequestCount("00E0") - before, 2);
    EXPECT_EQ(core->Record.Screen.FahrtenGrid.RowCount(), static_cast<int>(first.grid.size()));
    EXPECT_EQ(core->Record.Screen.FahrtenGrid.Row(first.grid.size() - 1), first.grid.back());
}
