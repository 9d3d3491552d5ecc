/*
 * Wraps libpq, reached through Pq(), for the fleet client: parameter lists in text form, owned
 * results, connection-string checks, and a non-blocking connection whose every wait has a deadline
 * and can be cancelled. Connect, Exec and ExecScript drive libpq's asynchronous calls and wait on
 * the socket through Wait in slices of at most 100 ms, so the cancel flag is seen while waiting.
 * Finish drains every result of a statement and keeps the first error. Failures are sorted into
 * TPgStatus: Unreachable when the connection is lost (it is then closed), Refused when the
 * connection string, login or encryption fails, Failed when the server rejected a statement,
 * Cancelled on request; German text goes to Message, libpq's or the server's to Detail.
 */
#include "fleet/PgConnection.h"

#include "fleet/PgLibrary.h"

#include "SocketWait.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

namespace odoline {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the cancel flag.
constexpr std::chrono::milliseconds WaitSlice{100};

// libpq's text without its trailing line break and the tabs that indent its hints.
std::string Trimmed(const char* text)
{
    // A null text gives an empty string. Every tab right after a line break is left out, then
    // trailing line breaks and blanks go. Example: "a\n\t\tb\n" gives "a\nb".
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\t' || s.empty() || s.back() != '\n')
            s += *p;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string NumberText(double value)
{
    char buf[32];
    // std::to_chars without a format writes the shortest text that reads back as the same double,
    // so 2.5 becomes "2.5" rather than six fixed digits.
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x" or an empty text gives nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The elements of a one-dimensional array of numbers in its text form "{1,2.5,3}".
template <typename T>
std::vector<T> ParseArray(std::string_view text)
{
    std::vector<T> values;
    // Anything not enclosed in braces gives no elements, and "{}" gives an empty vector.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return values;
    text = text.substr(1, text.size() - 2);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // An element that is not a number, such as NULL, becomes 0 rather than being dropped, so
        // positions still match: "{1,x,3}" gives 1, 0, 3.
        values.push_back(ParseNumber<T>(item).value_or(T{}));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return values;
}

// No questions on a terminal: a client certificate's key with a passphrase cannot be used
// (the passphrase would have to be stored), and libpq must not prompt from a worker thread.
int NoKeyPassphrase(char* buf, int size, PGconn*)
{
    // Hands libpq an empty passphrase of length 0 instead of letting it ask for one.
    if (size > 0)
        buf[0] = '\0';
    return 0;
}

// Replaces libpq's default processor, which writes the server's notices to stderr; they are
// dropped.
void SilentNotice(void*, const char*) {}

// libpq loaded and set up, once; what stands in the way when it cannot be.
std::optional<std::string> LibpqProblem()
{
    std::string error;
    if (!LoadPgApi(error))
        return error;
    static std::once_flag once;
    // The passphrase hook is installed once per process, after the first successful load; later
    // calls only check the load.
    std::call_once(once, [] { Pq().PQsetSSLKeyPassHook_OpenSSL(NoKeyPassphrase); });
    return std::nullopt;
}

// The server's SQLSTATE classes that mean the connection is gone rather than the statement
// refused: connection exceptions, and the server shutting down or starting up.
bool ConnectionGone(std::string_view state)
{
    // Class 08 is the connection-exception class; 57P01, 57P02 and 57P03 are admin shutdown, crash
    // shutdown and cannot-connect-now.
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

// The server's message without its context lines, which may quote a statement and the
// values in it.
std::string ServerMessage(const PGresult* r)
{
    // Builds "SEVERITY:  primary message", then the detail and hint on lines of their own; when
    // the server gave none of these fields, libpq's whole error text is used instead.
    std::string text = Trimmed(Pq().PQresultErrorField(r, PG_DIAG_SEVERITY));
    text += (text.empty() ? "" : ":  ") + Trimmed(Pq().PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    for (const int field : {PG_DIAG_MESSAGE_DETAIL, PG_DIAG_MESSAGE_HINT})
        if (const char* more = Pq().PQresultErrorField(r, field))
            text += "\n" + Trimmed(more);
    return text.empty() ? Trimmed(Pq().PQresultErrorMessage(r)) : text;
}

}  // namespace

// --- Parameters ---

TPgParams& TPgParams::Add(std::string_view text)
{
    // Every value is held as text; Exec hands all of them to the server in text form.
    values_.emplace_back(std::string(text));
    return *this;
}

TPgParams& TPgParams::Add(std::int64_t value)
{
    values_.emplace_back(std::to_string(value));
    return *this;
}

TPgParams& TPgParams::Add(double value)
{
    values_.emplace_back(NumberText(value));
    return *this;
}

TPgParams& TPgParams::Null()
{
    // An empty value, which Exec passes as a null pointer, meaning SQL NULL.
    values_.emplace_back(std::nullopt);
    return *this;
}

TPgParams& TPgParams::AddArray(const std::vector<int>& values)
{
    // Writes an array literal in the server's text form: {1,2,3} becomes "{1,2,3}", an empty
    // vector "{}".
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return Add(text + "}");
}

TPgParams& TPgParams::AddArray(const std::vector<double>& values)
{
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + NumberText(values[i]);
    return Add(text + "}");
}

// --- Results ---

TPgResult::TPgResult(TPgStatus status, std::string message, std::string detail, std::string sqlState)
    : status_(status), message_(std::move(message)), detail_(std::move(detail)),
      sqlState_(std::move(sqlState))
{
}

// Only an owned libpq result is freed; results built from a status alone and moved-from ones hold
// none.
TPgResult::~TPgResult()
{
    if (result_)
        Pq().PQclear(result_);
}

TPgResult::TPgResult(TPgResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)), status_(other.status_),
      message_(std::move(other.message_)), detail_(std::move(other.detail_)),
      sqlState_(std::move(other.sqlState_))
{
}

// The self-move guard keeps the result from being freed and then taken back; the old result is
// freed before the other's is taken.
TPgResult& TPgResult::operator=(TPgResult&& other) noexcept
{
    if (this != &other) {
        if (result_)
            Pq().PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
        status_ = other.status_;
        message_ = std::move(other.message_);
        detail_ = std::move(other.detail_);
        sqlState_ = std::move(other.sqlState_);
    }
    return *this;
}

// The returned object owns result and frees it in its destructor.
TPgResult TPgResult::Of(pg_result* result, TPgStatus status, std::string message, std::string detail,
                        std::string sqlState)
{
    TPgResult r(status, std::move(message), std::move(detail), std::move(sqlState));
    r.result_ = result;
    return r;
}

int TPgResult::Rows() const noexcept { return result_ ? Pq().PQntuples(result_) : 0; }

bool TPgResult::Null(int row, int column) const noexcept
{
    // No result, or a row or column past the end, reads as NULL, so Text gives "" and Int and Real
    // give nothing instead of reading outside libpq's result.
    return !result_ || row >= Rows() || column >= Pq().PQnfields(result_) ||
           Pq().PQgetisnull(result_, row, column);
}

std::string TPgResult::Text(int row, int column) const
{
    if (Null(row, column))
        return {};
    // The length comes from libpq, so the value is copied in full rather than up to a first NUL.
    return std::string(Pq().PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(Pq().PQgetlength(result_, row, column)));
}

std::optional<std::int64_t> TPgResult::Int(int row, int column) const
{
    // A value that is not wholly a number also gives nothing, like NULL.
    return Null(row, column) ? std::nullopt : ParseNumber<std::int64_t>(Text(row, column));
}

std::optional<double> TPgResult::Real(int row, int column) const
{
    return Null(row, column) ? std::nullopt : ParseNumber<double>(Text(row, column));
}

std::vector<double> TPgResult::RealArray(int row, int column) const
{
    // NULL or a value not in braces gives an empty vector.
    return ParseArray<double>(Text(row, column));
}

std::vector<int> TPgResult::IntArray(int row, int column) const { return ParseArray<int>(Text(row, column)); }

// --- Connection strings ---

std::optional<std::string> ConninfoProblem(std::string_view conninfo)
{
    // Without a loaded libpq no string can be parsed; the load error is the problem returned.
    if (auto problem = LibpqProblem())
        return problem;
    char* error = nullptr;
    PQconninfoOption* options = Pq().PQconninfoParse(std::string(conninfo).c_str(), &error);
    // libpq's text may quote a piece of the string, and with it what must not be shown.
    Pq().PQfreemem(error);
    if (!options)
        return "Die Verbindungsangabe für den Flottenserver ist keine gültige libpq-Verbindungsangabe "
               "(Schlüssel=Wert, durch Leerzeichen getrennt).";
    bool password = false;
    // PQconninfoParse lists every keyword it knows, ending with a null keyword; only a non-empty
    // password or sslpassword counts, so "password=''" passes.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val &&
            (std::strcmp(o->keyword, "password") == 0 || std::strcmp(o->keyword, "sslpassword") == 0))
            password = true;
    Pq().PQconninfoFree(options);
    if (password)
        return "Die Verbindungsangabe für den Flottenserver enthält ein Kennwort. Kennwörter gehören "
               "nicht in die Voreinstellung und nicht auf die Befehlszeile, sondern in die Kennwortdatei "
               "von libpq (~/.pgpass, unter Windows %APPDATA%\\postgresql\\pgpass.conf) oder werden durch "
               "ein Client-Zertifikat ersetzt.";
    return std::nullopt;
}

// --- Connection ---

TPgConnection::~TPgConnection() { Close(); }

// cancel_ is atomic and so copied by value; the moved-from connection no longer owns a connection,
// so its destructor's Close does nothing.
TPgConnection::TPgConnection(TPgConnection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), cancel_(other.cancel_.load()),
      statementTimeout_(other.statementTimeout_)
{
}

// conn_ is set to null, so a second Close, including the destructor's, does nothing.
void TPgConnection::Close()
{
    if (conn_)
        Pq().PQfinish(conn_);
    conn_ = nullptr;
}

// Empty when no connection is open.
std::string TPgConnection::User() const { return conn_ ? Trimmed(Pq().PQuser(conn_)) : std::string(); }

std::optional<std::string> TPgConnection::EncryptPassword(const std::string& password,
                                                          const std::string& role)
{
    if (!conn_)
        return std::nullopt;
    // Computes the scram-sha-256 form of the password on this side with libpq; a closed connection
    // or a failing libpq call gives nothing.
    char* encrypted = Pq().PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), "scram-sha-256");
    if (!encrypted)
        return std::nullopt;
    std::string text = encrypted;
    Pq().PQfreemem(encrypted);
    return text;
}

