#include "support/CounterSim.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace odoline::test {

namespace {

using Clock = std::chrono::steady_clock;
// Generous: a loaded 2-core machine running sanitizer builds is slow to start processes.
constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto AckTimeout = std::chrono::seconds(10);

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("counter simulator: " + what); }

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes into a ".tmp" sibling and renames it over file, so a reader of file sees either the old
// text or all of the new text, never a partly written one.
void WriteWhole(const std::filesystem::path& file, const std::string& text)
{
    const auto temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream is checked before the block closes it, so a failed write throws before the
        // rename can put a short file in place.
        if (!out)
            Fail("cannot write " + temp);
    }
    std::filesystem::rename(temp, file);
}

// One line from the pipe, waiting until the deadline.
std::string ReadLine(int fd, Clock::time_point deadline)
{
    // Reads one byte per read call so that nothing after the newline is taken out of the pipe.
    std::string line;
    char c;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The poll timeout is the time still left, but at least 1 ms, so a deadline that has
        // almost passed still gets one last poll.
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count())));
        if (r < 0 && errno == EINTR)
            continue;
        // A timeout or a failed poll goes round again, and the deadline check in the loop
        // condition ends the wait.
        if (r <= 0)
            continue;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0)
            return line;  // the simulator ended
        if (c == '\n')
            return line;
        line += c;
    }
    // The deadline passed: whatever arrived so far is returned, possibly an empty string.
    return line;
}

}  // namespace

// ODOLINE_WAGONS_DIR is a macro defined outside this file.
std::filesystem::path WagonsDir() { return ODOLINE_WAGONS_DIR; }

// For example, the name "x" gives WagonsDir() / "x.json".
std::filesystem::path WagonFile(std::string_view name) { return WagonsDir() / (std::string(name) + ".json"); }

nlohmann::json LoadWagon(std::string_view name) { return nlohmann::json::parse(ReadWhole(WagonFile(name))); }

// The constructors differ only in where the first state comes from: a wagon file is copied, JSON
// is written out, and the third also gives a second counter.
CounterSim::CounterSim(const std::filesystem::path& wagon, CounterSimOptions options)
    : options_(std::move(options))
{
    Start(std::nullopt, wagon);
}

CounterSim::CounterSim(const nlohmann::json& state, CounterSimOptions options) : options_(std::move(options))
{
    Start(state, {});
}

CounterSim::CounterSim(const nlohmann::json& state, CounterSimSecond second, CounterSimOptions options)
    : options_(std::move(options)), second_(std::move(second))
{
    Start(state, {});
}

CounterSim::~CounterSim() { Stop(); }

// Start wraps Launch so that a simulator already spawned is stopped before the exception leaves
// the constructor.
void CounterSim::Start(const std::optional<nlohmann::json>& state, const std::filesystem::path& wagon)
{
    try {
        Launch(state, wagon);
    } catch (...) {
        Stop();  // no destructor runs for a failed constructor; the folder goes with its member
        throw;
    }
}

void CounterSim::Launch(const std::optional<nlohmann::json>& state, const std::filesystem::path& wagon)
{
    // Both files live in dir_, the simulator's own folder, which is also passed to it as its port
    // folder.
    stateFile_ = dir_.Path() / "state.json";
    controlFile_ = dir_.Path() / "faults.txt";
    if (state)
        WriteWhole(stateFile_, state->dump(2));
    else if (!wagon.empty())
        std::filesystem::copy_file(wagon, stateFile_);

    std::vector<std::string> args = {
        ODOLINE_COUNTER_SIM_PATH, "--state", stateFile_.string(),           "--port-dir",
        dir_.Path().string(),     "--port",  std::to_string(options_.port), "--control",
        controlFile_.string()};
    if (options_.pace)
        args.push_back("--pace");
    // The second counter's state goes to second.json, and "--switch-after" is passed only when a
    // count is set.
    if (second_) {
        secondStateFile_ = dir_.Path() / "second.json";
        WriteWhole(secondStateFile_, second_->state.dump(2));
        args.push_back("--second-state");
        args.push_back(secondStateFile_.string());
        if (second_->switchAfter) {
            args.push_back("--switch-after");
            args.push_back(std::to_string(*second_->switchAfter));
        }
    }
    if (options_.turnaroundMs) {
        args.push_back("--turnaround-ms");
        args.push_back(std::to_string(*options_.turnaroundMs));
    }
    for (const auto& f : options_.faults) {
        args.push_back("--fault");
        args.push_back(f);
    }
    // The extra arguments come last, after every option built here.
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // With O_CLOEXEC neither end leaks into other children; the dup2 action makes out[1] the
    // child's standard output, and the copy made by dup2 does not carry close-on-exec.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        Fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The simulator relies on its signals; the test process may have changed them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE})
        sigaddset(&defaults, sig);
    // The empty mask unblocks every signal in the child, and the six listed signals get their
    // default action there.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The child inherits the test's whole environment.
    const int err = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (err != 0) {
        ::close(out[0]);
        // pid_ is reset so that the Stop called by Start's handler has no process to signal.
        pid_ = -1;
        Fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(err));
    }

    const std::string line = ReadLine(out[0], Clock::now() + StartTimeout);
    ::close(out[0]);  // the simulator writes nothing after its ready line
    const std::string expected = "ready " + PortName() + " ";
    // rfind at position 0 only tests whether line begins with expected; for example, if PortName()
    // gave "COM5", the line "ready COM5 /dev/pts/3" leaves slavePath_ as "/dev/pts/3".
    if (line.rfind(expected, 0) != 0) {
        // Stop ends the child and gives its exit status for the message.
        const int status = Stop();
        Fail("did not start (got \"" + line + "\", exit status " + std::to_string(status) + ")");
    }
    slavePath_ = line.substr(expected.size());
}

