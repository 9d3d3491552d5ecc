// The fleet server as a workshop's installation sees it: hand entries in, fetch the fleet's.
//
// Fetching follows the transaction that stored each entry, not a sequence number alone: an
// entry is fetched only when every transaction older than its own has ended, so an entry
// whose transaction commits after a newer one's is never skipped.
#pragma once

#include "fleet/PgConnection.h"
#include "history/HistoryRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace odoline {

// Where fetching goes on: after the entry (transaction, number).
struct TFleetCursor {
    std::string Transaction = "0";  // the server's 64-bit transaction id, as text
    std::int64_t Number = 0;

    // "<transaction>:<number>"; the text of the start is "0:0".
    std::string Text() const;
    // The start for an empty or malformed text.
    static TFleetCursor Parse(const std::string& text);
};

struct TFetchedEntries {
    // The entries of other installations, with their workshop; this installation's own ones
    // (by its origin id) are skipped.
    std::vector<THistoryEntry> Entries;
    int Rows = 0;       // rows read, own ones included
    TFleetCursor Next;  // after the last row read
};

class TFleetClient {
public:
    explicit TFleetClient(TPgConnection& db) : db_(db) {}

    // The server's fleet: its schema version must be this program's. fleetId: the server's
    // own id, which the history's sent marks belong to.
    TPgResult Check(std::string& fleetId);
    // Hands the entries in, in one transaction: all or none. origin: this installation's id.
    // workshop: the login's workshop, as the server recorded them.
    TPgResult HandIn(const std::vector<THistoryEntry>& entries, const std::string& origin,
                     std::string& workshop);
    // At most limit entries after the cursor, oldest transaction first.
    TPgResult Fetch(const TFleetCursor& after, int limit, const std::string& origin,
                    TFetchedEntries& fetched);

private:
    TPgResult HandInOne(const THistoryEntry& e, const std::string& origin, std::string& workshop);

    TPgConnection& db_;
};

}  // namespace odoline
