/*
 * Checks the CSV export of maintenance and logbook data. This covers the order and form of the
 * maintenance lines, and file names built from an action word, the wagon number and a time stamp.
 * It also covers how name parts are cleaned so that paths stay in the export folder, and how lines
 * are written in CP1252 with CRLF. File tests run in the ExportFolder fixture, whose folder lies
 * under a TTempDir root. WriteLinesCp1252 reports its outcome as a TResult with an ok flag and a
 * message. On systems other than Windows, links placed at the target name and at its .tmp name
 * must be replaced, not followed.
 */
#include "record/ExportFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace odoline;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

TMaintenanceScreen SampleScreen()
{
    // Each screen entry holds its value in Text, Number or Day, depending on the field.
    TMaintenanceScreen s;
    s["Halter"].Text = "Muster-Güterwagen GmbH";
    s["Wagennummer"].Text = " 31 80 4951 123-4";
    // Wheelsets 5 and 6 stay blank to show that empty values still produce a line.
    const char* const wheelsets[] = {"RS-1001", "RS-1002", "RS-1003", "RS-1004", "", ""};
    const char* const offsets[] = {"0", "100", "0", "0", "", ""};
    for (int n = 1; n <= 6; ++n) {
        s["Radsatznummer" + std::to_string(n)].Text = wheelsets[n - 1];
        s["DifferenzRadsatz" + std::to_string(n) + "/km"].Text = offsets[n - 1];
    }
    s["RadsatznummerLLZ"].Number = 2;
    s["SerienNrLLZ"].Text = "2010-0001";
    s["LetzteIL"].Day = DayNumber({2015, 3, 1});
    // EmptyDate here is what produces the '-' in the export.
    s["LetzteIS1"].Day = EmptyDate;
    s["LetzteIS2"].Day = DayNumber({2009, 8, 24});
    s["WerkstattNrIL"].Text = "NB1012";
    s["WerkstattNrIS1"].Text = "-";
    s["WerkstattNrIS2"].Text = "X99";
    s["RadDMR"].Text = "905";
    s["Kilometerstand"].Text = "12.345,6";
    s["LetzteFahrt"].Text = "03.03.15";
    s["Laufzeit"].Text = "    2:05";
    s["TempoMax"].Text = "85";
    s["TemperaturMax"].Text = "-12";
    s["Batterie"].Number = 86;
    s["Batteriedatum"].Text = "05.03.14";
    s["Nullstellung Datum"].Text = "01.03.15";
    s["Nullstellung Uhrzeit"].Text = "09:30";
    s["Bearbeiter"].Text = "Meier";
    return s;
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportFolder : public ::testing::Test {
protected:
    // Runs before each test. dir_ is declared after root_, so root_ already exists when dir_ is
    // built from it.
    void SetUp() override { fs::create_directories(dir_); }
    // Ends in '/', so ExportFilePath can append the name without adding a separator.
    std::string Dir() const { return dir_.string() + "/"; }

    const test::TTempDir root_{"odoline-export-test"};
    const fs::path dir_ = root_ / "export";
};

}  // namespace

TEST(ExportFiles, MaintenanceLinesInOrder)
{
    // The export order is not the order in which the screen was filled: the DifferenzRadsatz lines
    // come after LetzteFahrt. Days go out as short dates, with EmptyDate as '-', and Batterie gets
    // a percent sign. Text values, blanks included, go out as entered.
    const Lines expected = {
        "Halter;Muster-Güterwagen GmbH",
        "Wagennummer; 31 80 4951 123-4",
        "Radsatznummer1;RS-1001",
        "Radsatznummer2;RS-1002",
        "Radsatznummer3;RS-1003",
        "Radsatznummer4;RS-1004",
        "Radsatznummer5;",
        "Radsatznummer6;",
        "RadsatznummerLLZ;2",
        "SerienNrLLZ;2010-0001",
        "LetzteIL;01.03.15",
        "LetzteIS1;-",
        "LetzteIS2;24.08.09",
        "WerkstattNrIL;NB1012",
        "WerkstattNrIS1;-",
        "WerkstattNrIS2;X99",
        "RadDMR;905",
        "Kilometerstand;12.345,6",
        "LetzteFahrt;03.03.15",
        "DifferenzRadsatz1/km;0",
        "DifferenzRadsatz2/km;100",
        "DifferenzRadsatz3/km;0",
        "DifferenzRadsatz4/km;0",
        "DifferenzRadsatz5/km;",
        "DifferenzRadsatz6/km;",
        "Laufzeit;    2:05",
        "TempoMax;85",
        "TemperaturMax;-12",
        "Batterie;86%",
        "Batteriedatum;05.03.14",
        "Nullstellung Datum;01.03.15",
        "Nullstellung Uhrzeit;09:30",
        "Bearbeiter;Meier",
    };
    TMaintenanceScreen s = SampleScreen();
    EXPECT_EQ(MaintenanceLines(s), expected);

    // No wheelset button down: that line is left out.
    s["RadsatznummerLLZ"].Number = 0;
    Lines without = expected;
    // Index 8 is the RadsatznummerLLZ line. A Number of 0 removes only that line.
    without.erase(without.begin() + 8);
    EXPECT_EQ(MaintenanceLines(s), without);
}

