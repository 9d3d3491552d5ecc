/*
 * Runs one sync of the local history against the fleet server and turns a sync's state into a
 * German status line. SyncFleet builds a TSync, whose Run checks the connection string, reads the
 * local fleet state, then calls Connect, Send and Fetch in that order, stopping at the first that
 * returns false. Every failure path writes Outcome, Message and Detail into the one report through
 * a Fail overload. Send hands in unsent entries batch by batch and falls back to one entry at a
 * time when a batch is refused for its data; Fetch pulls the fleet's entries from the saved cursor
 * until an empty or short batch.
 */
#include "fleet/FleetSync.h"

#include "fleet/FleetClient.h"
#include "history/HistoryRecord.h"

#include <algorithm>

namespace odoline {

namespace {

// A batch that met another installation's batch in a deadlock, or a serialization
// failure, is handed in again this often.
constexpr int HandInAttempts = 3;

// One sync's state: the local fleet state read at the start, the report built up by every step,
// and the first refusal's server text.
class TSync {
public:
    // client_ works over the same connection as server_; options_ is held by reference, which
    // holds because SyncFleet's TSync lives only for the one Run call.
    TSync(THistoryDatabase& history, TPgConnection& server, const TFleetSyncOptions& options)
        : history_(history), server_(server), client_(server), options_(options)
    {
    }

    TFleetSyncReport Run(const std::string& conninfo, const std::string& now);

private:
    // Maps the connection's status over the caller's outcome and always returns false, so callers
    // can end with return Fail(...).
    bool Fail(const TPgResult& r, TFleetSyncOutcome outcome);
    bool Fail(const TResult& r);
    bool Connect(const std::string& conninfo);
    TPgResult HandIn(const std::vector<THistoryEntry>& entries, std::string& workshop);
    bool SendOneByOne(const std::vector<THistoryEntry>& entries);
    bool Send();
    bool Fetch();

