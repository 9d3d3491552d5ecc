// odoline-counter-sim: a mileage counter on a pseudo-terminal, for tests, benchmarks, the
// demo and training. See usage() for the command line.
#include "CounterState.h"
#include "Faults.h"
#include "Protocol.h"
#include "Pty.h"

#include "protocol/Commands.h"
#include "protocol/Frame.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/prctl.h>
#include <utility>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace odoline::sim {
namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux

// A request that stops arriving for this long is dropped; the program always sends a
// whole frame at once, so this only clears line garbage.
constexpr auto InterByteTimeout = std::chrono::milliseconds(50);
// One byte on a 19200-baud 8N1 line: start bit, 8 data bits, stop bit.
constexpr auto ByteTime = std::chrono::nanoseconds(10'000'000'000LL / 19200);
// Noise around a frame: never a frame delimiter, so the program must skip it.
const Bytes NoiseBefore = {0x00, 0x55, 0xAA, 0x20, 0xFF};
const Bytes NoiseAfter = {0x0D, 0x0A, 0x00};

struct Options {
    std::filesystem::path state, portDir, control;
    std::filesystem::path secondState;  // a second counter behind the same adapter; empty: none
    long switchAfter = -1;              // requests the first counter serves before the second one does
    int port = 0;
    bool pace = false;
    double turnaroundMs = 1;
    std::vector<std::string> faults;
    bool trace = false;
    std::string makeSample;
    std::string sampleEnd;
};

void Usage(std::ostream& out)
{
    out << "Aufruf: odoline-counter-sim --state DATEI --port-dir ORDNER --port N [--pace]\n"
           "                           [--turnaround-ms T] [--fault ART]... [--control DATEI] [--trace]\n"
           "                           [--second-state DATEI2 [--switch-after N]]\n"
           "        odoline-counter-sim --make-sample sample|full-logbook --state DATEI\n"
           "                           [--sample-end TT.MM.JJ]\n"
           "\n"
           "Ein Zähler für Tests und Schulung an einem Pseudo-Terminal, verlinkt als ORDNER/COM<N>;\n"
           "meldet 'ready COM<N> <tty>'. Sein Zustand steht in DATEI (JSON).\n"
           "  --pace             antwortet im Takt einer echten Leitung mit 19200 Baud\n"
           "  --turnaround-ms T  Bedenkzeit des Zählers vor jeder Antwort (Vorgabe 1)\n"
           "  --fault ART        lässt den Zähler sich falsch verhalten (siehe unten); mehrfach möglich\n"
           "  --control DATEI    Fehlerarten, die SIGHUP neu einliest (eine je Zeile)\n"
           "  --trace            jeden Rahmen auf die Standardfehlerausgabe\n"
           "  --second-state DATEI2  ein zweiter Zähler hinter demselben Lesegerät, in DATEI2 wie der\n"
           "                     erste in DATEI, je mit eigenem Handshake und eigenen Anfragezählern;\n"
           "                     das Lesegerät zeigt auf den ersten, bis es umgesetzt wird (SIGUSR2,\n"
           "                     oder nach N Anfragen an den ersten mit --switch-after N)\n"
           "  --make-sample      legt einen Beispielwagen an (full-logbook: 2191 Fahrtenbuchtage)\n"
           "\n"
           "SIGTERM/SIGINT: Zustand speichern, Verweis entfernen, Ende mit 0.\n"
           "SIGHUP: die Fehlerarten durch die Zeilen der Steuerdatei ersetzen.\n"
           "SIGUSR1: bedienen, was anliegt, dann den Zustand mit den Anfragezählern speichern.\n"
           "SIGUSR2: bedienen, was anliegt, dann das Lesegerät auf den anderen Zähler umsetzen.\n"
           "Alle drei werden in DATEI.ack quittiert: die Zahl der bisher bearbeiteten Signale, dann\n"
           "'ok' oder der Fehler.\n"
           "\n"
           "Fehlerart ART: art[:code=XXXX|:addr=XXXX][:times=N][:ms=N][:reply=TEXT]\n"
           "  Arten: no-reply, bad-checksum, wrong-length, stall (ms=, Vorgabe 1000, beendet von der\n"
           "         nächsten Anfrage), noise, refuse-handshake (reply=, Vorgabe 'no'), write-not-stored,\n"
           "         write-altered, hangup,\n"
           "         keep-running-time (eine Nullstellung, die die Laufzeit stehen lässt)\n";
}

[[noreturn]] void UsageError(const std::string& why)
{
    std::cerr << "odoline-counter-sim: " << why << "\n";
    Usage(std::cerr);
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        try {
            if (a == "--state")
                o.state = value(i);
            else if (a == "--port-dir")
                o.portDir = value(i);
            else if (a == "--port")
                o.port = std::stoi(value(i));
            else if (a == "--pace")
                o.pace = true;
            else if (a == "--turnaround-ms")
                o.turnaroundMs = std::stod(value(i));
            else if (a == "--fault")
                o.faults.push_back(value(i));
            else if (a == "--control")
                o.control = value(i);
            else if (a == "--trace")
                o.trace = true;
            else if (a == "--second-state")
                o.secondState = value(i);
            else if (a == "--switch-after")
                o.switchAfter = std::stol(value(i));
            else if (a == "--make-sample")
                o.makeSample = value(i);
            else if (a == "--sample-end")
                o.sampleEnd = value(i);
            else if (a == "--help" || a == "-h") {
                Usage(std::cout);
                std::exit(0);
            } else
                UsageError("unknown option " + a);
        } catch (const std::logic_error&) {  // stoi/stod
            UsageError(a + ": not a number");
        }
    }
    if (o.state.empty())
        UsageError("--state is required");
    if (o.makeSample.empty() && (o.portDir.empty() || o.port < 1))
        UsageError("--port-dir and --port (1 or more) are required");
    if (o.turnaroundMs < 0)
        UsageError("--turnaround-ms must not be negative");
    if (o.switchAfter != -1 && (o.switchAfter < 0 || o.secondState.empty()))
        UsageError("--switch-after takes a count of 0 or more and needs --second-state");
    return o;
}

