// The counter simulator as the program meets it: through the real TComPort and TLinkIR232 on
// the simulator's pseudo-terminal. The exhaustive protocol tests live with the device link.
#include "link/LinkIR232.h"
#include "support/CounterSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace odoline;
using namespace odoline::test;
using nlohmann::json;

namespace {

// An all-blank string comes out empty: find_last_not_of gives npos, and npos + 1 wraps to 0.
std::string TrimRight(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A simulator with the program's port and link connected to it.
struct Connected {
    explicit Connected(const std::filesystem::path& wagon, CounterSimOptions options = {})
        : sim(wagon, std::move(options))
    {
        Open();
    }
    explicit Connected(const json& state) : sim(state) { Open(); }
    Connected(const json& state, CounterSimSecond second) : sim(state, std::move(second)) { Open(); }

    // Opens the port on the simulator's pseudo-terminal by name; ASSERT_TRUE here returns from
    // Open only, not from the test.
    void Open()
    {
        port.SetPortName(sim.PortName());
        port.Open();
        ASSERT_TRUE(port.Connected()) << port.LastOpenError();
    }

    // The port is closed before Stop is asked for the simulator's result.
    ~Connected()
    {
        port.Close();
        EXPECT_EQ(sim.Stop(), 0) << "the simulator must end cleanly";
    }

    // sim is declared first because port and link are built from it, and members are built in
    // declaration order.
    CounterSim sim;
    TComPort port{sim.PortDir()};
    // The settle time after a write is not needed: the simulator serves requests in order.
    TLinkIR232 link{port, TLinkHooks{{}, [](std::chrono::milliseconds) {}, {}}};
};

}  // namespace

TEST(CounterSimulator, EveryReadAnswersFromTheStateFile)
{
    // LoadWagon gives the wagon's state as JSON for the expected values, while WagonFile gives the
    // simulator the path of the same wagon.
    const json wagon = LoadWagon("sample");
    Connected c(WagonFile("sample"));
    auto& link = c.link;

    int major = 0, minor = 0;
    ASSERT_TRUE(link.ReadFirmwareVersion(major, minor));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 1);

    float km = 0, usage = 0;
    EXPECT_TRUE(link.ReadKilometres(km));
    EXPECT_EQ(km, wagon["kilometres"].get<float>());
    EXPECT_TRUE(link.ReadBatteryUsage(usage));
    EXPECT_EQ(usage, wagon["batteryUsage"].get<float>());

    std::string text;
    EXPECT_TRUE(link.ReadLastTripDate(text));
    EXPECT_EQ(text, wagon["lastTripDate"]);
    EXPECT_TRUE(link.ReadBatteryDate(text));
    EXPECT_EQ(text, wagon["batteryDate"]);
    EXPECT_TRUE(link.ReadWheelDiameter(text));
    EXPECT_EQ(text, "905");
    EXPECT_TRUE(link.ReadSerialNumber(text));
    EXPECT_EQ(text, "LZ190417");
    EXPECT_TRUE(link.ReadWheelsetLine(text));
    EXPECT_EQ(text, "   RS 19 04127-2");
    EXPECT_TRUE(link.ReadInspectionLine(text));
    EXPECT_EQ(text, "  IS2 " + wagon["record"]["IS2-Datum"].get<std::string>());
    EXPECT_TRUE(link.ReadZeroingTime(text));
    // Read back, the zeroing time is the date with the hour and minute only.
    EXPECT_EQ(text, wagon["zeroingTime"]["date"].get<std::string>() + "-08:15");

    std::uint32_t minutes = 0;
    int speed = 0, temperature = 0;
    EXPECT_TRUE(link.ReadRunningTime(minutes));
    EXPECT_EQ(minutes, wagon["runningTime"].get<std::uint32_t>());
    EXPECT_TRUE(link.ReadMaxSpeed(speed));
    EXPECT_EQ(speed, 103);
    EXPECT_TRUE(link.ReadMaxTemperature(temperature));
    EXPECT_EQ(temperature, 47);