// Waits for the socket in slices of at most WaitSlice so a cancel is seen within one slice; a
// cancel closes the connection. Example: 250 ms before the deadline it waits 100, 100 and 50 ms,
// then reports the deadline passed unless the socket became ready.
TPgResult TPgConnection::Wait(TWaitFor what, Clock::time_point deadline)
{
    for (;;) {
        if (cancel_) {
            Close();
            return {TPgStatus::Cancelled, "Der Abgleich mit dem Flottenserver wurde abgebrochen."};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Lost("Der Flottenserver hat nicht rechtzeitig geantwortet.");
        switch (WaitForSocket(Pq().PQsocket(conn_), what == TWaitFor::Write, std::min(left, WaitSlice))) {
        case TSocketWaitResult::Ready:
            return {};
        case TSocketWaitResult::TimedOut:
            continue;
        case TSocketWaitResult::Failed:
            return Lost("Die Verbindung zum Flottenserver ist abgebrochen.");
        }
    }
}

// libpq's error text is read before Close, since PQfinish frees the connection and its message
// with it.
TPgResult TPgConnection::Lost(std::string message)
{
    std::string detail = conn_ ? Trimmed(Pq().PQerrorMessage(conn_)) : std::string();
    Close();
    return {TPgStatus::Unreachable, std::move(message), std::move(detail)};
}

TPgResult TPgConnection::Connect(const std::string& conninfo, std::chrono::milliseconds timeout)
{
    // Any open connection is closed first, so a failed Connect leaves none open.
    Close();
    if (const auto problem = ConninfoProblem(conninfo))
        return {TPgStatus::Refused, *problem};

    // The string as keywords and values, with the defaults this program wants.
    std::vector<std::pair<std::string, std::string>> settings;
    {
        // Parsed again without error text: the string already passed ConninfoProblem.
        PQconninfoOption* options = Pq().PQconninfoParse(conninfo.c_str(), nullptr);
        for (const PQconninfoOption* o = options; o && o->keyword; ++o)
            if (o->val && *o->val)
                settings.emplace_back(o->keyword, o->val);
        Pq().PQconninfoFree(options);
    }
    const auto has = [&](const char* key) {
        return std::any_of(settings.begin(), settings.end(), [&](const auto& s) { return s.first == key; });
    };
    // A positive connect_timeout in the string, in whole seconds, replaces the caller's timeout:
    // "connect_timeout=10" gives 10 s; 0 or text that is not a number keeps the caller's.
    for (const auto& [key, value] : settings)
        if (key == "connect_timeout")
            if (const auto seconds = ParseNumber<int>(value); seconds && *seconds > 0)
                timeout = std::chrono::seconds(*seconds);
    // Unless the string says otherwise, the connection must be encrypted with a verified
    // certificate matching the host name.
    if (!has("sslmode"))
        settings.emplace_back("sslmode", "verify-full");
    if (!has("application_name"))
        settings.emplace_back("application_name", "odoline");
    // The pointers point into settings, which stays alive across the call; both arrays end with a
    // null pointer as libpq needs.
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : settings) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    conn_ = Pq().PQconnectStartParams(keys.data(), values.data(), 0);
    if (!conn_)
        return {TPgStatus::Unreachable, "Für die Verbindung zum Flottenserver fehlt der Speicher."};
    Pq().PQsetNoticeProcessor(conn_, SilentNotice, nullptr);
    const Clock::time_point deadline = Clock::now() + timeout;
    // How far the attempt got: 1 the encryption was being negotiated, 2 the server answered.
    int reached = 0;
    // libpq's asynchronous connect begins by waiting for the socket to be writable; a connection
    // already bad at the start fails without polling.
    PostgresPollingStatusType poll =
        Pq().PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    // One deadline covers the whole attempt; each pass waits for the direction libpq asked for,
    // then polls again.
    while (poll != PGRES_POLLING_OK && poll != PGRES_POLLING_FAILED) {
        if (TPgResult waited =
                Wait(poll == PGRES_POLLING_READING ? TWaitFor::Read : TWaitFor::Write, deadline);
            waited.Status() != TPgStatus::Ok) {
            // An Unreachable wait is reported with the timeout in whole seconds: 10000 ms gives
            // "10 s", 1500 ms gives "1 s"; a cancel is returned as it is.
            if (waited.Status() == TPgStatus::Unreachable)
                return {
                    TPgStatus::Unreachable,
                    "Der Flottenserver hat nicht innerhalb von " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                        " s geantwortet.",
                    waited.Detail()};
            return waited;
        }
        poll = Pq().PQconnectPoll(conn_);
        const ConnStatusType status = Pq().PQstatus(conn_);
        // reached only grows: a later state during encryption setup cannot lower 2 back to 1.
        if (status == CONNECTION_SSL_STARTUP)
            reached = std::max(reached, 1);
        else if (status == CONNECTION_AWAITING_RESPONSE || status == CONNECTION_AUTH_OK)
            reached = 2;
    }
    if (poll == PGRES_POLLING_OK)
        return {};

    // Both are read from the connection before Close frees it.
    const bool noPassword = Pq().PQconnectionNeedsPassword(conn_);
    const std::string detail = Trimmed(Pq().PQerrorMessage(conn_));
    Close();
    // The furthest stage chooses the report: a server that answered refused the login, a failure
    // during encryption setup points at the certificate or missing encryption, and anything
    // earlier means the server was not reached.
    if (reached == 2)
        return {TPgStatus::Refused,
                noPassword
                    ? "Der Flottenserver verlangt ein Kennwort, aber die Kennwortdatei von libpq enthält "
                      "keines für diese Verbindung."
                    : "Der Flottenserver hat die Anmeldung abgelehnt.",
                detail};
    if (reached == 1)
        return {
            TPgStatus::Refused,
            "Die verschlüsselte Verbindung zum Flottenserver kam nicht zustande: sein Zertifikat ist nicht "
            "bestätigt, oder er bietet keine Verschlüsselung an.",
            detail};
    return {TPgStatus::Unreachable, "Der Flottenserver ist nicht erreichbar.", detail};
}

