// Device commands in the real window: an error ends in the program's box and the window
// goes on; closing the window during a read stops the read at its next exchange.
#include "AnsweringEnvironment.h"
#include "MainForm.h"
#include "ModalCloser.h"
#include "ZeroingWorkflow.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace odoline;
using namespace odoline::test;

namespace {

// Stands in for the zeroing confirmation: Execute answers Ok with the name "Meier", whatever text
// it is shown, so a zeroing started by a test goes ahead without anyone answering.
class TConfirmingDialog : public INullstellungDialog {
public:
    TNullstellungAnswer Execute(const std::string&) override { return {TModalResult::Ok, "", "Meier"}; }
};

// Each test calls Open first, which builds the simulated counter, the folders, the preset and the
// window in that order; TearDown removes the window before the simulator.
class OperationWindow : public ::testing::Test {
protected:
    void Open(const std::filesystem::path& wagon, CounterSimOptions options)
    {
        // The simulator comes first because both the preset's COMPORT line and the window's
        // configuration are taken from it.
        sim = std::make_unique<CounterSim>(wagon, std::move(options));
        folders.UserDataDir = root.SubFolder("data");
        folders.ExportDir = root.SubFolder("export");
        store.PresetText.Lines = {"COMPORT=" + std::to_string(sim->Port()), "MASTER=1"};
        auto environment = std::make_unique<TAnsweringEnvironment>();
        // The raw pointer is only valid while form owns the environment; the tests read the
        // questions it was asked through it.
        env = environment.get();
        form = std::make_unique<TMainForm>(store, folders, sim->Config(), std::move(environment));
        // dialog is declared before form, so it is destroyed after the window that points to it.
        form->SetNullstellungDialog(&dialog);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // Waits up to 5 s for the core to report activation; a connected first serial line is then
        // required.
        QTRY_VERIFY_WITH_TIMEOUT(form->Core().Activated(), 5000);
        ASSERT_TRUE(form->Core().Counter.Serial1.Connected());
    }
    QToolButton* Button(const char* name) { return qobject_cast<QToolButton*>(form->WidgetOf(name)); }

    void TearDown() override
    {
        // Explicit order, window then simulator. Members are destroyed in reverse, so without
        // these resets root would go before sim, and the temporary folder would be removed while
        // the simulator still exists.
        form.reset();
        sim.reset();
    }

