/*
 * Searches serial device entries for the infrared adapter and turns the outcome into the search
 * command's messages. DiscoverAdapter filters the entries by AdapterDeviceName, reads a port from
 * each and asks a TPortChecker (CheckPort's test open by default) whether that port can be used.
 * Usable ports go into Report and Count, and refused ones go into AccessReport.
 * ApplyDiscoveryResult picks the message by Count and writes COMPORT only for exactly one adapter.
 */
#include "settings/Discovery.h"

#include "ComPort.h"
#include "SerialDevices.h"
#include "text/TextLines.h"
#include "text/TextNumbers.h"

namespace odoline {

int AdapterPortNumber(std::string_view entry)
{
    const std::size_t com = entry.find("COM");
    // Without "COM" the number is read from the entry's start. Example: "COM7 Virtual" leaves "7
    // Virtual", whose second character is a blank, so "7" gives 7; "COMx" gives the default 1.
    std::string_view rest = com == std::string_view::npos ? entry : entry.substr(com + 3);
    const bool twoDigits = rest.size() >= 2 && rest[1] >= '0' && rest[1] <= '9';
    return StrToIntDef(rest.substr(0, twoDigits ? 2 : 1), 1);
}

TPortCheck CheckPort(const std::string& portDir, int port)
{
    TPortCheck check;
    TComPort com(portDir);
    com.SetPortName(PortName(port));
    com.Open();
    // A port that opens is closed again at once, so the search holds no port. Only a permission
    // refusal fills Device and Group; any other failure stays Unusable.
    if (com.Connected()) {
        com.Close();
        check.State = TPortState::Usable;
        return check;
    }
    if (com.LastOpenFailure() == TOpenFailure::Permission) {
        check.State = TPortState::NoPermission;
        check.Device = com.DevicePath();
        check.Group = DeviceGroupName(check.Device);
    }
    return check;
}

TPortChecker PortChecker(std::string portDir)
{
    return [portDir = std::move(portDir)](int port) { return CheckPort(portDir, port); };
}

TDiscoveryResult DiscoverAdapter(const std::vector<std::string>& devices, const TPortChecker& check)
{
    TDiscoveryResult r;
    for (const std::string& entry : devices) {
        // The name may appear anywhere in the entry.
        if (entry.find(AdapterDeviceName) == std::string::npos)
            continue;
        const int port = AdapterPortNumber(entry);
        const TPortCheck c = check(port);
        if (c.State == TPortState::Usable) {
            r.Report += PortName(port) + " " + std::string(AdapterDeviceName) + "\r";
            ++r.Count;
            // With several usable ports the last one wins, but ApplyDiscoveryResult uses Port only
            // when Count is 1.
            r.Port = port;
        } else if (c.State == TPortState::NoPermission) {
            r.AccessReport += NoPermissionText(port, c.Device, c.Group);
        }
    }
    // Report is empty only when nothing was usable; AccessReport may still hold lines.
    if (r.Report.empty())
        r.Report = "Es wurde kein Dongle gefunden!";
    return r;
}

TDiscoveryResult DiscoverAdapter(const TPlatformConfig& config)
{
    return DiscoverAdapter(ListSerialDevices(config.PortDir, config.SysfsRoot), PortChecker(config.PortDir));
}

std::string NoPermissionText(int port, const std::string& device, const std::string& group)
{
    std::string text = PortName(port) + " " + std::string(AdapterDeviceName) +
                       ": keine Berechtigung, den Anschluss zu öffnen";
    if (!device.empty())
        text += " (" + device + ")";
    text += ".\r";
    // An unknown group or "root" gets the general hint instead of the group command.
    if (!group.empty() && group != "root")
        text += "  -> Benutzer in die Gruppe \"" + group + "\" aufnehmen (sudo adduser $USER " + group +
                ") und neu anmelden.\r";
    else
        text += "  -> Lese- und Schreibrechte für dieses Gerät einrichten lassen.\r";
    return text;
}

std::string AdapterFoundMessage(const std::string& report)
{
    return report + "\r" + "wurde ins Setup eingetragen.";
}

std::string SeveralAdaptersMessage(const std::string& report)
{
    return "Es wurden mehrere Möglichkeiten gefunden:\r" + report + "Bitte ein Dongle entfernen.";
}

std::string NoAdapterMessage(const std::string& report)
{
    return report + "\r\rBitte prüfen Sie:\r\r"
                    "  Ist Ihr Dongle angeschlossen?\r"
                    "     -> Falls nicht bitte anschließen!\r\r"
                    "  Ist Ihr Dongle schon verbunden?\r"
                    "     -> Sie müssen nichts tun, das Dongle läuft bereits!\r\r";
}

std::string ApplyDiscoveryResult(const TDiscoveryResult& result, std::vector<std::string>& presetLines)
{
    std::string message;
    if (result.Count == 1) {
        SetKeyLine(presetLines, "COMPORT", std::to_string(result.Port));
        message = AdapterFoundMessage(result.Report);
    } else if (result.Count > 1) {
        message = SeveralAdaptersMessage(result.Report);
    } else {
        message = NoAdapterMessage(result.Report);
    }
    if (!result.AccessReport.empty())
        message += (message.back() == '\r' ? "" : "\r\r") + result.AccessReport;
    return message;
}

}  // namespace odoline
