// The device link through the real serial port: exact request bytes on a bare
// pseudo-terminal, and every command, attempt count and fault against the counter simulator.
#include "ExchangeLog.h"
#include "link/LinkIR232.h"
#include "protocol/Checksum.h"
#include "support/CounterSim.h"
#include "support/PtyPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A bare pseudo-terminal as COM5: the test plays the counter byte by byte.
class LinePeer {
public:
    LinePeer()
    {
        // The test keeps the master side of a raw pseudo-terminal and acts as the counter through
        // it.
        const TRawPty pty = OpenRawPty();
        master_ = pty.master;
        // The slave is linked as "COM5" inside the temp dir, so a `TComPort` built on that dir
        // opens it by name.
        fs::create_symlink(pty.slave, dir_.Path() / "COM5");
    }
    ~LinePeer() { ::close(master_); }
    const fs::path& Dir() const { return dir_.Path(); }
    // The bytes of one request: waits up to a second for the first, then 50 ms of silence.
    Bytes ReadRequest()
    {
        Bytes out;
        // The first byte may take up to a second to arrive. After that, 50 ms without input ends
        // the request, so two requests sent closer together would be read as one.
        int timeoutMs = 1000;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return out;
            std::uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return out;
            out.insert(out.end(), buf, buf + n);
            timeoutMs = 50;
        }
    }
    // The result is deliberately discarded. A short or failed write shows up as a mismatch in the
    // test that made it.
    void Write(const Bytes& b) { (void)!::write(master_, b.data(), b.size()); }

private:
    TTempDir dir_{"odoline-line"};
    int master_ = -1;
};

TLinkHooks NoWaits()
{
    // An empty message hook and a wait hook that returns at once, so retries and pauses cost no
    // real time.
    return TLinkHooks{{}, [](std::chrono::milliseconds) {}, {}};
}

// The program's port, open on a bare line as COM5.
class LinkOnTheLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.SetPortName("COM5");
        port.Open();
        ASSERT_TRUE(port.Connected()) << port.LastOpenError();
    }

    // `peer` is declared before `port` because `port` is built from `peer.Dir()`, and members are
    // built in declaration order.
    LinePeer peer;
    TComPort port{peer.Dir().string()};
};

// The program's port and link on the simulator's line.
struct OnSimulator {
    explicit OnSimulator(const json& state, CounterSimOptions options = {}) : sim(state, std::move(options))
    {
        Open();
    }
    explicit OnSimulator(const fs::path& wagon, CounterSimOptions options = {})
        : sim(wagon, std::move(options))
    {
        Open();
    }
    void Open()
    {
        port.SetPortName(sim.PortName());
        port.Open();
    }
    // `sim`, `port` and `link` are built in this order: the port needs the simulator's folder, and
    // the link needs the port.
    CounterSim sim;
    TComPort port{sim.PortDir()};
    TLinkIR232 link{port, NoWaits()};
};

}  // namespace