    int last = 0;
    ASSERT_TRUE(link.ReadLogLastIndex(last));
    // The last index is zero-based, so the logbook holds last + 1 entries.
    ASSERT_EQ(last + 1, static_cast<int>(wagon["logbook"].size()));
    for (int i : {0, 1, last}) {
        ASSERT_TRUE(link.ReadLogEntry(static_cast<std::uint16_t>(i), km, text)) << i;
        EXPECT_EQ(km, wagon["logbook"][i]["km"].get<float>()) << i;
        EXPECT_EQ(text, wagon["logbook"][i]["date"]) << i;
    }
    EXPECT_FALSE(link.ReadLogEntry(static_cast<std::uint16_t>(last + 1), km, text))
        << "past the end: no reply";

    for (const auto& f : Zusatzdaten) {
        EXPECT_TRUE(link.ReadField(f.Name, text)) << f.Name;
        // Fields are stored padded with blanks and read back without the trailing ones.
        EXPECT_EQ(text, TrimRight(wagon["record"][f.Name].get<std::string>())) << f.Name;
    }

    // One request per exchange: nothing above needed a retry, except the entry past the end.
    const auto counts = c.sim.RequestCounts();
    EXPECT_EQ(counts.at("00C0"), 1);
    EXPECT_EQ(counts.at("4000"), 1);
    // The entries 0, 1 and last are read once each, and the entry past the end is tried
    // LogEntryAttempts times.
    EXPECT_EQ(counts.at("00E0"), 3 + TLinkIR232::LogEntryAttempts);
}

TEST(CounterSimulator, FindsRequestsInLineGarbageAndIgnoresBrokenOnes)
{
    Connected c(WagonFile("sample"));
    Bytes reply;
    // Garbage, a stray start byte, then the request.
    c.port.WriteStr({0x11, 0x7D, 0x7B, 0x7B, 0x00, 0xC0, 0x3F, 0x7D});
    ASSERT_TRUE(c.link.ReceiveFrame(reply));
    // The reply payload is the firmware version 2.1.
    EXPECT_EQ(reply, (Bytes{2, 1}));
    c.port.WriteStr({0x7B, 0x00, 0xC0, 0x3E, 0x7D});  // wrong checksum: no reply
    EXPECT_FALSE(c.link.ReceiveFrame(reply));
    c.port.WriteStr({0x7B, 0x00, 0xC0});  // cut short, then a whole request
    int major = 0, minor = 0;
    EXPECT_TRUE(c.link.ReadFirmwareVersion(major, minor));
    // Only whole requests with a good checksum are counted: the one after the garbage and the last
    // one, not the bad checksum or the fragment.
    EXPECT_EQ(c.sim.RequestCount("00C0"), 2);
}

TEST(CounterSimulator, StateGivenAsJsonKeepsTheDefaultsForTheRest)
{
    // Only the firmware and the temperature are given; every other value comes from the built-in
    // state.
    Connected c(json{{"firmware", {{"major", 1}, {"minor", 7}}}, {"maxTemperature", -10}});
    int major = 0, minor = 0, temperature = 0;
    ASSERT_TRUE(c.link.ReadFirmwareVersion(major, minor));
    // 1.7 reads back as major 1 and minor 7.
    EXPECT_EQ(major * 10 + minor, 17);
    ASSERT_TRUE(c.link.ReadMaxTemperature(temperature));
    EXPECT_EQ(temperature, -10);
    std::string keeper;
    ASSERT_TRUE(c.link.ReadField("Halter", keeper));
    EXPECT_EQ(keeper, "Elbtal Güterwagen-Miete GmbH");
}

TEST(CounterSimulator, WritesAreStoredAfterAHandshakeOnly)
{
    Connected c(WagonFile("sample"));
    auto& link = c.link;

    // A block write without the handshake before it is ignored.
    link.SendDataFrame("40d9", Bytes{2, '5', ' '});
    std::string text;
    ASSERT_TRUE(link.ReadField("RadsatznummerLLZ", text));
    EXPECT_EQ(text, "2");
    // The lower-case code "40d9" is counted under "40D9": the request reached the simulator, which
    // kept the old value "2".
    EXPECT_EQ(c.sim.RequestCount("40D9"), 1);

    // The frame delimiters inside the data must not cut the request short.
    EXPECT_TRUE(link.WriteField("Halter", "{Güter} & Co. KG"));
    EXPECT_TRUE(link.WriteField("RadsatznummerLLZ", "5"));
    EXPECT_TRUE(link.WriteWheelDiameter("920"));
    EXPECT_TRUE(link.WriteWheelsetLine("   RS 21 11804-5"));
    EXPECT_TRUE(link.WriteInspectionLine("  IS2 01.02.24"));

    const json state = c.sim.ReadState();
    // Stored values are padded with blanks to the field's width: the two places of
    // RadsatznummerLLZ, and trailing blanks after the wheelset line.
    EXPECT_EQ(state["record"]["Halter"], "{Güter} & Co. KG              ");
    EXPECT_EQ(state["record"]["RadsatznummerLLZ"], "5 ");
    EXPECT_EQ(state["record"]["Wagennummer"], LoadWagon("sample")["record"]["Wagennummer"])
        << "neighbour kept";
    EXPECT_EQ(state["wheelDiameter"], 920);
    EXPECT_EQ(state["wheelsetLine"], "   RS 21 11804-5     ");
    // The inspection line is stored as written, with no padding.
    EXPECT_EQ(state["inspectionLine"], "  IS2 01.02.24");
}