// The first token of the ".ack" file is the count of signals handled so far; a missing or
// unreadable file counts as 0.
long CounterSim::AckCount() const
{
    std::ifstream in(stateFile_.string() + ".ack");
    long n = 0;
    in >> n;
    return n;
}

// Returns the second line of the ".ack" file, the simulator's status for this signal.
std::string CounterSim::Signal(int sig)
{
    if (!Running())
        Fail("not running");
    // Callers are sequential, so the first acknowledgement after this count is ours.
    const long before = AckCount();
    ::kill(pid_, sig);
    const auto deadline = Clock::now() + AckTimeout;
    // Waits for the count to rise above its value from before the kill, checking every millisecond
    // that the child still runs, so a crash fails at once rather than after AckTimeout.
    while (AckCount() <= before) {
        if (Clock::now() > deadline)
            Fail("no acknowledgement of signal " + std::to_string(sig));
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child has just been reaped, so pid_ is cleared and Stop will not signal a
            // process id that may now be reused.
            pid_ = -1;
            Fail("ended unexpectedly");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::ifstream in(stateFile_.string() + ".ack");
    std::string count, status;
    std::getline(in, count);
    std::getline(in, status);
    return status;
}

// Each spec goes on its own line of the control file; SIGHUP makes the simulator take it up, and
// any status other than "ok" becomes the exception text.
void CounterSim::SetFaults(const std::vector<std::string>& specs)
{
    std::string text;
    for (const auto& s : specs)
        text += s + "\n";
    WriteWhole(controlFile_, text);
    const std::string status = Signal(SIGHUP);
    if (status != "ok")
        Fail(status);
}

// Unlike SetFaults and MoveAdapter, Sync ignores the status that Signal returns.
void CounterSim::Sync() { Signal(SIGUSR1); }

void CounterSim::MoveAdapter()
{
    const std::string status = Signal(SIGUSR2);
    if (status != "ok")
        Fail(status);
}

nlohmann::json CounterSim::ReadSecondState()
{
    // secondStateFile_ is set only by Launch, and only when a second counter was given.
    if (secondStateFile_.empty())
        Fail("no second counter");
    // The file is read only after the simulator has acknowledged SIGUSR1.
    Sync();
    return nlohmann::json::parse(ReadWhole(secondStateFile_));
}

nlohmann::json CounterSim::ReadState()
{
    Sync();
    return nlohmann::json::parse(ReadWhole(stateFile_));
}

std::map<std::string, long> CounterSim::RequestCounts()
{
    // at throws when the state has no "requests" member.
    return ReadState().at("requests").get<std::map<std::string, long>>();
}

long CounterSim::RequestCount(std::string_view code)
{
    const auto counts = RequestCounts();
    const auto it = counts.find(std::string(code));
    // A code that was never requested counts as 0.
    return it == counts.end() ? 0 : it->second;
}

int CounterSim::Stop()
{
    // Once the child has ended, further calls return the stored status and send no signal.
    if (pid_ <= 0)
        return exitStatus_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    pid_t r;
    // Polls every 2 ms for up to 10 s after SIGTERM.
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (r == 0) {  // hung: never leave a stray process behind
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    // Death by a signal is reported as 128 plus the signal number, as shells do; for example,
    // SIGKILL (9) gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitStatus_;
}

}  // namespace odoline::test