    THistoryDatabase& history_;
    TPgConnection& server_;
    TFleetClient client_;
    const TFleetSyncOptions& options_;
    TFleetState state_;
    TFleetSyncReport report_;
    std::string refusal_;  // the server's text for the first entry it refused
};

bool TSync::Fail(const TPgResult& r, TFleetSyncOutcome outcome)
{
    // Example: Check failing because the connection dropped comes in as ServerFailed but is
    // reported as Unreachable; a refused login also becomes Unreachable, and a cancel becomes
    // Cancelled.
    if (r.Status() == TPgStatus::Unreachable || r.Status() == TPgStatus::Refused)
        outcome = TFleetSyncOutcome::Unreachable;
    else if (r.Status() == TPgStatus::Cancelled)
        outcome = TFleetSyncOutcome::Cancelled;
    report_.Outcome = outcome;
    report_.Message = r.Message();
    report_.Detail = r.Detail();
    return false;
}

bool TSync::Fail(const TResult& r)
{
    report_.Outcome = TFleetSyncOutcome::HistoryFailed;
    report_.Message = r.message;
    return false;
}

// After the login, Check names the fleet the server belongs to; when it differs from the fleet id
// stored locally, the history joins that fleet first.
bool TSync::Connect(const std::string& conninfo)
{
    if (TPgResult r = server_.Connect(conninfo, options_.ConnectTimeout); !r)
        return Fail(r, TFleetSyncOutcome::Unreachable);
    std::string fleetId;
    if (TPgResult r = client_.Check(fleetId); !r)
        return Fail(r, TFleetSyncOutcome::ServerFailed);
    if (fleetId != state_.FleetId) {
        if (TResult r = history_.JoinFleet(fleetId); !r)
            return Fail(r);
        state_.FleetId = fleetId;
        // The old cursor belongs to another fleet, so the next Fetch parses it from empty text
        // instead.
        state_.Cursor.clear();
    }
    return true;
}

// A batch refused for what one of its entries holds (a value the server's rules do not
// take), not for who sent it or how.
bool DataRefused(const TPgResult& r)
{
    // rfind(x, 0) == 0 is a prefix test: SQLSTATE class 22 is a data exception, class 23 an
    // integrity constraint violation.
    return r.Status() == TPgStatus::Failed &&
           (r.SqlState().rfind("22", 0) == 0 || r.SqlState().rfind("23", 0) == 0);
}

TPgResult TSync::HandIn(const std::vector<THistoryEntry>& entries, std::string& workshop)
{
    TPgResult handed;
    // Only a deadlock (40P01) or serialization failure (40001) is tried again, at most three
    // attempts in all; success or any other error returns at once, and after the third failure the
    // last result is returned.
    for (int attempt = 0; attempt < HandInAttempts; ++attempt) {
        handed = client_.HandIn(entries, state_.Origin, workshop);
        if (handed || (handed.SqlState() != "40P01" && handed.SqlState() != "40001"))
            break;
    }
    return handed;
}

// A batch the server refused for its data, one entry at a time: those it refuses are marked
// and the others go.
bool TSync::SendOneByOne(const std::vector<THistoryEntry>& entries)
{
    // Each entry goes as its own batch, with the same retries; a failure other than a data refusal
    // ends the whole sync, and entries already marked stay marked.
    for (const THistoryEntry& e : entries) {
        std::string workshop;
        TPgResult handed = HandIn({e}, workshop);
        if (!handed && !DataRefused(handed))
            return Fail(handed, TFleetSyncOutcome::ServerFailed);
        // A refused entry is marked refused rather than sent, which is what the report's Refused
        // counts as not sent again.
        if (TResult r = handed ? history_.MarkSent({e.Id}, workshop) : history_.MarkRefused({e.Id}); !r)
            return Fail(r);
        if (handed) {
            report_.Workshop = workshop;
            ++report_.Sent;
        } else if (report_.Refused++ == 0) {
            refusal_ = handed.Detail();
        }
    }
    return true;
}

bool TSync::Send()
{
    // The loop ends only when Unsent yields nothing, so it relies on MarkSent and MarkRefused
    // taking entries out of what Unsent returns.
    for (;;) {
        std::vector<THistoryEntry> entries;
        if (TResult r = history_.Unsent(options_.BatchSize, entries); !r)
            return Fail(r);
        if (entries.empty())
            return true;
        std::string workshop;
        const TPgResult handed = HandIn(entries, workshop);
        if (!handed) {
            if (!DataRefused(handed))
                return Fail(handed, TFleetSyncOutcome::ServerFailed);
            if (!SendOneByOne(entries))
                return false;
            // The refused batch is settled entry by entry; the next pass reads the next batch.
            continue;
        }
        std::vector<std::string> ids;
        for (const THistoryEntry& e : entries)
            ids.push_back(e.Id);
        // The server has them now; should this mark not be saved, they go again next time
        // and the server keeps them once.
        if (TResult r = history_.MarkSent(ids, workshop); !r)
            return Fail(r);
        report_.Workshop = workshop;
        // Example: with BatchSize 200 and 450 entries waiting, passes of 200, 200 and 50 are
        // handed in, a fourth pass finds none, Sent is 450 and Progress ran three times.
        report_.Sent += static_cast<int>(entries.size());
        if (options_.Progress)
            options_.Progress(report_);
    }
}

bool TSync::Fetch()
{
    // Fetching starts from the cursor saved with the last fetched batch; RecordFetched stores each
    // batch together with its Next cursor.
    TFleetCursor cursor = TFleetCursor::Parse(state_.Cursor);
    for (;;) {
        TFetchedEntries fetched;
        if (TPgResult r = client_.Fetch(cursor, options_.BatchSize, state_.Origin, fetched); !r)
            return Fail(r, TFleetSyncOutcome::ServerFailed);
        if (fetched.Rows == 0)
            return true;
        if (TResult r = history_.RecordFetched(fetched.Entries, fetched.Next.Text()); !r)
            return Fail(r);
        cursor = fetched.Next;
        report_.Fetched += static_cast<int>(fetched.Entries.size());
        if (options_.Progress)
            options_.Progress(report_);
        // Rows, not the number of entries taken, decides the end. Example: BatchSize 200 and 237
        // new rows give batches of 200 and 37, and the short one ends the loop without a third
        // query.
        if (fetched.Rows < options_.BatchSize)
            return true;
    }
}

TFleetSyncReport TSync::Run(const std::string& conninfo, const std::string& now)
{
    // These early returns skip Close and UnsentCount, so Waiting stays 0 in the report.
    if (conninfo.empty()) {
        report_.Outcome = TFleetSyncOutcome::NotConfigured;
        report_.Message = "In der Voreinstellung ist kein Flottenserver (FLOTTENSERVER) eingetragen.";
        return report_;
    }
    if (const auto problem = ConninfoProblem(conninfo)) {
        report_.Outcome = TFleetSyncOutcome::BadSetting;
        report_.Message = "FLOTTENSERVER in der Voreinstellung: " + *problem;
        return report_;
    }
    if (TResult r = history_.FleetState(state_); !r) {
        Fail(r);
        return report_;
    }
    // The workshop known locally is reported unless a hand-in returns the server's name for it.
    report_.Workshop = state_.Workshop;
    // The time of the last sync is saved only when all three steps succeeded; refused entries then
    // still make the outcome ServerFailed, with the first refusal's text as Detail.
    if (Connect(conninfo) && Send() && Fetch()) {
        if (TResult r = history_.SetLastSync(now); !r)
            Fail(r);
        else if (report_.Refused > 0)
            Fail(TPgResult(
                     TPgStatus::Failed,
                     report_.Refused == 1
                         ? std::string("Der Flottenserver hat 1 Eintrag wegen seines Inhalts abgewiesen; er "
                                       "wird nicht erneut gesendet.")
                         : "Der Flottenserver hat " + std::to_string(report_.Refused) +
                               " Einträge wegen ihres Inhalts abgewiesen; sie werden nicht erneut gesendet.",
                     refusal_),
                 TFleetSyncOutcome::ServerFailed);
    }
    // Reached after any outcome of the three steps, so a failed sync also ends with the connection
    // closed and the count of entries still waiting.
    server_.Close();
    history_.UnsentCount(report_.Waiting);
    return report_;
}

}  // namespace

bool HistoryShowsWorkshops(const TPresetText& preset, THistoryDatabase& history)
{
    return !preset.Value(FleetServerKey).empty() || history.HasFleetEntries();
}

TFleetSyncReport SyncFleet(THistoryDatabase& history, TPgConnection& server, const std::string& conninfo,
                           const std::string& now, const TFleetSyncOptions& options)
{
    // The temporary TSync lives until Run has returned its report.
    return TSync(history, server, options).Run(conninfo, now);
}

namespace {

// A message on one line: its line breaks (CR, as the program's messages have them) as blanks.
std::string OneLineText(std::string text)
{
    // Each CR or LF becomes one blank, but none at the start and none after a blank. Example:
    // "a\r\n\r\nb" gives "a b": the first CR adds the blank, the LF and the second pair find a
    // blank already there.
    std::string line;
    for (char c : text)
        if ((c != '\r' && c != '\n') || (!line.empty() && line.back() != ' '))
            line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

}  // namespace

// Builds the line from up to three parts: a sync under way or the last sync's failure (Done and
// Cancelled show none), the time of the last complete sync, and the number of entries waiting.
std::string FleetStatusText(const TFleetStatus& status)
{
    std::string text;
    if (status.Running)
        text = "Abgleich mit dem Flottenserver läuft … ";
    else if (status.Last && status.Last->Outcome != TFleetSyncOutcome::Done &&
             status.Last->Outcome != TFleetSyncOutcome::Cancelled)
        text =
            (status.Last->Outcome == TFleetSyncOutcome::Unreachable ? "Kein Abgleich mit dem Flottenserver: "
                                                                    : "Abgleich mit dem Flottenserver "
                                                                      "fehlgeschlagen: ") +
            OneLineText(status.Last->Message) + " ";
    if (status.LastSync.empty())
        text += "Noch nie mit dem Flottenserver abgeglichen";
    else
        text += (text.empty() ? "Flottenserver: zuletzt abgeglichen am " : "Zuletzt abgeglichen am ") +
                HistoryTimeText(status.LastSync);
    // Example: Waiting 0 says all entries are sent, 1 uses the singular, 5 says five entries wait.
    if (status.Waiting == 0)
        return text + "; alle Einträge sind gesendet.";
    if (status.Waiting == 1)
        return text + "; 1 Eintrag wartet auf das Senden.";
    return text + "; " + std::to_string(status.Waiting) + " Einträge warten auf das Senden.";
}

}  // namespace odoline
