// The adapter search of the setup command end to end on Windows: registry entries as the
// adapter's driver makes them, and test opens of the ports that wine-sims serves (COM5 is a
// counter, COM4 is not there).
#include "PlatformConfig.h"
#include "settings/Discovery.h"
#include "support/RegistryKeys.h"

#include <gtest/gtest.h>

using namespace odoline;
using odoline::test::TSerialDeviceKeys;

TEST(DiscoveryWindows, FindsThePluggedAdapterOnly)
{
    TSerialDeviceKeys keys;
    ASSERT_TRUE(keys.Add(L"USB", L"VID_0403&PID_6001", L"ODOLINE5", L"Virtual IR-RS232 (COM5)", L"COM5"));
    ASSERT_TRUE(keys.Add(L"USB", L"VID_0403&PID_6001", L"ODOLINE4", L"Virtual IR-RS232 (COM4)", L"COM4"));
    ASSERT_TRUE(keys.Add(L"USB", L"VID_067B&PID_2303", L"ODOLINE6", L"USB-Seriell (COM6)", L"COM6"));

    const TDiscoveryResult r = DiscoverAdapter(TPlatformConfig{});
    EXPECT_EQ(r.Count, 1) << r.Report;
    EXPECT_EQ(r.Port, 5);
    EXPECT_EQ(r.Report, "COM5 Virtual IR-RS232\r");
    EXPECT_EQ(r.AccessReport, "");
    std::vector<std::string> preset = {"COMPORT=1"};
    EXPECT_EQ(ApplyDiscoveryResult(r, preset), "COM5 Virtual IR-RS232\r\rwurde ins Setup eingetragen.");
    EXPECT_EQ(preset, std::vector<std::string>{"COMPORT=5"});
}

TEST(DiscoveryWindows, TwoAdaptersAreBothReported)
{
    TSerialDeviceKeys keys;
    ASSERT_TRUE(keys.Add(L"USB", L"VID_0403&PID_6001", L"ODOLINE5", L"Virtual IR-RS232 (COM5)", L"COM5"));
    ASSERT_TRUE(keys.Add(L"USB", L"VID_0403&PID_6001", L"ODOLINE7", L"Virtual IR-RS232 (COM7)", L"COM7"));
    const TDiscoveryResult r = DiscoverAdapter(TPlatformConfig{});
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.Port, 7) << "the last one in list order";
    EXPECT_EQ(r.Report, "COM5 Virtual IR-RS232\rCOM7 Virtual IR-RS232\r");
}

TEST(DiscoveryWindows, NoAdapterInTheRegistry)
{
    const TDiscoveryResult r = DiscoverAdapter(TPlatformConfig{});
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(r.Report, "Es wurde kein Dongle gefunden!");
}
