// The main window in a test: its own data folders, a port folder with a pseudo-terminal,
// the preset written as the program writes it, and the window shown and first activated.
#pragma once

#include "MainForm.h"
#include "support/PtyPort.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace odoline::test {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/odoline-gui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        folders.UserDataDir = dir + "/";
        folders.HelpDir = dir + "/Help/";
        ASSERT_TRUE(port.Ok());
        setenv("ODOLINE_PORT_DIR", port.Dir().c_str(), 1);
    }
    void TearDown() override
    {
        form.reset();
        if (keepDir_ == nullptr || !std::getenv(keepDir_))
            std::filesystem::remove_all(dir);
        unsetenv("ODOLINE_PORT_DIR");
    }
    // The folder stays after the test when this environment variable is set.
    void KeepDirWhen(const char* variable) { keepDir_ = variable; }

    void WritePreset(std::vector<std::string> lines)
    {
        TPresetStore s;
        s.FileName = folders.UserDataDir + PresetFileName;
        s.Scrambling = true;
        s.PresetText.Lines = std::move(lines);
        ASSERT_TRUE(s.Save().ok);
    }
    // Creates and shows the window (with the given environment, or the program's own);
    // waits for its first activation.
    void ShowForm(std::unique_ptr<TQtEnvironment> env = nullptr)
    {
        form = env ? std::make_unique<TMainForm>(store, folders, std::move(env))
                   : std::make_unique<TMainForm>(store, folders);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(form->Core().Activated(), 5000);
    }
    template <class T>
    T* W(const char* name)
    {
        auto* w = qobject_cast<T*>(form->WidgetOf(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A typed character that QTest::keyClicks cannot send (it takes ASCII only).
    static void SendChar(QWidget* w, const QString& text)
    {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, text, Qt::NoModifier);
    }

    std::string dir;
    TPtyPort port;
    TDataFolders folders;
    TPresetStore store;
    std::unique_ptr<TMainForm> form;

private:
    const char* keepDir_ = nullptr;
};

}  // namespace odoline::test
