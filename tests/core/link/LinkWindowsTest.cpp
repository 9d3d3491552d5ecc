// The Windows serial port and the device link, run under Wine against the Linux build's
// simulator that tests/support/wine-sims serves on the prefix's COM ports: COM5 the sample
// wagon, COM6 a silent counter, COM7 a counter whose replies stall, COM8 a line that closes
// at the first request (a pulled adapter); COM4 is not there.
#include "ComPort.h"
#include "ExchangeLog.h"
#include "link/LinkIR232.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <windows.h>

using namespace odoline;
using Clock = std::chrono::steady_clock;

namespace {

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TLinkHooks NoWaits()
{
    return TLinkHooks{{}, [](std::chrono::milliseconds) {}, {}};
}

// The firmware request: its reply is one whole frame from the simulator.
const Bytes FirmwareRequest = BuildRequestFrame(0x00C0, {});

struct OpenPort {
    explicit OpenPort(int n)
    {
        port.SetPortName(PortName(n));
        port.Open();
    }
    TComPort port;
};

}  // namespace

TEST(WindowsSerial, EveryKindOfExchangeWithTheSimulator)
{
    OpenPort p(5);
    ASSERT_TRUE(p.port.Connected()) << p.port.LastOpenError();
    EXPECT_EQ(p.port.DevicePath(), "\\\\.\\COM5");
    TLinkIR232 link(p.port, NoWaits());
    test::TExchangeLog log(link);

    // Reads: values of the sample wagon.
    int major = 0, minor = 0, a = 0;
    float km = 0;
    std::uint32_t running = 0;
    std::string text;
    ASSERT_TRUE(link.ReadFirmwareVersion(major, minor));
    ASSERT_TRUE(link.ReadKilometres(km));
    EXPECT_NEAR(km, 77711.2F, 0.05F);
    ASSERT_TRUE(link.ReadBatteryUsage(km));
    ASSERT_TRUE(link.ReadLastTripDate(text));
    EXPECT_EQ(text, "11.12.26");
    ASSERT_TRUE(link.ReadBatteryDate(text));
    ASSERT_TRUE(link.ReadRunningTime(running));
    EXPECT_EQ(running, 81914U);
    ASSERT_TRUE(link.ReadMaxSpeed(a));
    EXPECT_EQ(a, 103);
    ASSERT_TRUE(link.ReadMaxTemperature(a));
    EXPECT_EQ(a, 47);
    ASSERT_TRUE(link.ReadSerialNumber(text));
    EXPECT_EQ(text, "LZ190417");
    int last = 0;
    ASSERT_TRUE(link.ReadLogLastIndex(last));
    EXPECT_EQ(last, 364);
    std::string date;
    ASSERT_TRUE(link.ReadLogEntry(1, km, date));
    EXPECT_EQ(date, "14.12.25");
    // Record memory in blocks: every byte value passes unchanged.
    std::string keeper;
    ASSERT_TRUE(link.ReadField("Halter", keeper));
    EXPECT_FALSE(keeper.empty());

    // Writes with handshake and read-back, and the zeroing.
    ASSERT_TRUE(link.WriteWheelDiameter("880"));
    ASSERT_TRUE(link.ReadWheelDiameter(text));
    EXPECT_EQ(text, "880");
    ASSERT_TRUE(link.WriteWheelDiameter("905"));
    ASSERT_TRUE(link.ReadWheelsetLine(text));
    ASSERT_TRUE(link.WriteWheelsetLine(text));
    ASSERT_TRUE(link.ReadInspectionLine(text));
    ASSERT_TRUE(link.WriteInspectionLine(text));
    ASSERT_TRUE(link.WriteField("Halter", "Prüfwagen GmbH"));
    ASSERT_TRUE(link.ReadField("Halter", text));
    EXPECT_EQ(text, "Prüfwagen GmbH");
    ASSERT_TRUE(link.WriteField("Halter", keeper));
    ASSERT_TRUE(link.ZeroCounter("08.12.25114:30:15"));
    ASSERT_TRUE(link.ReadZeroingTime(text));
    ASSERT_TRUE(link.ReadKilometres(km));
    EXPECT_EQ(km, 0.0F) << "zeroed";

    // Every command of the table went over the line with the reply length it must have; the
    // record memory blocks were read back above.
    log.ExpectEveryCommandAsInTheTable(true);
}

// The three rules that end a read: the count, the gap after the last byte, the total time.
TEST(WindowsSerial, ReadEndsAtTheCountThenAtTheGap)
{
    OpenPort p(5);
    ASSERT_TRUE(p.port.Connected()) << p.port.LastOpenError();
    p.port.ClearBuffer(true, true);
    p.port.WriteStr(FirmwareRequest);
    const Bytes head = p.port.ReadStr(3);
    EXPECT_EQ(head.size(), 3U) << "the count ends the read";
    const Bytes rest = p.port.ReadStr(TComPortSettings::InputBufferSize);
    Bytes whole = head;
    whole.insert(whole.end(), rest.begin(), rest.end());
    Bytes payload;
    EXPECT_TRUE(ExtractReplyPayload(whole, payload)) << "the gap after the frame ended the second read";
    EXPECT_EQ(payload.size(), FindCommand(0x00C0)->ReplyLength);
}