TEST_F(LinkOnTheLine, RequestFramesAreExact)
{
    int messages = 0;
    TLinkIR232 link(port, TLinkHooks{[&] { ++messages; }, [](std::chrono::milliseconds) {}, {}});

    // The code string is read as four hex digits and goes out as two bytes after the first one. An
    // empty text argument adds no bytes.
    link.SendTextFrame("00C0", "");
    EXPECT_EQ(peer.ReadRequest(), (Bytes{0x7B, 0x00, 0xC0, 0x3F, 0x7D}));
    link.SendDataFrame("000C", {});
    EXPECT_EQ(peer.ReadRequest(), (Bytes{0x7B, 0x00, 0x0C, 0x59, 0x7D}));
    link.SendWordFrame("00E0", 5);
    EXPECT_EQ(peer.ReadRequest(), (Bytes{0x7B, 0x00, 0xE0, 0x05, 0x00, 0x4A, 0x7D}));
    // A lower-case hex code is accepted: "401e" goes out as 0x40 0x1E.
    link.SendTextFrame("401e", std::string(1, '\x08'));
    const Bytes lower = peer.ReadRequest();
    ASSERT_EQ(lower.size(), 6U);
    EXPECT_EQ(lower[1], 0x40);
    EXPECT_EQ(lower[2], 0x1E);
    // Text arguments go out in code page 1252; what it cannot hold becomes "?".
    link.SendTextFrame("0014", "ä€₼");  // ä € and U+20BC
    const Bytes text = peer.ReadRequest();
    ASSERT_EQ(text.size(), 8U);
    EXPECT_EQ(Bytes(text.begin() + 3, text.begin() + 6), (Bytes{0xE4, 0x80, '?'}));
    EXPECT_EQ(messages, 5) << "pending messages are processed before every request";
    // A code of three digits, or one with a non-hex digit, throws `EConvertError`.
    EXPECT_THROW(link.SendTextFrame("00C", ""), EConvertError);
    EXPECT_THROW(link.SendTextFrame("00G0", ""), EConvertError);
}

TEST_F(LinkOnTheLine, TraceSwitchWritesEveryFrameInHexOnStderr)
{
    for (const bool trace : {false, true}) {
        TLinkIR232 link(port, NoWaits(), trace);
        testing::internal::CaptureStderr();
        link.SendTextFrame("00C0", "");
        peer.ReadRequest();
        peer.Write({0x7B, 0x4F, 0x6B, 0x59, 0x7D});
        // The pause gives the peer's reply time to arrive before `ReadInput` reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        link.ReadInput();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  trace ? "> 7B 00 C0 3F 7D\n< 7B 4F 6B 59 7D\n" : "");
    }
}

TEST_F(LinkOnTheLine, VerifiedWritesSendTheExactBytes)
{
    std::vector<std::chrono::milliseconds> waits;
    // A real wait, so that the write request and the read-back arrive apart.
    TLinkIR232 link(port, TLinkHooks{{},
                                     [&](std::chrono::milliseconds ms) {
                                         waits.push_back(ms);
                                         // The wait really sleeps. This keeps the write and the
                                         // read-back more than 50 ms apart, so `ReadRequest` sees
                                         // them as two requests.
                                         std::this_thread::sleep_for(ms);
                                     },
                                     {}});

    struct Case {
        const char* name;
        std::function<bool()> write;
        Bytes request;
        Bytes readBackRequest;
        Bytes readBackReply;
    };
    const Case cases[] = {
        {"field RadsatznummerLLZ",
         [&] { return link.WriteField("RadsatznummerLLZ", "1"); },
         {0x7B, 0x40, 0xD9, 0x02, 0x31, 0x20, 0x20, 0x7D},
         {0x7B, 0x40, 0xD8, 0x02, 0xD1, 0x7D},
         {0x31, 0x20}},
        {"wheel diameter",
         [&] { return link.WriteWheelDiameter("905"); },
         Bytes{0x7B, 0x00, 0x11, 0x89, 0x03, CalcChecksum(Bytes{0x00, 0x11, 0x89, 0x03}), 0x7D},
         {0x7B, 0x00, 0x01, CalcChecksum(Bytes{0x00, 0x01}), 0x7D},
         {0x89, 0x03}},
        {"zeroing",
         [&] { return link.ZeroCounter("08.12.25114:30:15"); },
         Bytes{0x7B, 0x00, 0x15, 0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F,
               CalcChecksum(Bytes{0x00, 0x15, 0x08, 0x0C, 0x19, 0x01, 0x0E, 0x1E, 0x0F}), 0x7D},
         {0x7B, 0x00, 0x05, CalcChecksum(Bytes{0x00, 0x05}), 0x7D},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        waits.clear();
        // The write call blocks until its exchange is over, so a second thread plays the counter.
        // It answers the handshake, reads the write request, then answers the read-back.
        std::thread counter([&] {
            EXPECT_EQ(peer.ReadRequest(), (Bytes{0x7B, 0x00, 0x0C, 0x59, 0x7D})) << c.name;
            peer.Write({0x7B, 0x4F, 0x6B, 0x59, 0x7D});
            EXPECT_EQ(peer.ReadRequest(), c.request) << c.name;
            EXPECT_EQ(peer.ReadRequest(), c.readBackRequest) << c.name;
            peer.Write(BuildReplyFrame(c.readBackReply));
        });
        EXPECT_TRUE(c.write()) << c.name;
        counter.join();
        // Each verified write waits once, 150 ms, between the write and its read-back.
        EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(150)}) << c.name;
    }
}