TEST(ExportFiles, FileNames)
{
    const char* stamp = "20251208-143015";
    struct Case {
        std::string_view action;
        const char* wagon;
        const char* maintenance;
        const char* logbook;
    };
    // A name is the caption word, the action word, the cleaned wagon number, '_', the stamp and
    // .csv. The second row shows that blanks and control bytes at the ends of the wagon number are
    // dropped, while one between digits becomes '_'. Slashes, backslashes and reserved characters
    // become '_'. A wagon number made only of dots becomes underscores, so '..' followed by the
    // joining '_' gives three. An empty wagon number leaves only the joining '_'. Non-ASCII
    // letters are kept.
    const Case cases[] = {
        {ActionWordRead, "31 80 4951 123-4", "Wartung lesen 31 80 4951 123-4_20251208-143015.csv",
         "Fahrten lesen 31 80 4951 123-4_20251208-143015.csv"},
        {ActionWordWrite,
         " \t31\x01"
         "80\x01 ",
         "Wartung schreiben 31_80_20251208-143015.csv", "Fahrten schreiben 31_80_20251208-143015.csv"},
        {ActionWordRead, "../../etc/x", "Wartung lesen .._.._etc_x_20251208-143015.csv",
         "Fahrten lesen .._.._etc_x_20251208-143015.csv"},
        {ActionWordRead, "..\\x", "Wartung lesen .._x_20251208-143015.csv",
         "Fahrten lesen .._x_20251208-143015.csv"},
        {ActionWordRead, "a:b*c?d\"e<f>g|h", "Wartung lesen a_b_c_d_e_f_g_h_20251208-143015.csv",
         "Fahrten lesen a_b_c_d_e_f_g_h_20251208-143015.csv"},
        {ActionWordRead, "..", "Wartung lesen ___20251208-143015.csv",
         "Fahrten lesen ___20251208-143015.csv"},
        {ActionWordRead, "", "Wartung lesen _20251208-143015.csv", "Fahrten lesen _20251208-143015.csv"},
        {ActionWordRead, "Wägen", "Wartung lesen Wägen_20251208-143015.csv",
         "Fahrten lesen Wägen_20251208-143015.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaintenanceFileName(c.action, c.wagon, stamp), c.maintenance) << c.wagon;
        EXPECT_EQ(LogbookFileName(c.action, c.wagon, stamp), c.logbook) << c.wagon;
    }
}

TEST(ExportFiles, SafeNamesStayInTheExportFolder)
{
    struct Case {
        const char* text;
        const char* safe;
    };
    // A part made only of dots becomes the same number of underscores, so it can never name the
    // folder or its parent. Dots between other characters stay. '/', '\' and DEL become '_'. An
    // empty part stays empty.
    const Case cases[] = {
        {".", "_"}, {"..", "__"},        {"...", "___"}, {"a.b", "a.b"},
        {"", ""},   {"a/b\\c", "a_b_c"}, {"\x7F", "_"},  {"ä", "ä"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileNamePart(c.text), c.safe) << c.text;

    EXPECT_EQ(TrimWagonNumber("\t 31 80 \r\n"), "31 80");
    EXPECT_EQ(ExportFilePath("/data/export/", "x.csv"), "/data/export/x.csv");
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    EXPECT_EQ(ExportFilePath("/data/export", "x.csv"), "/data/export" + separator + "x.csv")
        << "a missing separator is the platform's";
    // ExportFilePath cleans the name again itself, and there an empty name becomes '_'.
    EXPECT_EQ(ExportFilePath("/data/export/", "../x.csv"), "/data/export/.._x.csv");
    EXPECT_EQ(ExportFilePath("/data/export/", ".."), "/data/export/__");
    EXPECT_EQ(ExportFilePath("/data/export/", ""), "/data/export/_");
}

TEST_F(ExportFolder, WritesCp1252WithCrLfAfterEveryLine)
{
    const std::string path = ExportFilePath(Dir(), "Wartung lesen x_20251208-143015.csv");
    // The final empty line still gets its CRLF. ü and € each come out as one CP1252 byte.
    const TResult r = WriteLinesCp1252(path, {"Halter;Müller €", "Wagennummer;x", ""}, true);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadBytes(path), "Halter;M\xFCller \x80\r\nWagennummer;x\r\n\r\n");

    // With no lines the file becomes empty and the earlier content is gone.
    ASSERT_TRUE(WriteLinesCp1252(path, {}, true).ok);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(ExportFolder, ReplacesAnExistingFile)
{
    const std::string path = ExportFilePath(Dir(), "f.csv");
    // With either value of the last argument, a longer old file must be fully replaced, with no
    // leftover tail.
    for (bool removeFirst : {true, false}) {
        std::ofstream(path, std::ios::binary) << "a much longer old content\r\n";
        const TResult r = WriteLinesCp1252(path, {"neu"}, removeFirst);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ReadBytes(path), "neu\r\n") << removeFirst;
    }
}

TEST_F(ExportFolder, FailureIsAResult)
{
    // A missing folder.
    const std::string missing = ExportFilePath((dir_ / "missing").string(), "f.csv");
    // Writing into a folder that does not exist fails and creates no file.
    TResult r = WriteLinesCp1252(missing, {"x"}, true);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(fs::exists(missing));

    // The name is taken by a folder, empty or not: it is left alone.
    fs::create_directories(dir_ / "taken" / "inside");
    // The target is a folder, once empty and once holding a subfolder. For both flag values the
    // write fails and the folder stays a folder.
    for (const fs::path& folder : {dir_ / "taken", dir_ / "taken" / "inside"})
        for (bool removeFirst : {true, false}) {
            r = WriteLinesCp1252(folder.string(), {"x"}, removeFirst);
            EXPECT_FALSE(r.ok) << folder;
            EXPECT_FALSE(r.message.empty());
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        }
}

TEST_F(ExportFolder, WagonNumberCannotLeaveTheFolder)
{
    // Covers parent steps with either slash, a bare '..' and an absolute path. After cleaning,
    // each file must land directly in dir_.
    for (const char* wagon : {"../evil", "..\\evil", "..", "/tmp/evil"}) {
        const std::string name = MaintenanceFileName(ActionWordRead, wagon, "20251208-143015");
        const std::string path = ExportFilePath(Dir(), name);
        ASSERT_TRUE(WriteLinesCp1252(path, {"x"}, true).ok) << wagon;
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(Dir()).parent_path()) << wagon;
        EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << wagon;
    }
    // Counts the root's entries other than dir_. A file that escaped the export folder would show
    // up here.
    std::size_t outside = 0;
    for (const auto& e : fs::directory_iterator(root_.Path()))
        outside += e.path() != dir_;
    EXPECT_EQ(outside, 0U);
}