TEST(WindowsSerial, SilentCounterEndsTheReadEmpty)
{
    OpenPort p(6);
    ASSERT_TRUE(p.port.Connected()) << p.port.LastOpenError();
    p.port.ClearBuffer(true, true);
    p.port.WriteStr(FirmwareRequest);
    const auto t0 = Clock::now();
    EXPECT_TRUE(p.port.ReadStr(TComPortSettings::InputBufferSize).empty());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    std::printf("silent line: the read ended after %lld ms (total timeout 258 ms)\n",
                static_cast<long long>(ms));
    TLinkIR232 link(p.port, NoWaits());
    int major = 0, minor = 0;
    EXPECT_FALSE(link.ReadFirmwareVersion(major, minor));
}

TEST(WindowsSerial, TotalTimeoutIsStrict)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine serves the total read timeout from its own timers on a pseudo-terminal; "
                        "how strictly 258 ms hold is the real driver's to show";
    GTEST_SKIP() << "on a real port: measured by the link benchmark, not asserted";
}

TEST(WindowsSerial, ReplyThatStallsIsCutShort)
{
    OpenPort p(7);
    ASSERT_TRUE(p.port.Connected()) << p.port.LastOpenError();
    p.port.ClearBuffer(true, true);
    p.port.WriteStr(FirmwareRequest);
    const Bytes first = p.port.ReadStr(TComPortSettings::InputBufferSize);
    Bytes payload;
    EXPECT_FALSE(first.empty()) << "the first part of the reply came";
    EXPECT_FALSE(ExtractReplyPayload(first, payload)) << "the stall ended the read inside the frame";
    TLinkIR232 link(p.port, NoWaits());
    int major = 0, minor = 0;
    EXPECT_FALSE(link.ReadFirmwareVersion(major, minor));
}

TEST(WindowsSerial, MissingOrInvalidPortStaysClosed)
{
    struct Case {
        const char* name;
        TOpenFailure failure;
    };
    for (const Case c : {Case{"COM4", TOpenFailure::NotFound}, Case{"COM99", TOpenFailure::NotFound},
                         Case{"..\\COM5", TOpenFailure::NotFound}, Case{"", TOpenFailure::NotFound}}) {
        TComPort port;
        port.SetPortName(c.name);
        port.Open();
        EXPECT_FALSE(port.Connected()) << c.name;
        EXPECT_EQ(port.LastOpenFailure(), c.failure) << c.name << ": " << port.LastOpenError();
        EXPECT_FALSE(port.LastOpenError().empty()) << c.name;
        EXPECT_TRUE(port.ReadStr(8).empty()) << c.name;
        EXPECT_THROW(port.WriteStr(FirmwareRequest), EComPortError) << c.name;
    }
}

TEST(WindowsSerial, PulledAdapterIsAPortError)
{
    OpenPort p(8);
    ASSERT_TRUE(p.port.Connected()) << p.port.LastOpenError();
    p.port.ClearBuffer(true, true);
    p.port.WriteStr(FirmwareRequest);  // the simulator closes its line on this request
    // The overlapped read reports the closed line; so does every call after it.
    int errors = 0;
    try {
        const Bytes got = p.port.ReadStr(TComPortSettings::InputBufferSize);
        EXPECT_TRUE(got.empty());
    } catch (const EComPortError& e) {
        ++errors;
        std::printf("read: %s\n", e.what());
    }
    try {
        p.port.ClearBuffer(true, true);
        p.port.WriteStr(FirmwareRequest);
        p.port.ReadStr(TComPortSettings::InputBufferSize);
    } catch (const EComPortError& e) {
        ++errors;
        std::printf("next exchange: %s\n", e.what());
    }
    EXPECT_GE(errors, 1) << "a pulled adapter must not look like a silent counter for ever";
    p.port.Close();
    EXPECT_FALSE(p.port.Connected());
}

TEST(WindowsSerial, PortIsOpenedExclusively)
{
    OpenPort first(5);
    ASSERT_TRUE(first.port.Connected()) << first.port.LastOpenError();
    OpenPort second(5);
    if (second.port.Connected() && UnderWine())
        GTEST_SKIP() << "Wine lets a second handle open a port that is open; refusing it is the real "
                        "serial driver's work";
    EXPECT_FALSE(second.port.Connected());
    EXPECT_EQ(second.port.LastOpenFailure(), TOpenFailure::InUse);
}

TEST(WindowsSerial, SameNameKeepsThePortOpenAnotherReopens)
{
    OpenPort p(5);
    ASSERT_TRUE(p.port.Connected());
    p.port.SetPortName("COM5");
    EXPECT_TRUE(p.port.Connected());
    p.port.SetPortName("COM4");
    EXPECT_FALSE(p.port.Connected()) << "reopened under a name that is not there";
    p.port.SetPortName("COM5");
    p.port.Open();
    EXPECT_TRUE(p.port.Connected());
}