TEST(LinkOnSimulator, DecodesEveryReading)
{
    json state;
    // -10 and 246 share one byte. The two readings must decode it as signed and as unsigned.
    state["maxTemperature"] = -10;  // the byte 0xF6
    state["maxSpeed"] = 246;        // the same byte, unsigned
    state["wheelDiameter"] = 905;
    state["kilometres"] = 12.5;
    state["zeroingTime"] = {{"date", "08.12.25"}, {"weekday", 1}, {"time", "14:30:15"}};
    state["logbook"] =
        json::array({{{"km", 0.0}, {"date", "10.08.23"}}, {{"km", 12.5}, {"date", "12.08.23"}}});
    OnSimulator s(state);
    ASSERT_TRUE(s.port.Connected());
    auto& link = s.link;
    int temperature = 0, speed = 0, last = -1;
    std::string diameter, zeroing, date;
    float km = 0;
    ASSERT_TRUE(link.ReadMaxTemperature(temperature));
    EXPECT_EQ(temperature, -10);
    ASSERT_TRUE(link.ReadMaxSpeed(speed));
    EXPECT_EQ(speed, 246);
    ASSERT_TRUE(link.ReadWheelDiameter(diameter));
    EXPECT_EQ(diameter, "905");
    ASSERT_TRUE(link.ReadZeroingTime(zeroing));
    EXPECT_EQ(zeroing, "08.12.25-14:30");
    ASSERT_TRUE(link.ReadLogLastIndex(last));
    EXPECT_EQ(last, 1);
    ASSERT_TRUE(link.ReadLogEntry(1, km, date));
    EXPECT_FLOAT_EQ(km, 12.5F);
    EXPECT_EQ(date, "12.08.23");
    // Reading past the last entry fails after every attempt.
    EXPECT_FALSE(link.ReadLogEntry(2, km, date)) << "past the last entry the counter is silent";
    // One request for entry 1 plus nine for the failed entry 2, so a log entry gets nine attempts.
    EXPECT_EQ(s.sim.RequestCount("00E0"), 1 + 9);
}

TEST(LinkOnSimulator, WholeLogbook)
{
    OnSimulator s(WagonFile("sample"));
    ASSERT_TRUE(s.port.Connected());
    const json wagon = LoadWagon("sample");
    int last = -1;
    ASSERT_TRUE(s.link.ReadLogLastIndex(last));
    ASSERT_EQ(last + 1, static_cast<int>(wagon["logbook"].size()));
    for (int i = 0; i <= last; ++i) {
        float km = -1;
        std::string date;
        ASSERT_TRUE(s.link.ReadLogEntry(static_cast<std::uint16_t>(i), km, date)) << i;
        EXPECT_FLOAT_EQ(km, wagon["logbook"][i]["km"].get<float>()) << i;
        EXPECT_EQ(date, wagon["logbook"][i]["date"].get<std::string>()) << i;
    }
    // Exactly one request per entry means every read worked on the first attempt.
    EXPECT_EQ(s.sim.RequestCount("00E0"), last + 1) << "no entry needed a second attempt";
}

