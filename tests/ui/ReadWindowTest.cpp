// The read through the real window: the same files as the headless read, and a picture.
#include "MainForm.h"
#include "ReadWorkflow.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace odoline;
using namespace odoline::test;

namespace {

// The program's environment with the clock of the workflow tests.
class TFixedClockEnvironment : public TQtEnvironment {
public:
    // Now returns the same instant on every call, so anything the read stamps with the time comes
    // out the same on every run.
    LocalDateTime Now() override
    {
        return LocalDateTime(std::chrono::local_days(std::chrono::year{2026} / 12 / 14)) +
               std::chrono::hours(9) + std::chrono::minutes(30) + std::chrono::seconds(5);
    }
    // Sleep returns at once, so waits the core asks for cost no real time.
    void Sleep(std::chrono::milliseconds) override {}
};

// The whole file is read in binary. A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(ReadWindow, LesenGivesTheFilesOfTheHeadlessRead)
{
    // The simulated counter serves the "sample" wagon file, and the preset's only line points
    // COMPORT at the simulator's port, so activation connects to it.
    CounterSim sim(WagonFile("sample"));
    TTempDir root("odoline-guiread");
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = root.SubFolder("export");
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port())};

    {
        // The form lives only inside this block, so it is destroyed before the export folder is
        // compared below.
        TMainForm form(store, folders, sim.Config(), std::make_unique<TFixedClockEnvironment>());
        form.Core().Context.Separators = {".", ","};
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // This waits up to 5000 ms for the first activation; only after it is the serial
        // connection checked.
        QTRY_VERIFY_WITH_TIMEOUT(form.Core().Activated(), 5000);
        ASSERT_TRUE(form.Core().Counter.Serial1.Connected());

        auto* lesen = qobject_cast<QToolButton*>(form.WidgetOf("LesenBtn"));
        ASSERT_NE(lesen, nullptr);
        QTest::mouseClick(lesen, Qt::LeftButton);
        // rfind with start position 0 can only match at index 0, so this is a prefix test on the
        // action button's text.
        EXPECT_EQ(form.Core().Record.Screen.ActionBtn.Text().rfind("Ok (", 0), 0U)
            << form.Core().Record.Screen.ActionBtn.Text();
        EXPECT_TRUE(lesen->isEnabled());

        // The screenshot is taken only when the variable names a folder; the test passes either
        // way.
        if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR"))
            form.grab().save(QString::fromStdString(std::string(shots) + "/after-read.png"));
    }

    const std::filesystem::path expected = ODOLINE_EXPECTED_DIR;
    std::size_t compared = 0;
    // Each expected file must have a byte-equal twin in the export folder; a missing export reads
    // as empty and fails.
    for (const auto& e : std::filesystem::directory_iterator(expected)) {
        const auto name = e.path().filename();
        EXPECT_EQ(ReadBytes(root / "export" / name), ReadBytes(e.path())) << name;
        ++compared;
    }
    // Exactly two files must be compared, so an empty or changed expected folder fails instead of
    // passing with nothing checked.
    EXPECT_EQ(compared, 2U);
}
