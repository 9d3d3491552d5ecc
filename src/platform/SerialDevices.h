// The serial devices of this computer, as the adapter search sees them.
//
// On Linux a device is an entry "COM<n>" in the port folder (a udev symlink, a hand-made link
// or a device node) that leads to a tty. Its friendly name comes from sysfs: the USB product
// string of the device, or its interface string when the product has none. The enumerator
// says where the device hangs: "USB", "ACPI" for the mainboard's own ports, "PTY" for a
// pseudo-terminal (the counter simulator), else the sysfs subsystem in capitals ("PCI").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The COM entries of portDir (the port folder of TComPort), described from the device tree
// under sysfsRoot (/sys; tests point it at a fake tree). Entries "PortName FriendlyName
// Enumerator" (single blanks; an unknown friendly name leaves two blanks), sorted by SortSerialDeviceList.
// Entries that lead nowhere (a dangling link), to something that is not a tty, or to a tty without hardware
// behind it (a virtual console) are left out. A folder that cannot be read gives an empty list.
std::vector<std::string> ListSerialDevices(const std::string& portDir, const std::string& sysfsRoot);

// Name of the group that owns the device node behind path (links followed); empty when the
// node or the group is unknown.
std::string DeviceGroupName(const std::string& path);

// Sorts ignoring letter case, so "COM10 ..." comes before "COM2 ...".
void SortSerialDeviceList(std::vector<std::string>& list);

}  // namespace odoline