// The command table against what goes on the line: every request the link sends has its
// command's argument length, every reply it accepts has its reply length, and every command
// in the table is one the link sends.
TEST(LinkOnSimulator, EveryCommandMatchesTheTable)
{
    OnSimulator s(WagonFile("sample"));
    ASSERT_TRUE(s.port.Connected());
    auto& link = s.link;
    // The log is attached before any call, so every frame the commands below send and receive is
    // recorded.
    TExchangeLog log(link);
    int a = 0, b = 0;
    float f = 0;
    std::uint32_t u = 0;
    std::string text;
    ASSERT_TRUE(link.ReadFirmwareVersion(a, b));
    ASSERT_TRUE(link.ReadKilometres(f));
    ASSERT_TRUE(link.ReadBatteryUsage(f));
    ASSERT_TRUE(link.ReadLastTripDate(text));
    ASSERT_TRUE(link.ReadBatteryDate(text));
    ASSERT_TRUE(link.ReadRunningTime(u));
    ASSERT_TRUE(link.ReadMaxSpeed(a));
    ASSERT_TRUE(link.ReadMaxTemperature(a));
    ASSERT_TRUE(link.ReadSerialNumber(text));
    ASSERT_TRUE(link.ReadLogLastIndex(a));
    ASSERT_TRUE(link.ReadLogEntry(0, f, text));
    ASSERT_TRUE(link.ReadWheelDiameter(text));
    // Each write sends back the value just read, so the counter's state stays as it was.
    ASSERT_TRUE(link.WriteWheelDiameter(text));
    ASSERT_TRUE(link.ReadWheelsetLine(text));
    ASSERT_TRUE(link.WriteWheelsetLine(text));
    ASSERT_TRUE(link.ReadInspectionLine(text));
    ASSERT_TRUE(link.WriteInspectionLine(text));
    ASSERT_TRUE(link.ZeroCounter("08.12.25114:30:15"));
    ASSERT_TRUE(link.ReadZeroingTime(text));
    log.ExpectEveryCommandAsInTheTable();
}

// Each fault against each kind of command: the result and the requests the counter saw.
TEST(LinkOnSimulator, FaultsGiveExactlyTheAttemptsAndResults)
{
    OnSimulator s(WagonFile("sample"));
    ASSERT_TRUE(s.port.Connected());
    auto& link = s.link;
    auto km = [&] {
        float v;
        return link.ReadKilometres(v);
    };
    auto entry = [&] {
        float v;
        std::string d;
        return link.ReadLogEntry(3, v, d);
    };
    auto halter = [&] {
        std::string t;
        return link.ReadField("Halter", t);
    };
    auto line = [&] { return link.WriteWheelsetLine("   RS 19 04127-2"); };
    auto zero = [&] { return link.ZeroCounter("08.12.25114:30:15"); };
    struct Case {
        const char* fault;
        std::function<bool()> command;
        const char* code;  // the request code counted
        bool ok;
        long requests;
    };
    // Reads of 0005 get three attempts. "times=2" spoils the first two replies, so the third
    // succeeds. Noise around a good reply is accepted on the first attempt.
    const Case cases[] = {
        {"no-reply:code=0005", km, "0005", false, 3},
        {"bad-checksum:code=0005:times=2", km, "0005", true, 3},
        {"wrong-length:code=0005", km, "0005", false, 3},  // 3 bytes for 4
        {"stall:code=0005", km, "0005", false, 3},
        {"noise:code=0005", km, "0005", true, 1},
        {"no-reply:code=00E0", entry, "00E0", false, 9},
        {"bad-checksum:code=00E0:times=8", entry, "00E0", true, 9},
        {"wrong-length:addr=4000", halter, "4000", false, 3},  // 29 bytes for 30
        {"noise:addr=4000", halter, "4000", true, 1},
        // Writes: every attempt starts with a handshake of up to three exchanges.
        {"refuse-handshake", line, "000C", false, 9},
        {"refuse-handshake", line, "0014", false, 0},
        {"refuse-handshake:reply=OK", line, "000C", false, 9},
        {"refuse-handshake:reply=Ok!", line, "000C", false, 9},
        {"refuse-handshake:reply=O", line, "000C", false, 9},
        {"refuse-handshake:times=2", line, "0014", true, 1},
        {"write-altered:code=0014", line, "0014", false, 3},
        {"write-altered:code=0014", line, "000C", false, 3},
        {"write-not-stored:code=0014:times=1", line, "0014", true, 2},
        {"write-not-stored:code=0015", zero, "0015", false, 3},
        {"no-reply:code=0005", zero, "0015", false, 3},
    };
    for (const auto& c : cases) {
        s.sim.SetFaults({c.fault});
        // The simulator keeps counting across cases, so only the difference is compared.
        const long before = s.sim.RequestCount(c.code);
        EXPECT_EQ(c.command(), c.ok) << c.fault;
        EXPECT_EQ(s.sim.RequestCount(c.code) - before, c.requests) << c.fault << " / " << c.code;
    }
}

