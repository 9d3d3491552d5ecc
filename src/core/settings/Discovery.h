// The search for the infrared adapter ("Dongle") and the texts of the search command.
//
// DiscoverAdapter looks at the serial device list for entries naming the adapter, reads each
// one's port number and test-opens the port exclusively. A port that is busy (held by this or
// another program) is not counted. A port the user may not open is not counted either, but it
// is named in AccessReport with the remedy, so the user is not left guessing.
#pragma once

#include "PlatformConfig.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The text every adapter entry contains (letter case counting).
inline constexpr std::string_view AdapterDeviceName = "Virtual IR-RS232";

// Outcome of a test open.
enum class TPortState { Usable, NoPermission, Unusable };

struct TPortCheck {
    TPortState State = TPortState::Unusable;
    std::string Device;  // the device path tried (for the permission text)
    std::string Group;   // the group owning the device node; empty when unknown
};

using TPortChecker = std::function<TPortCheck(int port)>;

// Opens "COM<port>" in portDir exclusively with the real serial port and closes it at once.
TPortCheck CheckPort(const std::string& portDir, int port);
// CheckPort on the given port folder.
TPortChecker PortChecker(std::string portDir);

struct TDiscoveryResult {
    int Count = 0;       // usable adapters
    int Port = 0;        // the last usable port in list order; meaningful when Count > 0
    std::string Report;  // "COM5 Virtual IR-RS232\r" per usable port, or "Es wurde kein Dongle gefunden!"
    std::string AccessReport;  // CR-ended German lines about adapters the user may not open; empty when none
};

// The port number of a device entry: after the first "COM", one character, or two when the
// second is a digit, read as an integer; 1 when that is not a number. So "COM123 ..." gives 12.
int AdapterPortNumber(std::string_view entry);

// The search over a given device list with a given test open.
TDiscoveryResult DiscoverAdapter(const std::vector<std::string>& devices, const TPortChecker& check);
// The search over this computer's serial devices with the real test open, in the port folder
// and the device tree that config names.
TDiscoveryResult DiscoverAdapter(const TPlatformConfig& config);

// Lines for an adapter the user may not open: what happened and what helps.
std::string NoPermissionText(int port, const std::string& device, const std::string& group);

// The three messages of the search command (CR line breaks), built on the report text.
std::string AdapterFoundMessage(const std::string& report);
std::string SeveralAdaptersMessage(const std::string& report);
std::string NoAdapterMessage(const std::string& report);

// The search command below the window: with exactly one usable adapter the COMPORT line of the
// preset lines is set to its port (replaced in place, or appended); otherwise the lines stay as
// they are. Returns the message to show; lines about ports without permission come last.
std::string ApplyDiscoveryResult(const TDiscoveryResult& result, std::vector<std::string>& presetLines);

}  // namespace odoline
