// A child process of a test: started with posix_spawn from a whole command line and
// environment, waited for up to a deadline, and stopped by its own process id, never by
// name. POSIX only (the tests that start programs do not run on Windows).
#pragma once

#include "Environment.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace odoline::test {

// Where the child's standard streams go: a file opened for it (output from the start), or,
// when empty, the test's own.
struct TChildStreams {
    std::string in, out, err;
};

class TChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess() { Stop(); }

    // Starts args[0] with exactly env ("NAME=value"); keepFd, when given, is handed to the
    // child as descriptor 3. False when it cannot start.
    bool Start(std::vector<std::string> args, std::vector<std::string> env, const TChildStreams& streams = {},
               int keepFd = -1)
    {
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (keepFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        if (!streams.in.empty())
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.in.c_str(), O_RDONLY, 0);
        const int written = O_WRONLY | O_CREAT | O_TRUNC;
        if (!streams.out.empty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.out.c_str(), written, 0600);
        if (!streams.err.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.err.c_str(), written, 0600);
        const int err = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0)
            pid_ = -1;
        return err == 0;
    }

    // Waits for the end (status as waitpid gives it); false when it still runs at the deadline.
    bool Wait(Clock::time_point deadline, int& status)
    {
        while (pid_ > 0) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Ends it at once.
    void Kill(int& status)
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    // Asks it to end, and ends it after 5 s.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        if (!Wait(Clock::now() + std::chrono::seconds(5), status))
            Kill(status);
    }

private:
    pid_t pid_ = -1;
};

// The test's own environment with extra ("NAME=value") in place of the entries of the same
// names, and without the variables named in dropped.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra,
                                                const std::vector<std::string>& dropped = {})
{
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& d : dropped)
            replaced = replaced || d == nameOf(entry);
        for (const auto& x : extra)
            replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A program run to its end.
struct TProcessRun {
    bool started = false;
    int exitCode = -1;  // -1: ended by a signal
    bool timedOut = false;
    std::string out, err;
};

// Runs args[0] with exactly env and standard input from /dev/null; its standard output and
// errors are caught in stdout.txt and stderr.txt in captureDir. Killed after timeout.
inline TProcessRun RunProcess(std::vector<std::string> args, std::vector<std::string> env,
                              const std::filesystem::path& captureDir, std::chrono::milliseconds timeout)
{
    const std::filesystem::path out = captureDir / "stdout.txt", err = captureDir / "stderr.txt";
    TProcessRun run;
    TChildProcess child;
    run.started = child.Start(std::move(args), std::move(env), {"/dev/null", out.string(), err.string()});
    if (!run.started)
        return run;
    int status = 0;
    if (!child.Wait(TChildProcess::Clock::now() + timeout, status)) {
        run.timedOut = true;
        child.Kill(status);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The output of a test's own program: no limit worth the name.
    constexpr std::size_t anySize = std::size_t(1) << 30;
    ReadWholeFile(out.string(), run.out, anySize);
    ReadWholeFile(err.string(), run.err, anySize);
    return run;
}

}  // namespace odoline::test
