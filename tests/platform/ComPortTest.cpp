// The real serial port code on a pseudo-terminal that the test drives from the other side.
#include "ComPort.h"
#include "support/PtyPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace odoline;
using odoline::test::OpenRawPty;
using odoline::test::TRawPty;
using odoline::test::TTempDir;
namespace fs = std::filesystem;

namespace {

// A pseudo-terminal whose slave is linked as COM<n> in a temporary port folder.
class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TRawPty pty = OpenRawPty();
        master_ = pty.master;
        ASSERT_GE(master_, 0);
        fs::create_symlink(pty.slave, dir_ / "COM7");
        port_.SetPortName("COM7");
    }
    void TearDown() override
    {
        port_.Close();
        if (master_ >= 0)
            ::close(master_);
    }
    void MasterWrite(const Bytes& b)
    {
        ASSERT_EQ(::write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    Bytes MasterRead()
    {
        Bytes out(256);
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)  // never hang the test binary
            return {};
        const ssize_t n = ::read(master_, out.data(), out.size());
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }

    TTempDir tmp_{"odoline-pty"};
    const fs::path dir_ = tmp_.Path();
    int master_ = -1;
    TComPort port_{dir_.string()};
};

}  // namespace

TEST_F(PtyFixture, OpenCloseAndExclusive)
{
    port_.Open();
    ASSERT_TRUE(port_.Connected()) << port_.LastOpenError();
    port_.Open();  // opening an open port does nothing
    EXPECT_TRUE(port_.Connected());

    TComPort second(dir_);
    second.SetPortName("COM7");
    second.Open();
    EXPECT_FALSE(second.Connected()) << "the port is held exclusively";
    EXPECT_EQ(second.LastOpenFailure(), TOpenFailure::InUse);

    port_.Close();
    port_.Close();
    EXPECT_FALSE(port_.Connected());
    second.Open();
    EXPECT_TRUE(second.Connected()) << "closing released the port: " << second.LastOpenError();
    EXPECT_EQ(second.LastOpenFailure(), TOpenFailure::None);
}

TEST_F(PtyFixture, OpenNeverThrowsOnMissingOrBadPorts)
{
    for (const char* name : {"COM99", "", "../COM7", "COM7/x"}) {
        TComPort p(dir_);
        p.SetPortName(name);
        p.Open();
        EXPECT_FALSE(p.Connected()) << name;
        EXPECT_EQ(p.LastOpenFailure(), TOpenFailure::NotFound) << name;
    }
    {
        // A port that is not there keeps the system's own reason, not a file message.
        TComPort p(dir_);
        p.SetPortName("COM99");
        p.Open();
        EXPECT_EQ(p.LastOpenError(), std::strerror(ENOENT));
    }
    // A regular file is no serial device.
    std::ofstream(dir_ / "COM8") << "x";
    TComPort p(dir_);
    p.SetPortName("COM8");
    p.Open();
    EXPECT_FALSE(p.Connected());
    EXPECT_EQ(p.LastOpenFailure(), TOpenFailure::Other);
}

TEST_F(PtyFixture, PortNameIsLookedUpInTheGivenFolderOnly)
{
    EXPECT_EQ(port_.DevicePath(), (dir_ / "COM7").string());
    port_.Open();
    EXPECT_TRUE(port_.Connected()) << port_.LastOpenError();
    TTempDir elsewhere("odoline-noports");
    TComPort other(elsewhere.Path().string() + "/");
    other.SetPortName("COM7");
    EXPECT_EQ(other.DevicePath(), (elsewhere / "COM7").string());
    other.Open();
    EXPECT_FALSE(other.Connected());
    EXPECT_EQ(other.LastOpenFailure(), TOpenFailure::NotFound);
    EXPECT_EQ(TComPort().PortDir(), "/dev/");
}

TEST_F(PtyFixture, SameNameKeepsPortOpenNewNameReopens)
{
    port_.Open();
    ASSERT_TRUE(port_.Connected());
    MasterWrite({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port_.SetPortName("COM7");  // same name: no reopen, so the waiting bytes survive
    EXPECT_EQ(port_.ReadStr(128), (Bytes{1, 2, 3}));

    port_.SetPortName("COM9");  // no such port: reopening under the new name fails
    EXPECT_FALSE(port_.Connected());
}

TEST_F(PtyFixture, WriteAndClearBuffer)
{
    port_.Open();
    ASSERT_TRUE(port_.Connected());
    const Bytes frame{0x7B, 0x00, 0xC0, 0x3F, 0x7D, 0x00, 0xFF, 0x0D, 0x0A, 0x11, 0x13};
    port_.WriteStr(frame);
    EXPECT_EQ(MasterRead(), frame) << "every byte passes unchanged";

    MasterWrite({9, 9, 9});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port_.ClearBuffer(true, true);
    EXPECT_TRUE(port_.ReadStr(128).empty()) << "ClearBuffer discards waiting input";
}

TEST_F(PtyFixture, ReadEndsByItsRules)
{
    port_.Open();
    ASSERT_TRUE(port_.Connected());
    // A silent line: nothing, after the total time (a lower bound: never earlier).
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(port_.ReadStr(128).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2 + 2 * 128));

    // Count reached: the rest stays for the next read.
    MasterWrite({1, 2, 3, 4, 5});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port_.ReadStr(3), (Bytes{1, 2, 3}));
    EXPECT_EQ(port_.ReadStr(128), (Bytes{4, 5}));

    // A stall cuts the reply at the stall: the read ends 2 ms after the last byte, and the
    // rest of the frame (sent only after that read returned) comes with the next read.
    MasterWrite({0x7B, 0x4F});
    EXPECT_EQ(port_.ReadStr(128), (Bytes{0x7B, 0x4F}));
    MasterWrite({0x6B, 0x59, 0x7D});
    EXPECT_EQ(port_.ReadStr(128), (Bytes{0x6B, 0x59, 0x7D}));
}

TEST_F(PtyFixture, PulledAdapterRaisesAndNeverHangs)
{
    port_.Open();
    ASSERT_TRUE(port_.Connected());
    ::close(master_);  // the other side goes away: the line hangs up
    master_ = -1;
    EXPECT_THROW(port_.ReadStr(128), EComPortError);
    EXPECT_THROW(port_.ClearBuffer(true, true), EComPortError);
    try {
        port_.WriteStr({0x7B, 0x00, 0xC0, 0x3F, 0x7D});
        ADD_FAILURE() << "write on a hung-up line succeeded";
    } catch (const EComPortError& e) {
        EXPECT_NE(std::string(e.what()).find("COM7"), std::string::npos) << e.what();
    }
    port_.Close();
    port_.Open();
    EXPECT_FALSE(port_.Connected());
}
