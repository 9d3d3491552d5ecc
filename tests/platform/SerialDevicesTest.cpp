// The device list over a fake port folder and sysfs tree with real pseudo-terminals.
#include "SerialDevices.h"

#include "support/FakeSystem.h"

#include <gtest/gtest.h>

#include <grp.h>

using namespace odoline;

TEST(SerialDevices, ListsComEntriesThatLeadToSerialPorts)
{
    FakeSystem sys;
    sys.AddUsb("COM12", "Virtual IR-RS232");
    sys.AddUsb("COM123", "Virtual IR-RS232");
    sys.AddUsb("COM3", "FT232R USB UART", "FT232R USB UART");
    sys.AddUsb("COM5", "", "Virtual IR-RS232");  // no product string: the interface names it
    sys.AddUsb("COM6", "");                      // neither: no friendly name, not the hub's
    sys.AddMainboardPort("COM2");
    sys.AddBarePty("COM4");
    sys.Link(sys.PortDir() / "COM7", "/dev/null");             // a device, but no tty
    sys.Link(sys.PortDir() / "COM9", sys.PortDir() / "gone");  // dangling
    FakeSystem::Write(sys.PortDir() / "COM8", "not a device");
    sys.Link(sys.PortDir() / "ttyUSB5", sys.PortDir() / "COM12");  // not a COM name
    sys.AddUsb("com10", "Virtual IR-RS232");                       // COM in other letter case

    const std::vector<std::string> expected = {
        "COM12 Virtual IR-RS232 USB",
        "COM123 Virtual IR-RS232 USB",
        "COM2  ACPI",
        "COM3 FT232R USB UART USB",
        "COM4  PTY",
        "COM5 Virtual IR-RS232 USB",
        "COM6  USB",
    };
    EXPECT_EQ(ListSerialDevices(sys.PortDir(), sys.Sys()), expected);
}

TEST(SerialDevices, NothingToListGivesAnEmptyList)
{
    FakeSystem sys;
    EXPECT_TRUE(ListSerialDevices(sys.PortDir(), sys.Sys()).empty());
    EXPECT_TRUE(ListSerialDevices(sys.PortDir() / "missing", sys.Sys()).empty());
}

TEST(SerialDevices, SortIgnoresLetterCaseSoPort10ComesBeforePort2)
{
    std::vector<std::string> list = {"COM2 b USB", "com10 a USB", "COM1 c USB", "COM10 A USB"};
    SortSerialDeviceList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"COM1 c USB", "com10 a USB", "COM10 A USB", "COM2 b USB"}));
}

TEST(SerialDevices, GroupOfTheDeviceNode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a file to another group";
    FakeSystem sys;
    const group* dialout = getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group";
    const std::string slave = sys.AddUsb("COM3", "Virtual IR-RS232");
    ASSERT_EQ(chown(slave.c_str(), 0, dialout->gr_gid), 0);
    EXPECT_EQ(DeviceGroupName((sys.PortDir() / "COM3").string()), "dialout");  // through the link
    EXPECT_EQ(DeviceGroupName((sys.PortDir() / "COM99").string()), "");
}