timespec ToTimespec(Clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Absolute sleeps do not drift with the time spent computing the reply.
void SleepUntil(Clock::time_point t)
{
    const timespec ts = ToTimespec(t);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string s;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, " %02X", v);
        s += b;
    }
    return s;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A counter behind the adapter: what it holds, how it answers, and the file it is kept in.
struct Counter {
    Counter(CounterState s, std::filesystem::path f) : state(std::move(s)), engine(state), file(std::move(f))
    {
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    CounterState state;
    CounterEngine engine;  // answers from state, and keeps its own handshake
    std::filesystem::path file;
};

class Simulator {
public:
    // counters: the first, and the second behind the same adapter when there is one.
    Simulator(Options options, std::vector<std::unique_ptr<Counter>> counters, FaultList faults, int signalFd)
        : opt_(std::move(options)), counters_(std::move(counters)), faults_(std::move(faults)),
          signalFd_(signalFd)
    {
        line_ = std::make_unique<PtyLine>(opt_.portDir, opt_.port);
    }

    int Run()
    {
        std::cout << "ready " << line_->PortName() << " " << line_->SlavePath() << std::endl;
        while (running_) {
            pollfd fds[2] = {{signalFd_, POLLIN, 0}, {line_->Fd(), POLLIN, 0}};
            const int r = poll(fds, 2, PollTimeoutMs());
            if (r < 0 && errno != EINTR)
                return Fail("poll", 1);
            if (fds[1].revents & POLLIN)
                ReadLine();
            else if (fds[1].revents & (POLLHUP | POLLERR))
                SleepUntil(Clock::now() + std::chrono::milliseconds(10));  // no client: never spin
            if (fds[0].revents & POLLIN)
                HandleSignals();
            if (parser_.Pending() && Clock::now() - lastByte_ >= InterByteTimeout)
                parser_.Reset();
        }
        Save();
        line_->Close();
        return 0;
    }

private:
    int PollTimeoutMs() const
    {
        if (!parser_.Pending())
            return -1;
        const auto left = lastByte_ + InterByteTimeout - Clock::now();
        return static_cast<int>(
            std::max<long>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }

    int Fail(const char* what, int code)
    {
        std::cerr << "odoline-counter-sim: " << what << ": " << std::strerror(errno) << "\n";
        return code;
    }

    // Reads everything the line holds and serves each complete request in turn.
    void ReadLine()
    {
        std::uint8_t buf[512];
        std::vector<Request> requests;
        while (line_->Fd() >= 0) {
            const ssize_t n = ::read(line_->Fd(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;  // drained; EIO only while no client has the port open
            lastByte_ = Clock::now();
            requests.clear();
            parser_.Feed(std::span(buf, static_cast<std::size_t>(n)), requests);
            for (const Request& r : requests) {
                if (line_->Fd() < 0)
                    return;
                Serve(r, lastByte_);
            }
        }
    }

    // The counter the adapter faces now; --switch-after moves it once the first has served
    // its requests.
    Counter& Facing()
    {
        if (opt_.switchAfter >= 0 && !switchedByCount_ && active_ == 0 &&
            servedByFirst_ >= opt_.switchAfter) {
            switchedByCount_ = true;
            active_ = 1;
        }
        return *counters_[active_];
    }

    void Serve(const Request& r, Clock::time_point arrived)
    {
        Counter& counter = Facing();
        servedByFirst_ += active_ == 0 ? 1 : 0;
        ++counter.state.requests[CodeText(r.code)];
        Trace('>', r);
        if (faults_.Take(r, {FaultKind::Hangup})) {
            std::cerr << "odoline-counter-sim: line closed by fault (request " << CodeText(r.code) << ")\n";
            line_->Close();
            parser_.Reset();
            return;
        }
        std::optional<Fault> fault;
        WriteMode mode = WriteMode::Store;
        std::optional<std::string> refusal;
        if (counter.engine.IsAcceptedWrite(r)) {
            fault = faults_.Take(
                r, {FaultKind::WriteNotStored, FaultKind::WriteAltered, FaultKind::KeepRunningTime});
            if (fault)
                mode = fault->kind == FaultKind::WriteNotStored ? WriteMode::Ignore
                       : fault->kind == FaultKind::WriteAltered ? WriteMode::Alter
                                                                : WriteMode::KeepRunningTime;
        } else if (r.code == cmd::Handshake.Code) {
            fault = faults_.Take(r, {FaultKind::RefuseHandshake});
            if (fault)
                refusal = fault->reply;
        }
        const Answer answer = counter.engine.Handle(r, mode, refusal);
        if (answer.changed)
            Save(counter);
        if (!answer.reply)
            return;
        if (!fault)
            fault = faults_.Take(r, {FaultKind::NoReply, FaultKind::BadChecksum, FaultKind::WrongLength,
                                     FaultKind::Stall, FaultKind::Noise});
        SendReply(*answer.reply, fault, r, arrived);
    }

    // fault: the fault chosen for this request, if any; only the reply faults act here.
    void SendReply(Bytes payload, const std::optional<Fault>& fault, const Request& r,
                   Clock::time_point arrived)
    {
        auto is = [&](FaultKind kind) { return fault && fault->kind == kind; };
        if (is(FaultKind::NoReply))
            return;
        if (is(FaultKind::WrongLength))
            payload.pop_back();
        Bytes frame = BuildReplyFrame(payload);
        if (is(FaultKind::BadChecksum))
            frame[frame.size() - 2] ^= 0xFF;  // the checksum byte
        if (is(FaultKind::Noise)) {
            frame.insert(frame.begin(), NoiseBefore.begin(), NoiseBefore.end());
            frame.insert(frame.end(), NoiseAfter.begin(), NoiseAfter.end());
        }
        if (opt_.pace) {
            const auto turnaround = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(opt_.turnaroundMs));
            SleepUntil(arrived + ByteTime * static_cast<long>(r.frameBytes) + turnaround +
                       ByteTime * static_cast<long>(frame.size()));
        }
        if (opt_.trace)
            std::cerr << "<" << Hex(frame) << "\n";
        if (is(FaultKind::Stall))
            Stall(frame, fault->stallMs);
        else
            Write(frame);  // one write: the program reads a frame with no gap inside
    }

    // Everything but the end byte, then the pause, which the program's next request or a
    // signal from the test cuts short. A request means the program gave up on the frame: the
    // end byte then goes out in one write with the next reply, so that it cannot end the
    // program's next read early. Waiting for the request rather than a fixed time keeps the
    // cut frame a cut frame when a busy machine delays the program longer than the pause.
    void Stall(const Bytes& frame, int stallMs)
    {
        Write(std::span(frame).first(frame.size() - 1));
        const auto until = Clock::now() + std::chrono::milliseconds(stallMs);
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {line_->Fd(), POLLIN, 0}};
        for (auto now = Clock::now(); now < until; now = Clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            if (poll(fds, 2, static_cast<int>(left)) > 0)
                break;
        }
        if (fds[1].revents & POLLIN)
            tail_.assign(frame.end() - 1, frame.end());
        else
            Write(std::span(frame).last(1));
    }

    void Write(std::span<const std::uint8_t> data)
    {
        Bytes bytes = std::exchange(tail_, {});
        bytes.insert(bytes.end(), data.begin(), data.end());
        if (line_->Fd() < 0)
            return;
        ssize_t n;
        do {
            n = ::write(line_->Fd(), bytes.data(), bytes.size());
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(bytes.size()))
            std::cerr << "odoline-counter-sim: reply not written whole (" << n << " of " << bytes.size()
                      << ")\n";
    }

    void Trace(char direction, const Request& r) const
    {
        if (opt_.trace)
            std::cerr << direction << " " << CodeText(r.code) << Hex(r.args) << "\n";
    }

    void HandleSignals()
    {
        bool hup = false, usr1 = false;
        int usr2 = 0;
        signalfd_siginfo info;
        while (::read(signalFd_, &info, sizeof info) == sizeof info) {
            if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT)
                running_ = false;
            hup |= info.ssi_signo == SIGHUP;
            usr1 |= info.ssi_signo == SIGUSR1;
            usr2 += info.ssi_signo == SIGUSR2 ? 1 : 0;
        }
        if (!running_ || (!hup && !usr1 && !usr2))
            return;
        // Requests already on the line are served first, so a test that waits for the
        // acknowledgement sees every request it made before signalling.
        if (line_->Fd() >= 0)
            ReadLine();
        std::string status = "ok";
        if (hup)
            status = ReloadFaults();
        if (usr2 && counters_.size() < 2)
            status = "error: no second counter (--second-state) to move the adapter to";
        else if (usr2 % 2 == 1)
            active_ = 1 - active_;  // each signal moves the adapter once
        if (usr1)
            Save();
        Acknowledge(status);
    }

