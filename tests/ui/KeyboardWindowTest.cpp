// The main window by keyboard: the commands' keys and their tooltips, Tab out of the logbook
// grid, undo and select all in the fields; the questions before a write and before closing
// with unsaved edits.
#include "AnsweringEnvironment.h"
#include "MainForm.h"
#include "ZeroingWorkflow.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace odoline;
using namespace odoline::test;

namespace {

// Stands in for the zeroing dialog: it counts how often Execute is called and returns a default
// answer, so Alt+N can be checked without a modal window.
struct TCountingDialog : INullstellungDialog {
    int opened = 0;
    TNullstellungAnswer Execute(const std::string&) override
    {
        ++opened;
        return {};
    }
};

class KeyboardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.UserDataDir = root.SubFolder("data");
        folders.ExportDir = root.SubFolder("export");
        folders.HelpDir = root.SubFolder("help");
        // The preset points at the simulator's port and turns on master mode, which the write and
        // zeroing keys need.
        store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port()), "MASTER=1"};
        auto environment = std::make_unique<TAnsweringEnvironment>();
        // The pointer is kept before ownership moves into the form; it stays valid as long as the
        // form lives and lets the tests set answers and read the questions asked.
        env = environment.get();
        form = std::make_unique<TMainForm>(store, folders, sim.Config(), std::move(environment));
        form->SetNullstellungDialog(&dialog);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // No key is sent before the first activation has finished and the serial port to the
        // simulator is connected.
        QTRY_VERIFY_WITH_TIMEOUT(form->Core().Activated(), 5000);
        ASSERT_TRUE(form->Core().Counter.Serial1.Connected());
    }
    // Destroys the window within the teardown, while the simulator, store and dialog it uses are
    // still alive.
    void TearDown() override { form.reset(); }

    // A key on the window as the focused control gets it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sends the key to whichever widget has focus, falling back on the window when none has
        // it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, key, modifiers);
    }
    QToolButton* Button(const char* name) { return qobject_cast<QToolButton*>(form->WidgetOf(name)); }

    CounterSim sim{WagonFile("sample")};
    TTempDir root{"odoline-keys"};
    TDataFolders folders;
    TPresetStore store;
    TCountingDialog dialog;
    TAnsweringEnvironment* env = nullptr;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(KeyboardWindow, CommandKeysDoWhatTheirButtonsDoAndTheTooltipsSaySo)
{
    auto& s = form->Core().Record.Screen;
    struct Tip {
        const char* button;
        const char* keys;
    };
    for (const Tip& t : {Tip{"LesenBtn", "F5 oder Alt+L"}, Tip{"SchreibenBtn", "Strg+S oder Alt+S"},
                         Tip{"NullBtn", "(Alt+N)"}})
        EXPECT_TRUE(form->WidgetOf(t.button)->toolTip().contains(QString::fromUtf8(t.keys)))
            << t.button << ": " << form->WidgetOf(t.button)->toolTip().toStdString();
    // The & marks the underlined letter that Alt+L uses.
    EXPECT_EQ(Button("LesenBtn")->text(), "&Lesen") << "the mnemonic underlined";
    EXPECT_EQ(Button("NullBtn")->text(), " &Nullstellung");

    // F5 reads; Alt+L reads again.
    Key(Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(
        !form->Core().Counter.RecordSerial.empty() && !form->Core().Counter.OperationRunning, 30000);
    // The comma operator syncs the simulator first, then counts requests of that code, giving the
    // baseline for the second read.
    const long firmwareRequests = (sim.Sync(), sim.RequestCount("00C0"));
    QTRY_VERIFY_WITH_TIMEOUT(Button("LesenBtn")->isEnabled(), 10000);
    Key(Qt::Key_L, Qt::AltModifier);
    // The second read must raise the count of those requests above the baseline.
    QTRY_VERIFY_WITH_TIMEOUT((sim.Sync(), sim.RequestCount("00C0")) > firmwareRequests, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Core().Counter.OperationRunning && Button("LesenBtn")->isEnabled(),
                             30000);

    // Alt+N opens the zeroing dialog.
    Key(Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(dialog.opened, 1);

    // Strg+S asks, then writes; No sends nothing.
    auto* halter = qobject_cast<QLineEdit*>(form->WidgetOf("BesitzerEdit"));
    halter->setFocus();
    halter->selectAll();
    QTest::keyClicks(halter, "Nordbahn AG");
    // One answer: the first question before the write is answered No.
    env->answers = {false};
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(env->questions.size(), 1U);
    // rfind at position 0 checks that the question starts with this text; one field was changed,
    // so one value is listed.
    EXPECT_EQ(env->questions[0].rfind("1 Wert wird geschrieben:\r", 0), 0U) << env->questions[0];
    sim.Sync();
    EXPECT_EQ(sim.RequestCount("000C"), 0) << "No: nothing written";
    // A second Strg+S asks again, and the test expects the write to follow.
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(env->questions.size(), 2U);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Core().Counter.OperationRunning, 30000);
    // Only the first 11 characters, the length of the typed text, are compared.
    EXPECT_EQ(sim.ReadState()["record"]["Halter"].get<std::string>().substr(0, 11), "Nordbahn AG");
    EXPECT_EQ(s.BesitzerEdit.ValueState(), TValueState::Read) << "read again after the write";
}

TEST_F(KeyboardWindow, TabLeavesTheLogbookGridAndUndoAndSelectAllWorkInTheFields)
{
    auto* grid = qobject_cast<QAbstractItemView*>(form->WidgetOf("FahrtenGrid"));
    // A read fills the grid with more than ten rows, so Tab has rows it could move through.
    form->DatenLesenClick();
    ASSERT_GT(grid->model()->rowCount(), 10);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        grid->setFocus();
        ASSERT_TRUE(grid->hasFocus());
        // Shift+Tab is sent as Backtab with the Shift modifier.
        QTest::keyClick(grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_FALSE(grid->hasFocus()) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " leaves the grid";
    }

    auto* wagen = qobject_cast<QLineEdit*>(form->WidgetOf("WagenEdit"));
    const QString read = wagen->text();
    wagen->setFocus();
    // The cursor goes to the end without selecting, so "7" is appended instead of replacing the
    // text.
    wagen->end(false);
    QTest::keyClicks(wagen, "7");
    EXPECT_EQ(wagen->text(), read + "7");
    QTest::keyClick(wagen, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(wagen->text(), read) << "Strg+Z undoes";
    EXPECT_EQ(form->Screen().WagenEdit.Text(), read.toStdString()) << "and the record follows";
    QTest::keyClick(wagen, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(wagen->selectedText(), read) << "Strg+A selects all";
    // Characters still pass the filters: Ctrl+V and umlauts do not.
    QTest::keyClick(wagen, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V changes nothing in the wagon field.
    EXPECT_EQ(wagen->text(), read);
}

TEST_F(KeyboardWindow, ClosingWithUnsavedEditsAsks)
{
    form->DatenLesenClick();
    auto* halter = qobject_cast<QLineEdit*>(form->WidgetOf("BesitzerEdit"));
    halter->setFocus();
    QTest::keyClicks(halter, "X");
    // The first close is answered No and must keep the window open.
    env->answers = {false};
    form->close();
    ASSERT_EQ(env->questions.size(), 1U);
    EXPECT_EQ(env->questions[0], "Die Änderungen wurden nicht an den Zähler geschrieben. Trotzdem beenden?");
    EXPECT_TRUE(form->isVisible()) << "No: the window stays";
    // The second close asks again; the test expects the window to close.
    form->close();
    EXPECT_EQ(env->questions.size(), 2U);
    EXPECT_FALSE(form->isVisible()) << "Yes: it closes";
}
