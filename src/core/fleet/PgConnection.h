// A thin layer of our own over libpq, the PostgreSQL client library: a connection that is
// closed on every path, results that are freed on every path, and statements that take
// their values as parameters only. No statement is ever built from outside text.
//
// Every wait (connecting, a statement) has its own deadline and can be cut short from
// another thread (Cancel), so a worker thread never hangs on a dead network.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace odoline {

// What became of a call to the server.
enum class TPgStatus {
    Ok,
    Unreachable,  // no connection (host, port, network, time-out), or the connection was lost
    Refused,      // the server answered but did not let us in (login, certificate, database)
    Failed,       // the server refused a statement: SqlState says why
    Cancelled,    // Cancel() from another thread
};

// The values of a statement's parameters $1, $2, ... in their text form, or NULL.
class TPgParams {
public:
    TPgParams& Add(std::string_view text);
    TPgParams& Add(const char* text) { return Add(std::string_view(text)); }
    TPgParams& Add(const std::string& text) { return Add(std::string_view(text)); }
    TPgParams& Add(std::int64_t value);
    TPgParams& Add(int value) { return Add(static_cast<std::int64_t>(value)); }
    TPgParams& Add(double value);
    TPgParams& Null();
    template <typename T>
    TPgParams& Add(const std::optional<T>& value)
    {
        return value ? Add(*value) : Null();
    }
    // A one-dimensional array of numbers ("{1,2,3}").
    TPgParams& AddArray(const std::vector<int>& values);
    TPgParams& AddArray(const std::vector<double>& values);

    std::size_t Size() const noexcept { return values_.size(); }
    const std::vector<std::optional<std::string>>& Values() const noexcept { return values_; }

private:
    std::vector<std::optional<std::string>> values_;
};

// The outcome of a call and, for a statement, its rows (text form). Owns the libpq result.
class TPgResult {
public:
    TPgResult() = default;
    TPgResult(TPgStatus status, std::string message, std::string detail = {}, std::string sqlState = {});
    ~TPgResult();
    TPgResult(TPgResult&& other) noexcept;
    TPgResult& operator=(TPgResult&& other) noexcept;
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;

    explicit operator bool() const noexcept { return status_ == TPgStatus::Ok; }
    TPgStatus Status() const noexcept { return status_; }
    // German, for the user: what went wrong, without the server's own words.
    const std::string& Message() const noexcept { return message_; }
    // The technical text behind it (libpq's or the server's message); empty when Ok.
    const std::string& Detail() const noexcept { return detail_; }
    // The server's SQLSTATE of a failed statement ("42501": no right); empty otherwise.
    const std::string& SqlState() const noexcept { return sqlState_; }

    int Rows() const noexcept;
    bool Null(int row, int column) const noexcept;
    std::string Text(int row, int column) const;
    std::optional<std::int64_t> Int(int row, int column) const;
    std::optional<double> Real(int row, int column) const;
    // A one-dimensional array of numbers in its text form; empty for NULL.
    std::vector<double> RealArray(int row, int column) const;
    std::vector<int> IntArray(int row, int column) const;

    // For TPgConnection: takes over a libpq result.
    static TPgResult Of(pg_result* result, TPgStatus status, std::string message, std::string detail,
                        std::string sqlState);

private:
    pg_result* result_ = nullptr;
    TPgStatus status_ = TPgStatus::Ok;
    std::string message_, detail_, sqlState_;
};

class TPgConnection {
public:
    // How long a connection may take when the connection string sets no connect_timeout.
    static constexpr std::chrono::seconds DefaultConnectTimeout{5};
    // How long one statement may take before the connection is given up.
    static constexpr std::chrono::seconds DefaultStatementTimeout{120};

    TPgConnection() = default;
    ~TPgConnection();
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;
    // Moved only while no other thread may call Cancel.
    TPgConnection(TPgConnection&& other) noexcept;

    // Connects with a libpq connection string (checked by CheckConninfo first: a password in
    // it is refused, the password comes from libpq's password file or a client certificate).
    // Without sslmode in it the connection is made with sslmode=verify-full. timeout: from
    // the first packet to the login; a connect_timeout in the string takes precedence.
    TPgResult Connect(const std::string& conninfo, std::chrono::milliseconds timeout = DefaultConnectTimeout);
    void Close();
    bool IsOpen() const noexcept { return conn_ != nullptr; }
    void SetStatementTimeout(std::chrono::milliseconds timeout) { statementTimeout_ = timeout; }

    // One statement with its parameters ($1, $2, ...).
    TPgResult Exec(std::string_view sql, const TPgParams& params = {});
    // Several statements of the program's own text (a migration), without parameters.
    TPgResult ExecScript(const char* sql);

    // From any thread: the running call and every later one end as Cancelled, and the
    // connection is closed by its own thread (the server rolls back what was not committed).
    void Cancel() noexcept { cancel_ = true; }
    bool Cancelled() const noexcept { return cancel_; }

    // The login role of the connection.
    std::string User() const;
    // A password in the form the server keeps (SCRAM), made here so that the password itself
    // never travels in a statement; nothing when libpq cannot make it.
    std::optional<std::string> EncryptPassword(const std::string& password, const std::string& role);

private:
    enum class TWaitFor { Read, Write };
    TPgResult Wait(TWaitFor what, std::chrono::steady_clock::time_point deadline);
    TPgResult Finish(std::chrono::steady_clock::time_point deadline);
    TPgResult Lost(std::string message);

    pg_conn* conn_ = nullptr;
    std::atomic<bool> cancel_ = false;
    std::chrono::milliseconds statementTimeout_ = DefaultStatementTimeout;
};

// Whether a connection string can be used: it parses, and it carries no password. Not ok:
// a German message (never the string itself, which may hold what it must not).
std::optional<std::string> ConninfoProblem(std::string_view conninfo);

}  // namespace odoline
