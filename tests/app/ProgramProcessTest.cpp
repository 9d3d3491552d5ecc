// The program started as a real process: single instance per user and the fatal start-up
// error.
#include "SingleInstance.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own home, runtime and port folders under a temporary directory. Every process
// started is kept in started and ended in TearDown.
class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir + "/home");
        fs::create_directories(dir + "/run");
        fs::create_directories(dir + "/ports");
        // A user's runtime folder is meant to be accessible only by that user.
        chmod((dir + "/run").c_str(), 0700);
    }
    void TearDown() override
    {
        // Each process gets up to 5 s after terminate, then kill and another 5 s, before it is
        // deleted.
        for (QProcess* p : started) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();  // by its own process id
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
            delete p;
        }
    }
    // The environment starts empty, so only these variables reach the program. It runs offscreen
    // without a display, and info output of two logging categories is turned on; the tests read
    // the program's messages from standard error.
    QProcessEnvironment Env() const
    {
        QProcessEnvironment env;
        env.insert("HOME", QString::fromStdString(dir + "/home"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir + "/run"));
        env.insert("ODOLINE_PORT_DIR", QString::fromStdString(dir + "/ports"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "odoline.instance.info=true;odoline.startup.info=true");
        env.insert("PATH", qEnvironmentVariable("PATH"));
        return env;
    }
    QProcess* Start(const QProcessEnvironment& env, QStringList args = {})
    {
        // The process is recorded before it starts, so TearDown ends it even when the start
        // expectation fails.
        auto* p = new QProcess;
        started.push_back(p);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(ODOLINE_EXE, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Waits until the process has written text on standard error; keeps what it read.
    static bool WaitForStderr(QProcess* p, QByteArray& seen, const char* text, int timeoutMs)
    {
        // seen accumulates across calls, so a later call with the same buffer also finds text read
        // earlier. It gives up once the time is over or the process has ended, then reports
        // whether the text was seen.
        QElapsedTimer t;
        t.start();
        while (!seen.contains(text)) {
            if (t.elapsed() > timeoutMs || p->state() == QProcess::NotRunning)
                return seen.contains(text);
            p->waitForReadyRead(100);
            seen += p->readAllStandardError();
        }
        return true;
    }

    // dir is derived from tmp's path, so tmp is declared first.
    const odoline::test::TTempDir tmp{"odoline-proc"};
    const std::string dir = tmp.Path().string();
    std::vector<QProcess*> started;
};

}  // namespace

TEST_F(ProgramProcess, SecondStartRaisesTheFirstAndEndsWithZero)
{
    QProcess* first = Start(Env());
    QByteArray firstErr;
    ASSERT_TRUE(WaitForStderr(first, firstErr, "main window shown", 20000)) << firstErr.constData();

    // The second start ends normally with 0 and shows no window, while the first logs that it was
    // raised and keeps running.
    QProcess* second = Start(Env());
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(second->readAllStandardError().contains("main window shown"));

    EXPECT_TRUE(WaitForStderr(first, firstErr, "main window raised", 10000)) << firstErr.constData();
    EXPECT_EQ(first->state(), QProcess::Running);
    // The data folders, named after the program's folder.
    const std::string app = fs::path(ODOLINE_EXE).parent_path().filename().string();
    EXPECT_TRUE(fs::is_directory(dir + "/home/.config/" + app));
    EXPECT_TRUE(fs::is_directory(dir + "/home/Documents/" + app + "/Export/Archiv"));
    EXPECT_FALSE(fs::exists(dir + "/home/Documents/" + app + "/Help"));
}

TEST_F(ProgramProcess, AnotherUsersRuntimeFolderDoesNotBlock)
{
    // Another user has another runtime folder: a copy there starts its own window.
    QProcess* first = Start(Env());
    QByteArray firstErr;
    ASSERT_TRUE(WaitForStderr(first, firstErr, "main window shown", 20000)) << firstErr.constData();
    // A second runtime folder makes a separate instance: the copy shows its own window, and the
    // first gets no raise request.
    fs::create_directories(dir + "/run2");
    chmod((dir + "/run2").c_str(), 0700);
    QProcessEnvironment env = Env();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir + "/run2"));
    QProcess* other = Start(env);
    QByteArray otherErr;
    EXPECT_TRUE(WaitForStderr(other, otherErr, "main window shown", 20000)) << otherErr.constData();
    EXPECT_FALSE(firstErr.contains("raise request received"));
}

TEST_F(ProgramProcess, SecondStartWhileTheFirstIsEndingOpensAWindow)
{
    // A copy that is ending still holds the lock but answers no more: the test plays it.
    auto ending = std::make_unique<odoline::TSingleInstanceLock>(dir + "/run");
    ASSERT_EQ(ending->Acquire(), odoline::TSingleInstanceLock::Result::Acquired);
    QProcess* second = Start(Env());
    QByteArray err;
    EXPECT_FALSE(WaitForStderr(second, err, "main window shown", 1500)) << "it waits for the lock";
    EXPECT_EQ(second->state(), QProcess::Running) << "and does not end without a window";
    ending.reset();  // the first copy has gone
    EXPECT_TRUE(WaitForStderr(second, err, "main window shown", 20000)) << err.constData();
}

TEST_F(ProgramProcess, MissingVariableIsFatalAndCreatesNoFolder)
{
    QProcessEnvironment env = Env();
    // Without HOME, start-up fails with a nonzero code and a message naming APPDATA. Home and
    // runtime folders stay empty.
    env.remove("HOME");
    QProcess* p = Start(env);
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_NE(p->exitCode(), 0);
    const QByteArray err = p->readAllStandardError();
    EXPECT_TRUE(err.contains("Umgebungsvariable APPDATA")) << err.constData();
    EXPECT_TRUE(fs::is_empty(dir + "/home"));
    EXPECT_TRUE(fs::is_empty(dir + "/run")) << "the single-instance check has not run";
}
