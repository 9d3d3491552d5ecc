// The setup editor window offscreen.
#include "SetupForm.h"

#include "ModalCloser.h"
#include "support/TempDir.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace odoline;
using odoline::test::TTempDir;

namespace {

// The temporary folder serves as both port folder and sysfs root, and the preset file is placed in
// it with the defaults loaded, so nothing on the machine affects the editor.
struct SetupFormFixture : ::testing::Test {
    void SetUp() override
    {
        config.PortDir = config.SysfsRoot = dir.Folder();  // no ports, no devices
        store.FileName = dir.Folder() + PresetFileName;
        store.Scrambling = true;
        store.PresetText.LoadDefaults();
    }
    // Runs the editor modally; action runs inside its event loop.
    int RunModal(TSetupForm& form, std::function<void()> action)
    {
        // The zero-delay timer is queued, so action runs only once ShowModal's event loop starts.
        // Action must close the dialog, or ShowModal never returns.
        QTimer::singleShot(0, &form, std::move(action));
        return form.ShowModal();
    }

    TTempDir dir{"odoline-setupform"};
    TPlatformConfig config;
    TPresetStore store;
};

}  // namespace

TEST_F(SetupFormFixture, LayoutEditSaveAndEscape)
{
    TSetupForm form(store, config);
    EXPECT_EQ(form.windowTitle(), "Setup Editor");
    EXPECT_EQ(form.size(), QSize(482, 384));
    EXPECT_EQ(form.COMBtn()->text(), "Dongle/COM Port suchen");
    EXPECT_EQ(form.AbbruchBtn()->text(), "Abbruch");
    EXPECT_EQ(form.SpeichernBtn()->text(), "Speichern");
    EXPECT_EQ(form.Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Typing changes the preset at once, line breaks included; Escape closes without saving.
    int result = RunModal(form, [&] {
        // value(4) is the fifth line. It gives an empty string if the text has fewer lines, which
        // fails the check.
        EXPECT_EQ(form.Memo()->toPlainText().split('\n').value(4), "COMPORT=3");
        form.Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(form.Memo(), "A=1");
        QTest::keyClick(form.Memo(), Qt::Key_Return);
        QTest::keyClicks(form.Memo(), "B=2");
        EXPECT_EQ(store.PresetText.Value("A"), "1");
        EXPECT_EQ(store.PresetText.Value("B"), "2");
        // setPlainText replaces the whole text in one change, and that change also reaches the
        // preset.
        form.Memo()->setPlainText(form.Memo()->toPlainText().replace("COMPORT=3", "COMPORT=8"));
        QTest::keyClick(form.Memo(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Escape rejected the dialog, yet the in-memory preset already holds 8. The file check below
    // shows nothing was written.
    EXPECT_EQ(store.PresetText.Value("COMPORT"), "8");
    EXPECT_FALSE(std::filesystem::exists(store.FileName));

    // The same form is opened a second time. Here the save button accepts it and writes the preset
    // file, which a fresh store then reloads.
    result = RunModal(form, [&] { form.SpeichernBtn()->click(); });
    EXPECT_EQ(result, QDialog::Accepted);
    TPresetStore back;
    ASSERT_TRUE(back.Reload(store.FileName, true));
    EXPECT_EQ(back.PresetText.Value("COMPORT"), "8");
}

TEST_F(SetupFormFixture, SearchPutsTheFoundPortIntoTheText)
{
    TSetupForm form(store, config);
    // The core's search is replaced by a stub that reports one port, 12, so no real discovery
    // runs.
    form.Core().search = [] {
        TDiscoveryResult r;
        r.Count = 1;
        r.Port = 12;
        r.Report = "COM12 Virtual IR-RS232\r";
        return r;
    };
    TModalCloser closer;  // the search's information box is modal too
    const int result = RunModal(form, [&] {
        form.COMBtn()->click();
        EXPECT_NE(form.Memo()->toPlainText().indexOf("COMPORT=12"), -1);
        form.AbbruchBtn()->click();
    });
    EXPECT_TRUE(closer.closed);
    // The report ends in "\r", but the box shows no "\r": a blank line separates the report from
    // the rest.
    EXPECT_EQ(closer.text, "COM12 Virtual IR-RS232\n\nwurde ins Setup eingetragen.");
    EXPECT_EQ(result, QDialog::Rejected);
    // The found port stays in the preset even though the editor was left with the cancel button.
    EXPECT_EQ(store.PresetText.Value("COMPORT"), "12");
}