TEST(CounterSimulator, ZeroingRestartsCountersAndLogbook)
{
    Connected c(WagonFile("full-logbook"));
    auto& link = c.link;
    // The argument joins a date, a weekday digit and a time, as the stored zeroingTime shows:
    // 08.12.25, weekday 1, 14:30:15.
    ASSERT_TRUE(link.ZeroCounter("08.12.25114:30:15"));

    float km = -1;
    std::uint32_t minutes = 1;
    int last = -1;
    std::string text;
    EXPECT_TRUE(link.ReadKilometres(km));
    EXPECT_EQ(km, 0.0F);
    EXPECT_TRUE(link.ReadRunningTime(minutes));
    EXPECT_EQ(minutes, 0U);
    EXPECT_TRUE(link.ReadZeroingTime(text));
    EXPECT_EQ(text, "08.12.25-14:30");
    ASSERT_TRUE(link.ReadLogLastIndex(last));
    // The logbook restarts with one entry: 0 km, dated on the zeroing day.
    EXPECT_EQ(last, 0);
    ASSERT_TRUE(link.ReadLogEntry(0, km, text));
    EXPECT_EQ(km, 0.0F);
    EXPECT_EQ(text, "08.12.25");

    const json state = c.sim.ReadState();
    EXPECT_EQ(state["zeroingTime"], json({{"date", "08.12.25"}, {"weekday", 1}, {"time", "14:30:15"}}));
    EXPECT_EQ(state["logbook"].size(), 1U);
    EXPECT_EQ(state["maxSpeed"], 103) << "not part of the zeroing";
}

TEST(CounterSimulator, ZeroingThatKeepsTheRunningTime)
{
    // With "keep-running-time" the zeroing keeps the running time, while the kilometres, the
    // zeroing date and the logbook still reset.
    Connected c(WagonFile("sample"), CounterSimOptions{3, false, {}, {"keep-running-time"}, {}});
    ASSERT_TRUE(c.link.ZeroCounter("08.12.25114:30:15")) << "the kilometres are still zeroed";
    std::uint32_t minutes = 0;
    ASSERT_TRUE(c.link.ReadRunningTime(minutes));
    EXPECT_EQ(minutes, LoadWagon("sample")["runningTime"].get<std::uint32_t>());
    const json state = c.sim.ReadState();
    EXPECT_EQ(state["kilometres"], 0.0);
    EXPECT_EQ(state["zeroingTime"]["date"], "08.12.25");
    EXPECT_EQ(state["logbook"].size(), 1U);
}

TEST(CounterSimulator, ServesAClientThatClosesAndReopens)
{
    Connected c(WagonFile("sample"));
    int major = 0, minor = 0;
    // Each round closes and reopens the same port, and the simulator keeps answering on the
    // reopened line.
    for (int round = 0; round < 3; ++round) {
        c.port.Close();
        c.port.Open();
        ASSERT_TRUE(c.port.Connected()) << c.port.LastOpenError();
        EXPECT_TRUE(c.link.ReadFirmwareVersion(major, minor)) << round;
    }
    c.port.Close();
    TComPort other(c.sim.PortDir());  // a new program instance
    other.SetPortName(c.sim.PortName());
    other.Open();
    ASSERT_TRUE(other.Connected()) << other.LastOpenError();
    // A second port on the same directory and name, with a link built without test hooks, also
    // gets an answer.
    TLinkIR232 link(other);
    EXPECT_TRUE(link.ReadFirmwareVersion(major, minor));
}