    std::unique_ptr<CounterSim> sim;
    TTempDir root{"odoline-opwin"};
    TDataFolders folders;
    TPresetStore store;
    TConfirmingDialog dialog;
    TAnsweringEnvironment* env = nullptr;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(OperationWindow, PortFaultEndsInTheErrorBoxAndTheWindowGoesOn)
{
    // The fourth option makes the simulator drop the line on request 0015, the zeroing command
    // that the last test also counts.
    Open(WagonFile("sample"), CounterSimOptions{3, false, {}, {"hangup:code=0015"}, {}});
    // The closer is created before the command so it is already waiting when the error box comes
    // up inside NullBtnClick; it records whether it closed a box and the box's text.
    TModalCloser closer;
    form->NullBtnClick();  // the zeroing: the adapter is pulled when the counter is zeroed
    ASSERT_TRUE(closer.closed) << "the error box came up";
    EXPECT_TRUE(
        closer.text.startsWith(QStringLiteral("Die Verbindung zum Lesegerät an COM3 wurde unterbrochen.")))
        << closer.text.toStdString();

    // Everything is given back: the window goes on.
    EXPECT_TRUE(Button("LesenBtn")->isEnabled());
    EXPECT_TRUE(Button("SchreibenBtn")->isEnabled());
    EXPECT_TRUE(form->WidgetOf("NullBtn")->isEnabled());
    // Port polling must be running again after the fault.
    EXPECT_TRUE(form->findChild<QTimer*>(QStringLiteral("PortTimer"))->isActive()) << "port polling";
    EXPECT_FALSE(form->Core().Counter.OperationRunning);
    // rfind from position 0 returns 0 only if the button text begins with "Fehler (".
    EXPECT_EQ(form->Core().Record.Screen.ActionBtn.Text().rfind("Fehler (", 0), 0U);
    EXPECT_EQ(form->Core().Record.Screen.ActionBtn.ImageIndex(), TScreenModel::PicResultFailed);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no hourglass left";

    // A next command runs to its end.
    TModalCloser another;
    // another stays alive during this read, so any box the read shows is closed too.
    form->DatenLesenClick();
    EXPECT_FALSE(form->Core().Counter.OperationRunning);
    EXPECT_TRUE(Button("LesenBtn")->isEnabled());
}

TEST_F(OperationWindow, ClosingDuringAReadStopsItAtTheNextExchangeAndSavesNothing)
{
    Open(WagonFile("full-logbook"), CounterSimOptions{3, true, {}, {}, {}});
    TMainFormCore& core = form->Core();
    std::size_t linesAtConfirmation = 0;
    QElapsedTimer sinceConfirmation;
    bool readEnded = false;

    // Once the logbook is being read, the user closes the window and confirms.
    QTimer watch;
    // Every 20 ms, once at least 20 logbook lines are in, the window is closed once; a started
    // sinceConfirmation marks that it has happened.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (core.Record.Fahrtenbuch.size() < 20 || sinceConfirmation.isValid())
            return;
        // close() asks the environment about the running operation; exactly one such question is
        // expected.
        form->close();
        linesAtConfirmation = core.Record.Fahrtenbuch.size();
        sinceConfirmation.start();
    });
    watch.start(20);
    // Starting the read from a zero timer puts it inside the event loop run by QTRY_VERIFY, so the
    // watch timer fires while the read is going on; readEnded is set only when DatenLesenClick
    // returns.
    QTimer::singleShot(0, [&] {
        form->DatenLesenClick();
        readEnded = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(readEnded && !form->isVisible(), 60000);
    const qint64 ms = sinceConfirmation.elapsed();
    std::printf("closing during a read: window closed %lld ms after the confirmation\n",
                static_cast<long long>(ms));

    ASSERT_EQ(env->questions.size(), 1U);
    EXPECT_NE(env->questions[0].find("Ein Vorgang mit dem Zähler läuft noch."), std::string::npos);
    // One line more than at the close is allowed: the exchange already under way.
    EXPECT_LE(core.Record.Fahrtenbuch.size(), linesAtConfirmation + 1) << "stopped at the next exchange";
    EXPECT_LT(core.Record.Fahrtenbuch.size(), 2191U);
    EXPECT_TRUE(std::filesystem::is_empty(folders.ExportDir)) << "a read cut short leaves no file";
    EXPECT_FALSE(core.Counter.OperationRunning);
}

// "Abbrechen" beside the progress bar stops a read at its next exchange, as closing does, but
// the window stays: no file is kept, the message line says so, and the next read runs. Esc
// does the same.
TEST_F(OperationWindow, AbbrechenStopsAReadAndTheWindowGoesOn)
{
    Open(WagonFile("full-logbook"), CounterSimOptions{3, true, {}, {}, {}});
    TMainFormCore& core = form->Core();
    QWidget* panel = form->ProgressPanel();
    auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    auto* abbrechen = panel->findChild<QPushButton*>(QStringLiteral("AbbrechenBtn"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(abbrechen, nullptr);
    EXPECT_FALSE(panel->isVisible()) << "no operation, no progress bar";

    // The same cancel runs twice in one window, first with the button, then with Esc, so the
    // second pass also shows the first left the window ready.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Abbrechen");
        bool seenRunning = false;
        int maximum = -1, value = -1;
        std::size_t linesAtCancel = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // linesAtCancel is at least 20 once this pass has cancelled, so a nonzero value stops
            // any further cancel.
            if (core.Record.Fahrtenbuch.size() < 20 || linesAtCancel)
                return;
            // Sampled just before the cancel, while the read is running.
            seenRunning = panel->isVisible() && abbrechen->isEnabled();
            maximum = bar->maximum();
            value = bar->value();
            linesAtCancel = core.Record.Fahrtenbuch.size();
            if (byKey)
                QTest::keyClick(form.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(abbrechen, Qt::LeftButton);
        });
        watch.start(20);
        // Returns only after the read has stopped; the watch timer fires from events handled
        // inside it.
        form->DatenLesenClick();
        watch.stop();

        EXPECT_TRUE(seenRunning) << "the bar and its button beside the result button";
        EXPECT_EQ(maximum, 2191) << "the logbook's entries";
        EXPECT_GT(value, 0) << "the bar follows the logbook";
        EXPECT_LE(value, static_cast<int>(linesAtCancel) + 1);
        EXPECT_LE(core.Record.Fahrtenbuch.size(), linesAtCancel + 1) << "stopped at the next exchange";
        EXPECT_TRUE(std::filesystem::is_empty(folders.ExportDir)) << "a read cut short leaves no file";
        EXPECT_EQ(core.Record.Screen.SpacePanel.Text(),
                  "Lesen abgebrochen. Es wurden keine Exportdateien gespeichert.");
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(core.Counter.CancelRequested) << "the next operation runs";
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(Button("LesenBtn")->isEnabled()) << "no wait after a cancel";
        EXPECT_EQ(core.Record.Screen.ActionBtn.Text().rfind("Fehler (", 0), 0U);
    }
}

// Once the counter is told to zero, "Abbrechen" no longer stops the zeroing: the new readings
// are read and shown to the end.
TEST_F(OperationWindow, AbbrechenAfterTheZeroingCommandLetsTheZeroingEnd)
{
    Open(WagonFile("sample"), CounterSimOptions{3, false, {}, {}, {}});
    TMainFormCore& core = form->Core();
    // A read first, so the zeroing works on fresh readings.
    form->DatenLesenClick();
    auto* abbrechen = form->ProgressPanel()->findChild<QPushButton*>(QStringLiteral("AbbrechenBtn"));
    ASSERT_NE(abbrechen, nullptr);
    bool clicked = false;
    // Sees every frame; a sent frame with bytes 1 and 2 equal to 0x00 0x15 is the zeroing command,
    // and Abbrechen is clicked once at that moment.
    core.Counter.Link.SetFrameObserver([&](bool sent, const Bytes& bytes) {
        if (!clicked && sent && bytes.size() > 2 && bytes[1] == 0x00 && bytes[2] == 0x15) {
            clicked = true;
            form->AbbrechenClick();
        }
    });
    form->NullBtnClick();
    // Removed because the observer refers to locals of this test.
    core.Counter.Link.SetFrameObserver(nullptr);

    ASSERT_TRUE(clicked) << "the zeroing command was sent";
    EXPECT_EQ(sim->RequestCount("0015"), 1);
    const std::string km = core.Record.Screen.KMText.Text();
    // Either decimal separator is accepted for the zeroed reading.
    EXPECT_TRUE(km == "0,0" || km == "0.0") << "the new readings were read: " << km;
    EXPECT_EQ(core.Record.Screen.ActionBtn.ImageIndex(), TScreenModel::PicResult);
    EXPECT_FALSE(core.Counter.CancelRequested);
    EXPECT_FALSE(form->ProgressPanel()->isVisible());
}
