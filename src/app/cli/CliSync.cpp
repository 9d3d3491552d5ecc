// odoline-cli sync: the history synced with the fleet server of the preset (FLOTTENSERVER).
#include "CliCommon.h"

#include "HistoryRecorder.h"
#include "fleet/FleetSync.h"

#include <iostream>

namespace odoline::cli {

namespace {

// Done maps to ExitOk. Server failures, an unreachable server and a cancel map to ExitServer.
// Setting and history failures, and any value outside the enumerators, fall through to
// ExitEnvironment.
int ExitCodeOf(TFleetSyncOutcome outcome)
{
    switch (outcome) {
    case TFleetSyncOutcome::Done:
        return ExitOk;
    case TFleetSyncOutcome::Unreachable:
    case TFleetSyncOutcome::ServerFailed:
    case TFleetSyncOutcome::Cancelled:
        return ExitServer;
    case TFleetSyncOutcome::NotConfigured:
    case TFleetSyncOutcome::BadSetting:
    case TFleetSyncOutcome::HistoryFailed:
        break;
    }
    return ExitEnvironment;
}

}  // namespace

// Only PQZN is accepted, and it selects portable settings; repeating it is harmless. Any other
// argument ends with ExitUsage before settings or history are opened.
int Sync(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config)
{
    bool portable = false;
    for (const std::string& a : args) {
        if (a != "PQZN") {
            std::cerr << "odoline-cli: sync kennt \"" << a
                      << "\" nicht\n(odoline-cli --help zeigt den Aufruf)\n";
            return ExitUsage;
        }
        portable = true;
    }
    TSession session;
    if (const auto failed = OpenSettings(session, portable, argv0, config))
        return *failed;
    TProgramContext& context = session.core->Context;
    // The connection text comes from the preset's FLOTTENSERVER entry. Without that entry there is
    // nothing to sync, so the command stops before opening the history.
    const std::string conninfo = context.Preset.PresetText.Value(FleetServerKey);
    if (conninfo.empty()) {
        std::cerr << "Fehler: In der Voreinstellung ist kein Flottenserver (FLOTTENSERVER) eingetragen.\n";
        return ExitEnvironment;
    }
    // The history is opened before any server connection. A failure here is ExitEnvironment, and
    // no server is contacted.
    if (const TResult r = OpenHistory(context); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }

    TPgConnection server;
    // The counts are printed whatever the outcome, so what was sent or fetched before a failure
    // still shows. The error message and its details go to standard error.
    const TFleetSyncReport report =
        SyncFleet(context.History, server, conninfo, HistoryTimeOf(context.Env.Now()));
    std::cout << "Gesendet: " << report.Sent << " Einträge\n"
              << "Geholt:   " << report.Fetched << " Einträge der Flotte\n"
              << "Warten auf das Senden: " << report.Waiting << '\n';
    if (report.Refused > 0)
        std::cout << "Vom Server abgewiesen: " << report.Refused << " Einträge\n";
    if (!report.Workshop.empty())
        std::cout << "Werkstatt: " << report.Workshop << '\n';
    if (report.Outcome != TFleetSyncOutcome::Done) {
        std::cerr << "Fehler: " << ConsoleText(report.Message) << '\n';
        if (!report.Detail.empty())
            std::cerr << "Details: " << report.Detail << '\n';
    }
    return ExitCodeOf(report.Outcome);
}

}  // namespace odoline::cli