    std::string ReloadFaults()
    {
        if (opt_.control.empty())
            return "error: no control file was given";
        try {
            // A missing control file means no faults. A bad line keeps the faults as they were.
            faults_.Replace(ParseFaultLines(ReadFile(opt_.control)));
            return "ok";
        } catch (const FaultSpecError& e) {
            std::cerr << "odoline-counter-sim: " << e.what() << "\n";
            return std::string("error: ") + e.what();
        }
    }

    void Acknowledge(const std::string& status)
    {
        const std::string ack = opt_.state.string() + ".ack";
        const std::string temp = ack + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << ++acks_ << "\n" << status << "\n";
        }
        std::rename(temp.c_str(), ack.c_str());
    }

    void Save()
    {
        for (const auto& counter : counters_)
            Save(*counter);
    }

    void Save(const Counter& counter)
    {
        try {
            SaveState(counter.state, counter.file);
        } catch (const StateError& e) {
            std::cerr << "odoline-counter-sim: " << e.what() << "\n";
        }
    }

    Options opt_;
    std::vector<std::unique_ptr<Counter>> counters_;
    std::size_t active_ = 0;  // the counter the adapter faces
    long servedByFirst_ = 0;
    bool switchedByCount_ = false;
    FaultList faults_;
    RequestParser parser_;
    std::unique_ptr<PtyLine> line_;
    int signalFd_;
    Clock::time_point lastByte_{};
    Bytes tail_;  // the end of a stalled frame, still to be sent
    long acks_ = 0;
    bool running_ = true;
};

