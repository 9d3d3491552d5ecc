/*
 * Loads the PostgreSQL client library once per process and fills a table of function pointers by
 * looking up each needed symbol by name. LoadPgApi runs the load under std::call_once and keeps
 * its outcome, so every later call returns the same table or the same message. Pq then hands out
 * the table that this load published.
 */
#include "fleet/PgLibrary.h"

#include "SharedLibrary.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace odoline {

namespace {

// Copies the symbol's address into the function pointer byte for byte, since C++ has no portable
// cast from void* to a function pointer. The static_assert stops the build where the two differ in
// size. When the symbol is not found, missing gets its name.
template <typename F>
bool Bind(const TSharedLibrary& library, const char* name, F& function, std::string& missing)
{
    void* address = library.Symbol(name);
    if (!address) {
        missing = name;
        return false;
    }
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return true;
}

// The && chain stops at the first symbol not found, so missing names that one and the pointers
// after it stay unset.
bool BindAll(const TSharedLibrary& l, TPgApi& a, std::string& missing)
{
#define ODOLINE_BIND(name) Bind(l, #name, a.name, missing)
    return ODOLINE_BIND(PQclear) && ODOLINE_BIND(PQconninfoFree) && ODOLINE_BIND(PQconninfoParse) &&
           ODOLINE_BIND(PQconnectPoll) && ODOLINE_BIND(PQconnectStartParams) &&
           ODOLINE_BIND(PQconnectionNeedsPassword) && ODOLINE_BIND(PQconsumeInput) &&
           ODOLINE_BIND(PQencryptPasswordConn) && ODOLINE_BIND(PQerrorMessage) && ODOLINE_BIND(PQfinish) &&
           ODOLINE_BIND(PQflush) && ODOLINE_BIND(PQfreemem) && ODOLINE_BIND(PQgetisnull) &&
           ODOLINE_BIND(PQgetlength) && ODOLINE_BIND(PQgetResult) && ODOLINE_BIND(PQgetvalue) &&
           ODOLINE_BIND(PQisBusy) && ODOLINE_BIND(PQnfields) && ODOLINE_BIND(PQntuples) &&
           ODOLINE_BIND(PQresultErrorField) && ODOLINE_BIND(PQresultErrorMessage) &&
           ODOLINE_BIND(PQresultStatus) && ODOLINE_BIND(PQsendQuery) && ODOLINE_BIND(PQsendQueryParams) &&
           ODOLINE_BIND(PQsetNoticeProcessor) && ODOLINE_BIND(PQsetSSLKeyPassHook_OpenSSL) &&
           ODOLINE_BIND(PQsocket) && ODOLINE_BIND(PQstatus) && ODOLINE_BIND(PQuser);
#undef ODOLINE_BIND
}

// It is set only after every function is bound. The release store pairs with the acquire load in
// Pq, so a thread that sees the pointer also sees the filled table.
std::atomic<const TPgApi*> loadedApi{nullptr};

}  // namespace

const TPgApi* LoadPgApi(std::string& error)
{
    static std::once_flag once;
    static TSharedLibrary library;
    static TPgApi api{};
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        std::string reason;
        if (!library.Open(PostgresClientLibrary, reason)) {
            failure = "Die Client-Bibliothek von PostgreSQL (" + std::string(PostgresClientLibrary) +
                      ") für den Flottenserver lässt sich nicht laden: " + reason;
            return;
        }
        std::string missing;
        if (!BindAll(library, api, missing)) {
            failure = "Die Client-Bibliothek von PostgreSQL (" + std::string(PostgresClientLibrary) +
                      ") ist zu alt für den Flottenserver: ihr fehlt " + missing + ".";
            return;
        }
        loaded = true;
        loadedApi.store(&api, std::memory_order_release);
    });
    // The message is empty after a successful load, because failure is never set on that path.
    error = failure;
    return loaded ? &api : nullptr;
}

// This holds only after LoadPgApi has succeeded; until then loadedApi is null.
const TPgApi& Pq() noexcept { return *loadedApi.load(std::memory_order_acquire); }

}  // namespace odoline