TEST(CounterSimulator, SigtermSavesTheStateAndRemovesTheLink)
{
    CounterSim sim(std::filesystem::path{});  // no wagon: the built-in one, created on start
    // While it runs, the simulator keeps a symlink that points at its pseudo-terminal's slave
    // path.
    ASSERT_TRUE(std::filesystem::is_symlink(sim.LinkPath()));
    EXPECT_EQ(std::filesystem::read_symlink(sim.LinkPath()), sim.SlavePath());
    EXPECT_EQ(sim.Stop(), 0);
    // symlink_status looks at the link itself, where exists would follow it to the terminal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sim.LinkPath())));
    std::ifstream in(sim.StateFile());
    const json state = json::parse(in);
    // The built-in wagon, saved on Stop, holds 365 logbook entries.
    EXPECT_EQ(state["logbook"].size(), 365U);
}

TEST(CounterSimulator, ReadFaultsCostTheLinkItsAttempts)
{
    Connected c(WagonFile("sample"));
    struct Case {
        const char* fault;
        bool ok;
        long requests;
    };
    // Each case gives the fault, whether the read succeeds and how many 00C0 requests it took.
    // With no reply at all the link gives up after 3; a fault limited to one or two times costs
    // that many extra requests.
    const Case cases[] = {
        {"no-reply:code=00C0:times=1", true, 2},
        {"bad-checksum:code=00C0:times=2", true, 3},
        {"wrong-length:code=00C0:times=1", true, 2},
        {"stall:code=00C0:times=1", true, 2},
        {"noise:code=00C0", true, 1},
        {"no-reply:code=0005", true, 1},  // another command
        {"no-reply", false, 3},
        {"stall:code=00c0", false, 3},
    };
    for (const auto& k : cases) {
        c.sim.SetFaults({k.fault});
        const long before = c.sim.RequestCount("00C0");
        int major = 0, minor = 0;
        EXPECT_EQ(c.link.ReadFirmwareVersion(major, minor), k.ok) << k.fault;
        EXPECT_EQ(c.sim.RequestCount("00C0") - before, k.requests) << k.fault;
    }
    // The spec "no-reply:when=never" is refused with std::runtime_error.
    EXPECT_THROW(c.sim.SetFaults({"no-reply:when=never"}), std::runtime_error);
}

TEST(CounterSimulator, WriteFaults)
{
    Connected c(WagonFile("sample"));
    struct Case {
        const char* fault;
        bool ok;
        long handshakes, writes;
        const char* stored;
    };
    // Refused every time, the link sends 9 handshakes and no write before giving up, so "2 " stays
    // stored.
    const Case cases[] = {
        {"refuse-handshake", false, 9, 0, "2 "},
        {"refuse-handshake:reply=OK:times=1", true, 2, 1, "1 "},
        {"write-not-stored:addr=40D8:times=1", true, 2, 2, "1 "},
        {"write-altered:code=40D9", false, 3, 3, "0 "},  // "1" with its lowest bit flipped
    };
    for (const auto& k : cases) {
        // Each case starts from "2" written without faults; that write also puts 000C and 40D9
        // into before, which at() needs.
        c.sim.SetFaults({});
        ASSERT_TRUE(c.link.WriteField("RadsatznummerLLZ", "2"));
        c.sim.SetFaults({k.fault});
        const auto before = c.sim.RequestCounts();
        EXPECT_EQ(c.link.WriteField("RadsatznummerLLZ", "1"), k.ok) << k.fault;
        auto after = c.sim.RequestCounts();
        EXPECT_EQ(after["000C"] - before.at("000C"), k.handshakes) << k.fault;
        EXPECT_EQ(after["40D9"] - before.at("40D9"), k.writes) << k.fault;
        EXPECT_EQ(c.sim.ReadState()["record"]["RadsatznummerLLZ"], k.stored) << k.fault;
    }
}

TEST(CounterSimulator, HangupClosesTheLineLikeAPulledAdapter)
{
    CounterSimOptions options;
    // The hangup is tied to 0005, the code the kilometres read sends, so the firmware read before
    // it still answers.
    options.faults = {"hangup:code=0005"};
    Connected c(WagonFile("sample"), options);
    int major = 0, minor = 0;
    float km = 0;
    EXPECT_TRUE(c.link.ReadFirmwareVersion(major, minor));
    // The lost line shows as an EComPortError thrown, not as a false result.
    EXPECT_THROW(c.link.ReadKilometres(km), EComPortError);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(c.sim.LinkPath())));
    c.port.Close();
    c.port.Open();
    // With the symlink gone, reopening finds no port.
    EXPECT_FALSE(c.port.Connected());
    EXPECT_EQ(c.sim.Stop(), 0);
}