TEST(LinkOnSimulator, VerifiedWritesAndZeroingReachTheCounter)
{
    OnSimulator s(WagonFile("sample"));
    ASSERT_TRUE(s.port.Connected());
    auto& link = s.link;
    EXPECT_TRUE(link.WriteField("Halter", "Müller & Söhne €"));  // Müller & Söhne €
    EXPECT_TRUE(link.WriteField("RadsatznummerLLZ", "3"));
    EXPECT_TRUE(link.WriteWheelDiameter("9999"));
    EXPECT_TRUE(link.WriteInspectionLine("  IS2 01.01.60"));
    // The value is stored, but it reads back without its trailing blank and so never matches. The
    // same happens to "0905", which reads back as "905".
    EXPECT_FALSE(link.WriteWheelsetLine("   RS 1 ")) << "trailing blanks can never be confirmed";
    EXPECT_FALSE(link.WriteWheelDiameter("0905")) << "a leading zero can never be confirmed";
    // A value longer than the field is refused before sending, and so is a field name in the wrong
    // case.
    EXPECT_FALSE(link.WriteField("Bearbeiter", "Zu langer Name")) << "longer than its 8 bytes";
    EXPECT_FALSE(link.WriteField("halter", "x"));
    EXPECT_TRUE(link.ZeroCounter("08.12.25114:30:15"));

    const json state = s.sim.ReadState();
    EXPECT_EQ(state["record"]["Halter"], "Müller & Söhne €" + std::string(14, ' '));
    EXPECT_EQ(state["record"]["RadsatznummerLLZ"], "3 ");
    EXPECT_EQ(state["record"]["Bearbeiter"], "Meister ") << "the over-long name was never sent";
    EXPECT_EQ(state["wheelDiameter"], 905) << "0905 was stored, only its read-back differed";
    EXPECT_EQ(state["inspectionLine"], "  IS2 01.01.60");
    EXPECT_EQ(state["kilometres"], 0.0);
    EXPECT_EQ(state["zeroingTime"]["date"], "08.12.25");
    EXPECT_EQ(state["zeroingTime"]["time"], "14:30:15");
    EXPECT_EQ(s.sim.RequestCount("40EB"), 0);
    std::string zeroing;
    ASSERT_TRUE(link.ReadZeroingTime(zeroing));
    EXPECT_EQ(zeroing, "08.12.25-14:30");
    // Every write request that went out, confirmed or not (three for each value that never
    // reads back), and none for a value refused before sending or a refused handshake.
    EXPECT_EQ(link.WriteRequestsSent(), 4u + 3u + 3u + 1u);
    s.sim.SetFaults({"refuse-handshake"});
    EXPECT_FALSE(link.WriteField("Halter", "Niemand"));
    EXPECT_EQ(link.WriteRequestsSent(), 11u);
}

