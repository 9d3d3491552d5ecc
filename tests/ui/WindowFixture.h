// The main window in a test: its own data folders, a port folder with a pseudo-terminal,
// the preset written as the program writes it, and the window shown and first activated.
#pragma once

#include "MainForm.h"
#include "support/PresetFile.h"
#include "support/PtyPort.h"
#include "support/TempDir.h"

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
        folders.UserDataDir = dir + "/";
        folders.HelpDir = dir + "/Help/";
        ASSERT_TRUE(port.Ok());
    }
    void TearDown() override
    {
        form.reset();
        if (keepDir_ != nullptr && std::getenv(keepDir_))
            tmp_.Keep();
    }
    // The folder stays after the test when this environment variable is set.
    void KeepDirWhen(const char* variable) { keepDir_ = variable; }

    void WritePreset(std::vector<std::string> lines)
    {
        test::WritePreset(folders.UserDataDir, std::move(lines));
    }
    // Creates and shows the window (with the given environment, or the program's own);
    // waits for its first activation.
    void ShowForm(std::unique_ptr<TQtEnvironment> env = nullptr)
    {
        form = env ? std::make_unique<TMainForm>(store, folders, port.Config(), std::move(env))
                   : std::make_unique<TMainForm>(store, folders, port.Config());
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

private:
    TTempDir tmp_{"odoline-gui"};

protected:
    const std::string dir = tmp_.Path().string();
    TPtyPort port;
    TDataFolders folders;
    TPresetStore store;
    std::unique_ptr<TMainForm> form;

private:
    const char* keepDir_ = nullptr;
};

}  // namespace odoline::test
