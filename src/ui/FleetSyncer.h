// The window's sync with the fleet server, on a worker thread: at start and after every
// operation with a counter, so that no read, write or zeroing waits for the network. The
// worker has a connection of its own to the history file; what it reports comes back to the
// window's thread as the signal finished().
#pragma once

#include "fleet/FleetSync.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace odoline {

class TFleetSyncer : public QObject {
    Q_OBJECT
public:
    // historyPath: the history file the worker syncs.
    explicit TFleetSyncer(std::string historyPath, QObject* parent = nullptr);
    // Cuts a sync under way short and waits a moment for it; one that does not end then (a
    // network that swallows packets) is left to end on its own.
    ~TFleetSyncer() override;
    TFleetSyncer(const TFleetSyncer&) = delete;
    TFleetSyncer& operator=(const TFleetSyncer&) = delete;

    // Starts a sync with the server of conninfo (FLOTTENSERVER); while one runs, one more
    // follows when it ends. Nothing when conninfo is empty. now: "YYYY-MM-DD hh:mm:ss".
    void Request(const std::string& conninfo, const std::string& now);
    bool Running() const noexcept { return job_ != nullptr; }
    // The last sync of this run; nothing before the first has ended.
    const std::optional<TFleetSyncReport>& LastReport() const noexcept { return last_; }

    // For the worker: how long a connection may take, and the entries per transaction (few,
    // so that the window's own writes to the history never wait long).
    std::chrono::milliseconds ConnectTimeout = TPgConnection::DefaultConnectTimeout;
    int BatchSize = 20;

signals:
    void started();
    void finished();

private:
    struct TJob;
    void Start(const std::string& conninfo, const std::string& now);
    void Ended(const TFleetSyncReport& report);

    std::string historyPath_;
    std::shared_ptr<TJob> job_;
    std::optional<std::pair<std::string, std::string>> next_;  // conninfo and time of one more
    std::optional<TFleetSyncReport> last_;
};

}  // namespace odoline