TEST(CounterSimulator, PaceTakesAtLeastTheLineTime)
{
    constexpr double turnaroundMs = 40;
    CounterSimOptions options;
    options.pace = true;
    options.turnaroundMs = turnaroundMs;
    Connected c(WagonFile("sample"), options);
    const auto start = std::chrono::steady_clock::now();
    int major = 0, minor = 0;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.link.ReadFirmwareVersion(major, minor));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // Request and reply are 5 bytes each, 10 bits a byte at 19200 baud. A lower bound only:
    // a slow machine takes longer, never shorter.
    EXPECT_GE(took.count(), 5 * (turnaroundMs + 10 * 10 * 1000.0 / 19200));
}

// Two counters behind one adapter, as when the adapter is held to the next wagon: each answers
// from its own state, keeps its own handshake and is saved to its own file.
TEST(CounterSimulator, TheAdapterMovesToASecondCounterOnASignalOrAfterARequestCount)
{
    json second = LoadWagon("sample");
    second["serialNumber"] = "LZ200555";
    second["record"]["Halter"] = "Zweiter Halter";
    {
        // With std::nullopt the second counter is reached only through MoveAdapter.
        Connected c(LoadWagon("sample"), CounterSimSecond{second, std::nullopt});
        std::string text;
        ASSERT_TRUE(c.link.ReadSerialNumber(text));
        EXPECT_EQ(text, "LZ190417");
        // The handshake armed the first counter; the write that follows reaches the second,
        // which was never armed and ignores it.
        ASSERT_TRUE(c.link.Handshake());
        c.sim.MoveAdapter();
        // The first byte gives the count of data bytes that follow, here the four of "Neu ".
        c.link.SendDataFrame("4001", Bytes{4, 'N', 'e', 'u', ' '});
        ASSERT_TRUE(c.link.ReadSerialNumber(text));
        EXPECT_EQ(text, "LZ200555");
        ASSERT_TRUE(c.link.ReadField("Halter", text));
        EXPECT_EQ(text, "Zweiter Halter");
        EXPECT_TRUE(c.link.WriteField("Bearbeiter", "Zwei"));
        c.sim.MoveAdapter();
        ASSERT_TRUE(c.link.ReadSerialNumber(text));
        EXPECT_EQ(text, "LZ190417") << "moved back";

        const json first = c.sim.ReadState();
        const json other = c.sim.ReadSecondState();
        EXPECT_EQ(first["record"]["Halter"], LoadWagon("sample")["record"]["Halter"]);
        EXPECT_EQ(first["record"]["Bearbeiter"], LoadWagon("sample")["record"]["Bearbeiter"]);
        // The second counter's Halter is stored padded, so only its start is compared.
        EXPECT_EQ(other["record"]["Halter"].get<std::string>().rfind("Zweiter Halter", 0), 0u);
        EXPECT_EQ(other["record"]["Bearbeiter"], "Zwei    ");
        // Requests are counted per counter: the first saw only the handshake and its two
        // serial-number reads.
        EXPECT_EQ(first["requests"], json({{"000C", 1}, {"000E", 2}}));
        EXPECT_EQ(other["requests"]["000E"], 1);
    }
    {
        // With 2, the adapter moves after two requests: the first two serial reads come from the
        // first counter, the rest from the second.
        Connected c(LoadWagon("sample"), CounterSimSecond{second, 2});
        std::string text;
        for (const char* expected : {"LZ190417", "LZ190417", "LZ200555", "LZ200555"}) {
            ASSERT_TRUE(c.link.ReadSerialNumber(text));
            EXPECT_EQ(text, expected);
        }
    }
}

TEST(CounterSimulator, MovingTheAdapterNeedsASecondCounter)
{
    Connected c(WagonFile("sample"));
    // Without a second counter MoveAdapter throws, and the first counter stays connected.
    EXPECT_THROW(c.sim.MoveAdapter(), std::runtime_error);
    std::string text;
    EXPECT_TRUE(c.link.ReadSerialNumber(text)) << "the first counter still answers";
}
