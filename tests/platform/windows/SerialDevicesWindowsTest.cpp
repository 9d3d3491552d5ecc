// The serial device list read from the registry: entries the test adds as a driver would.
#include "SerialDevices.h"
#include "support/RegistryKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace odoline;
using odoline::test::TSerialDeviceKeys;

namespace {

// The entries of one enumerator, in list order.
std::vector<std::string> EntriesOf(const std::string& enumerator)
{
    std::vector<std::string> out;
    for (const std::string& e : ListSerialDevices({}, {}))
        if (e.size() > enumerator.size() &&
            e.compare(e.size() - enumerator.size(), enumerator.size(), enumerator) == 0)
            out.push_back(e);
    return out;
}

}  // namespace

TEST(SerialDevicesWindows, InstancesWithPortNamesAreListedSorted)
{
    TSerialDeviceKeys keys;
    // Instance keys of one device and of two; FriendlyName optional; "Device Parameters"
    // without PortName, no "Device Parameters", a port name that is no COM port: left out.
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"VID_0403&PID_6001", L"A1", L"Virtual IR-RS232 (COM5)", L"COM5"));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"VID_0403&PID_6001", L"A2", L"Virtual IR-RS232 (COM12)", L"COM12"));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"VID_067B&PID_2303", L"B1", L"USB-Seriell (COM2)", L"COM2"));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"VID_067B&PID_2303", L"B2", nullptr, L"COM3"));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"PNP0400", L"C1", L"Druckeranschluss (LPT1)", L"LPT1"));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"PNP0401", L"D1", L"Ohne Anschlussname", nullptr));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"PNP0402", L"E1", L"Ohne Geräteparameter", nullptr, false));
    ASSERT_TRUE(keys.Add(L"ODOLINETEST", L"VID_1234&PID_0001", L"F1", L"Zähler-Adapter (com9)", L"com9"));

    EXPECT_EQ(EntriesOf(" ODOLINETEST"), (std::vector<std::string>{
                                             "COM12 Virtual IR-RS232 (COM12) ODOLINETEST",
                                             "COM2 USB-Seriell (COM2) ODOLINETEST",
                                             "COM3  ODOLINETEST",
                                             "COM5 Virtual IR-RS232 (COM5) ODOLINETEST",
                                         }))
        << "sorted ignoring case, so COM12 before COM2; \"com9\" is not \"COM\"";
}

TEST(SerialDevicesWindows, EntriesGoAwayWithTheirKeys)
{
    {
        TSerialDeviceKeys keys;
        ASSERT_TRUE(
            keys.Add(L"ODOLINETEST", L"VID_0403&PID_6001", L"G1", L"Virtual IR-RS232 (COM7)", L"COM7"));
        EXPECT_EQ(EntriesOf(" ODOLINETEST").size(), 1U);
    }
    EXPECT_TRUE(EntriesOf(" ODOLINETEST").empty());
    EXPECT_EQ(DeviceGroupName("\\\\.\\COM7"), "") << "no groups on Windows";
}