int MakeSample(const Options& o)
{
    const std::size_t entries = o.makeSample == "full-logbook" ? LogbookCapacity
                                : o.makeSample == "sample"     ? 365
                                                               : 0;
    if (entries == 0)
        UsageError("--make-sample takes sample or full-logbook");
    const ShortDate end = o.sampleEnd.empty() ? Yesterday() : ParseShortDate(o.sampleEnd);
    SaveState(SampleWagon(entries, end), o.state);
    return 0;
}

int Main(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv);
    try {
        if (!o.makeSample.empty())
            return MakeSample(o);
    } catch (const StateError& e) {
        UsageError(e.what());
    }

    FaultList faults;
    try {
        for (const auto& spec : o.faults)
            faults.Add(ParseFault(spec));
        if (!o.control.empty() && std::filesystem::exists(o.control))
            for (auto& f : ParseFaultLines(ReadFile(o.control)))
                faults.Add(std::move(f));
    } catch (const FaultSpecError& e) {
        UsageError(e.what());
    }

    // Signals arrive as readable data in the poll loop, never in the middle of a reply.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("odoline-counter-sim: signalfd");
        return 1;
    }

    try {
        std::vector<std::unique_ptr<Counter>> counters;
        for (const auto& file : {o.state, o.secondState}) {
            if (file.empty())
                continue;
            CounterState state;
            if (std::filesystem::exists(file)) {
                state = LoadState(file);
            } else {
                state = DefaultWagon();
                SaveState(state, file);
            }
            counters.push_back(std::make_unique<Counter>(std::move(state), file));
        }
        std::filesystem::create_directories(o.portDir);
        Simulator sim(o, std::move(counters), std::move(faults), signalFd);
        return sim.Run();
    } catch (const std::exception& e) {
        std::cerr << "odoline-counter-sim: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace
}  // namespace odoline::sim

int main(int argc, char** argv)
{
    // Paced replies are timed to the microsecond; the default 50 us timer slack would blur them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return odoline::sim::Main(argc, argv);
}