// Parameters go as text with no types given, so the server infers them from the statement; each
// call has its own deadline from statementTimeout_.
TPgResult TPgConnection::Exec(std::string_view sql, const TPgParams& params)
{
    if (!conn_)
        return {TPgStatus::Unreachable, "Keine Verbindung zum Flottenserver."};
    // Copied because a string_view need not end in a NUL.
    const std::string text(sql);
    std::vector<const char*> values;
    for (const auto& v : params.Values())
        values.push_back(v ? v->c_str() : nullptr);
    if (!Pq().PQsendQueryParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0))
        return Lost("Die Verbindung zum Flottenserver ist abgebrochen.");
    return Finish(Clock::now() + statementTimeout_);
}

TPgResult TPgConnection::ExecScript(const char* sql)
{
    if (!conn_)
        return {TPgStatus::Unreachable, "Keine Verbindung zum Flottenserver."};
    // PQsendQuery takes a script of several statements without parameters.
    if (!Pq().PQsendQuery(conn_, sql))
        return Lost("Die Verbindung zum Flottenserver ist abgebrochen.");
    return Finish(Clock::now() + statementTimeout_);
}

TPgResult TPgConnection::Finish(Clock::time_point deadline)
{
    // PQflush returns 1 while data is still queued, 0 once it is all sent and -1 on failure;
    // between calls it waits for the socket to be writable.
    for (int f = Pq().PQflush(conn_); f != 0; f = Pq().PQflush(conn_)) {
        if (f < 0)
            return Lost("Die Verbindung zum Flottenserver ist abgebrochen.");
        if (TPgResult w = Wait(TWaitFor::Write, deadline); !w)
            return w;
    }
    // Every result is taken; the first error, else the last result, is kept.
    PGresult* kept = nullptr;
    // Every result is read until libpq returns none, which a connection needs before its next
    // command. Example: a script whose first statement fails keeps that error; when all succeed
    // the last statement's result is kept.
    for (;;) {
        while (Pq().PQisBusy(conn_)) {
            if (TPgResult w = Wait(TWaitFor::Read, deadline); !w) {
                Pq().PQclear(kept);
                return w;
            }
            if (!Pq().PQconsumeInput(conn_)) {
                Pq().PQclear(kept);
                return Lost("Die Verbindung zum Flottenserver ist abgebrochen.");
            }
        }
        PGresult* r = Pq().PQgetResult(conn_);
        if (!r)
            break;
        if (kept && Pq().PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            Pq().PQclear(r);
            continue;
        }
        // PQclear does nothing on a null result, so the first pass needs no check.
        Pq().PQclear(kept);
        kept = r;
    }
    // No result at all counts as a failure, with libpq's connection message as the detail.
    const ExecStatusType status = kept ? Pq().PQresultStatus(kept) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return TPgResult::Of(kept, TPgStatus::Ok, {}, {}, {});
    const std::string state = kept ? Trimmed(Pq().PQresultErrorField(kept, PG_DIAG_SQLSTATE)) : std::string();
    const std::string detail = kept ? ServerMessage(kept) : Trimmed(Pq().PQerrorMessage(conn_));
    Pq().PQclear(kept);
    // A broken connection or a connection-class SQLSTATE closes the connection and reports
    // Unreachable; any other error is Failed with its SQLSTATE, which callers test for data
    // refusals and retries.
    if (Pq().PQstatus(conn_) == CONNECTION_BAD || ConnectionGone(state)) {
        Close();
        return {TPgStatus::Unreachable, "Die Verbindung zum Flottenserver ist abgebrochen.", detail, state};
    }
    return {TPgStatus::Failed, "Der Flottenserver hat den Auftrag abgewiesen.", detail, state};
}

}  // namespace odoline