TEST(ExportFiles, ResultMessageTexts)
{
    // Message lines are separated by a lone '\r', and the path stands on a line of its own.
    EXPECT_EQ(ResultMessageText(TResultMessageKind::SaveFailed, "/data/export/Wartung lesen x_1.csv"),
              "Der Datensatz \r/data/export/Wartung lesen x_1.csv\r konnte nicht geschrieben werden!");
    EXPECT_EQ(ResultMessageText(TResultMessageKind::UnexpectedError),
              "Ein unerwarteter Fehler ist aufgetreten!\rDie Daten werden nicht exportiert.");
    EXPECT_EQ(MaintenanceCaption, "Wartungsdaten");
    EXPECT_EQ(LogbookCaption, "Fahrtenbuch");
}

#ifndef _WIN32  // pipes, links and permission bits
// Another user who may write into the export folder plants links at the name the next
// export goes to and at the name its temporary file used to have: the files they point to
// stay as they are.
TEST_F(ExportFolder, PlantedLinksAreNeverWrittenThrough)
{
    // victim.txt lies outside the export folder. Each round restores its content and points both
    // the target and its .tmp name at it.
    const fs::path victim = root_.Path() / "victim.txt";
    for (bool removeFirst : {true, false}) {
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << "victim";
        const std::string path =
            ExportFilePath(Dir(), MaintenanceFileName(ActionWordRead, "4711", "20261214-093005"));
        fs::remove(path);
        fs::remove(path + ".tmp");
        fs::create_symlink(victim, path);
        fs::create_symlink(victim, path + ".tmp");
        const TResult r = WriteLinesCp1252(path, {"Halter;x"}, removeFirst);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ReadBytes(victim.string()), "victim") << removeFirst;
        // symlink_status looks at the name itself. A regular file there means the link was
        // replaced, not written through.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(ReadBytes(path), "Halter;x\r\n");
    }
}
#endif
