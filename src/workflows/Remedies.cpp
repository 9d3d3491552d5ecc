#include "Remedies.h"

#include "record/ReadRules.h"
#include "text/TextNumbers.h"

namespace odoline {

std::string PortStatusHint(const TCounterConnection& counter)
{
    const std::string port = "COM " + std::to_string(counter.Com);
    if (counter.Serial1.Connected())
        return "Anschluss " + port + " ist offen. Klick: Setup";
    std::string why;
    switch (counter.Serial1.LastOpenFailure()) {
    case TOpenFailure::Permission:
        why = "keine Berechtigung für " + counter.Serial1.DevicePath() +
              ". Den Benutzer in die Gruppe des Geräts aufnehmen (meist dialout) und neu anmelden.";
        break;
    case TOpenFailure::InUse:
        why = "ein anderes Programm benutzt ihn. Das andere Programm schließen.";
        break;
    default:
        why = "kein Lesegerät gefunden. Das Lesegerät einstecken oder im Setup den richtigen Anschluss "
              "wählen.";
        break;
    }
    return "Anschluss " + port + " ist nicht offen: " + why + " Klick: Setup";
}

std::string ReadFailureRemedy(const TMainFormCore& core, bool ok)
{
    // The read's own message (a firmware it does not take, a second counter) says what
    // happened; another try at the same counter does not cure that.
    if (ok || !core.Record.Screen.SpacePanel.Text().empty())
        return {};
    const std::string& firmware = core.Counter.RecordFirmware;  // "major.minor"
    if (!firmware.empty()) {
        const auto dot = firmware.find('.');
        const int major = TryStrToInt(firmware.substr(0, dot)).value_or(0);
        const int minor = dot == std::string::npos ? 0 : TryStrToInt(firmware.substr(dot + 1)).value_or(0);
        if (!FirmwareAccepted(major, minor))
            return {};  // the read says so itself; another try does not help
    }
    if (firmware.empty())
        return "Der Zähler antwortet nicht: Lesegerät an den Zähler halten und neu lesen.";
    return "Nicht alle Werte gelesen: Lesegerät ruhig an den Zähler halten und neu lesen.";
}

}  // namespace odoline
