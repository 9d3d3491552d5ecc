#include "FleetSyncer.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace odoline {

// What the worker thread shares with the window: its connection (for Cancel), the report,
// and the window's syncer while it lives.
struct TFleetSyncer::TJob {
    TPgConnection Server;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Ended = false;
    TFleetSyncer* Owner = nullptr;  // under Mutex; null when the syncer has gone
    std::thread Thread;
};

namespace {

// How long the window waits at its end for a sync to stop.
constexpr std::chrono::seconds StopWait{3};

}  // namespace

TFleetSyncer::TFleetSyncer(std::string historyPath, QObject* parent)
    : QObject(parent), historyPath_(std::move(historyPath))
{
}

TFleetSyncer::~TFleetSyncer()
{
    if (!job_)
        return;
    job_->Server.Cancel();
    std::unique_lock lock(job_->Mutex);
    job_->Owner = nullptr;
    const bool ended = job_->Done.wait_for(lock, StopWait, [&] { return job_->Ended; });
    lock.unlock();
    // A worker that has not ended keeps its job alive and touches nothing of the window.
    if (ended)
        job_->Thread.join();
    else
        job_->Thread.detach();
}

void TFleetSyncer::Request(const std::string& conninfo, const std::string& now)
{
    if (conninfo.empty())
        return;
    if (job_) {
        next_.emplace(conninfo, now);
        return;
    }
    Start(conninfo, now);
}

void TFleetSyncer::Start(const std::string& conninfo, const std::string& now)
{
    auto job = std::make_shared<TJob>();
    job->Owner = this;
    job_ = job;
    const int batch = BatchSize;
    const auto timeout = ConnectTimeout;
    job->Thread = std::thread([job, conninfo, now, batch, timeout, path = historyPath_] {
        TFleetSyncReport report;
        THistoryDatabase history;
        // The window's own writes come first: this connection waits for them as long as needed.
        history.SetBusyTimeoutMs(30000);
        if (const TResult r = history.Open(path); !r) {
            report.Outcome = TFleetSyncOutcome::HistoryFailed;
            report.Message = r.message;
        } else {
            TFleetSyncOptions options;
            options.ConnectTimeout = timeout;
            options.BatchSize = batch;
            report = SyncFleet(history, job->Server, conninfo, now, options);
        }
        history.Close();
        std::lock_guard lock(job->Mutex);
        job->Ended = true;
        if (job->Owner)
            QMetaObject::invokeMethod(
                job->Owner, [owner = job->Owner, report] { owner->Ended(report); }, Qt::QueuedConnection);
        job->Done.notify_all();
    });
    emit started();
}

void TFleetSyncer::Ended(const TFleetSyncReport& report)
{
    if (job_) {
        job_->Thread.join();
        job_.reset();
    }
    last_ = report;
    emit finished();
    if (next_) {
        const auto [conninfo, now] = *std::exchange(next_, std::nullopt);
        Start(conninfo, now);
    }
}

}  // namespace odoline
