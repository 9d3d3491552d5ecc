// A sync of the local history with the fleet server: this installation's entries that the
// server does not have are handed in, then the fleet's new entries are fetched into the
// history. odoline-cli sync runs it, the window on a worker thread.
//
// Nothing is lost and nothing doubled when it stops anywhere: an entry is marked sent only
// after the server committed it (a batch cut off is handed in again, and the server stores
// an id once), and the fetch cursor moves in the same local transaction as the entries.
#pragma once

#include "fleet/PgConnection.h"
#include "history/HistoryDatabase.h"
#include "settings/Preset.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace odoline {

// The preset key of the fleet server's libpq connection string (no password in it).
inline constexpr const char* FleetServerKey = "FLOTTENSERVER";

enum class TFleetSyncOutcome {
    Done,
    NotConfigured,  // no FLOTTENSERVER in the preset: nothing of the fleet is active
    BadSetting,     // FLOTTENSERVER cannot be used (not a connection string, a password in it)
    Unreachable,    // the server could not be reached, or refused the login
    ServerFailed,   // the server refused the work (schema, rights)
    HistoryFailed,  // the local history could not be read or written
    Cancelled,
};

struct TFleetSyncReport {
    TFleetSyncOutcome Outcome = TFleetSyncOutcome::Done;
    int Sent = 0;          // entries handed in by this sync
    int Refused = 0;       // own entries the server refused (their data): not sent again
    int Fetched = 0;       // entries of other installations taken into the history
    int Waiting = 0;       // own entries the server does not have yet, after this sync
    std::string Workshop;  // this installation's workshop as the server names it; empty: not known
    std::string Message;   // German, for the user; empty when Done
    std::string Detail;    // the technical text behind it (libpq's, the server's)
};

struct TFleetSyncOptions {
    std::chrono::milliseconds ConnectTimeout = TPgConnection::DefaultConnectTimeout;
    int BatchSize = 200;  // entries per transaction, both ways
    // After every batch, with what has been done so far.
    std::function<void(const TFleetSyncReport&)> Progress;
};

// Whether the history's lists show the column "Werkstatt": a fleet server is set, or the
// history holds entries of the fleet.
bool HistoryShowsWorkshops(const TPresetText& preset, THistoryDatabase& history);

// Syncs history with the server named by conninfo (FLOTTENSERVER). now: "YYYY-MM-DD
// hh:mm:ss", kept as the time of the last complete sync. server: the connection to use
// (its Cancel stops the sync from another thread); closed at the end.
TFleetSyncReport SyncFleet(THistoryDatabase& history, TPgConnection& server, const std::string& conninfo,
                           const std::string& now, const TFleetSyncOptions& options = {});

// What the history window says about the fleet server.
struct TFleetStatus {
    bool Running = false;                  // a sync is under way
    std::optional<TFleetSyncReport> Last;  // the last sync of this run; nothing before the first
    std::string LastSync;                  // "YYYY-MM-DD hh:mm:ss" of the last complete sync; empty: never
    int Waiting = 0;                       // own entries the server does not have yet
};
// One line in German: why the server could not be reached (when the last sync failed), when
// the last sync succeeded, and how many entries wait to be sent.
std::string FleetStatusText(const TFleetStatus& status);

}  // namespace odoline