TEST(LinkOnSimulator, PulledAdapterRaisesFromTheSenderAndDoesNotHang)
{
    for (const char* fault : {"hangup:code=0005", "hangup:code=4001", "hangup:code=000C"}) {
        // Each fault gets a fresh simulator, because a hangup leaves the line unusable.
        OnSimulator s(WagonFile("sample"), CounterSimOptions{3, false, {}, {fault}, {}});
        ASSERT_TRUE(s.port.Connected());
        // Whichever of the two calls meets the hangup must throw `EComPortError` of kind
        // `ResourceGone`, not return or hang.
        try {
            float km;
            s.link.ReadKilometres(km);
            s.link.WriteField("Halter", "x");
            ADD_FAILURE() << fault << ": no port error";
        } catch (const EComPortError& e) {
            EXPECT_EQ(e.kind(), EComPortError::Kind::ResourceGone) << e.what();
        }
    }
}

// A reply ends when it is complete. For every reply fault of the simulator, the read that
// ends at a whole frame accepts or refuses the reply exactly as the read that waits for the
// gap after it, with the same payload; a clean reply is read without the bytes after it.
TEST(LinkOnSimulator, ReplyEndingAtTheWholeFrameDecidesAsTheGapDid)
{
    OnSimulator s(WagonFile("sample"));
    ASSERT_TRUE(s.port.Connected());
    struct Case {
        const char* fault;
        const char* code;
        Bytes argument;
        std::size_t length;
        bool accepted;
    };
    const Case cases[] = {
        {"", "0005", {}, 4, true},
        {"noise:code=0005", "0005", {}, 4, true},
        {"bad-checksum:code=0005", "0005", {}, 4, false},
        {"wrong-length:code=0005", "0005", {}, 4, false},
        {"stall:code=0005:ms=300", "0005", {}, 4, false},
        {"no-reply:code=0005", "0005", {}, 4, false},
        {"", "00E0", {0x03, 0x00}, 6, true},
        {"noise:code=00E0", "00E0", {0x03, 0x00}, 6, true},
        {"stall:code=00E0:ms=300", "00E0", {0x03, 0x00}, 6, false},
        {"", "4000", {30}, 30, true},
        {"noise:addr=4000", "4000", {30}, 30, true},
        {"bad-checksum:addr=4000", "4000", {30}, 30, false},
        {"wrong-length:addr=4000", "4000", {30}, 30, false},
        {"refuse-handshake", "000C", {}, 2, true},  // "no": a whole reply; the handshake refuses it
        {"refuse-handshake:reply=Ok!", "000C", {}, 2, false},
    };
    auto exchange = [&](const Case& c, bool early, Bytes& read) {
        Bytes payload;
        s.link.SetFrameObserver([&](bool sent, const Bytes& bytes) {
            if (!sent)
                read = bytes;
        });
        s.link.SendDataFrame(c.code, c.argument);
        const bool ok = early ? s.link.ReceiveFrame(payload, c.length)
                              : s.link.ReceiveFrame(payload) && payload.size() == c.length;
        s.link.SetFrameObserver({});
        return std::make_pair(ok, ok ? payload : Bytes{});
    };
    for (const auto& c : cases) {
        std::vector<std::string> faults;
        // An empty fault string means a clean reply, so no fault is set.
        if (*c.fault)
            faults.emplace_back(c.fault);
        s.sim.SetFaults(faults);
        Bytes byGap, byFrame;
        const auto gap = exchange(c, false, byGap);
        const auto frame = exchange(c, true, byFrame);
        EXPECT_EQ(gap.first, c.accepted) << c.fault << " / " << c.code;
        // Both ways of reading must agree on acceptance and on the payload. A refused reply is
        // compared as an empty payload.
        EXPECT_EQ(frame, gap) << c.fault << " / " << c.code;
        if (!*c.fault) {
            // A clean reply read by frame holds exactly the frame, so nothing after it was
            // consumed.
            EXPECT_EQ(byFrame.size(), c.length + ReplyFrameOverhead) << c.code;
        }
    }
}
