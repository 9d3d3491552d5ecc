/*
 * Turns what a device command throws into what the window shows. PortFaultReport words a port
 * fault by its kind and adds what to do. RunCommandGuarded catches everything the command throws,
 * passes faults to the report callback, and ends a cancellation quietly.
 */
#include "ErrorModel.h"

#include "ComPort.h"

namespace odoline {

TFaultReport PortFaultReport(const EComPortError& e, std::string_view port)
{
    // The port's name goes into each message, as in " an COM3". Any kind besides NotFound and
    // Permission reads as an interrupted connection.
    const std::string at = " an " + std::string(port);
    std::string what;
    switch (e.kind()) {
    case EComPortError::Kind::NotFound:
        what = "Das Lesegerät" + at + " wurde nicht gefunden.";
        break;
    case EComPortError::Kind::Permission:
        what = "Der Zugriff auf das Lesegerät" + at + " wurde verweigert.";
        break;
    default:
        what = "Die Verbindung zum Lesegerät" + at + " wurde unterbrochen.";
        break;
    }
    return {what + "\r\rBitte prüfen Sie, ob das Lesegerät eingesteckt ist, halten Sie es an den "
                   "Zähler und starten Sie den Vorgang erneut.",
            e.what()};
}

bool RunCommandGuarded(const std::function<void()>& command, std::string_view port,
                       const std::function<void(const TFaultReport& report)>& report)
{
    try {
        command();
        return true;
    } catch (const EOperationCancelled&) {
        return false;
    } catch (const EComPortError& e) {
        report(PortFaultReport(e, port));
    } catch (const std::exception& e) {
        report({"Bei diesem Vorgang ist ein unerwarteter Fehler aufgetreten.", e.what()});
    } catch (...) {
        report({"Bei diesem Vorgang ist ein unerwarteter Fehler aufgetreten.", {}});
    }
    return false;
}

}  // namespace odoline
