// A prepared SQLite statement of the history, finalized on every path: parameters bound by
// number, rows read column by column; and the failure of a history not open. Shared by the
// history's files.
#pragma once

#include "Result.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// A prepared statement, finalized on every path.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    int Code() const noexcept { return code_; }
    bool Ok() const noexcept { return code_ == SQLITE_OK || code_ == SQLITE_ROW || code_ == SQLITE_DONE; }

    TStatement& Bind(int i, std::string_view text)
    {
        Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    TStatement& Bind(int i, std::int64_t value)
    {
        Check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    TStatement& Bind(int i, int value) { return Bind(i, static_cast<std::int64_t>(value)); }
    TStatement& Bind(int i, double value)
    {
        Check(sqlite3_bind_double(stmt_, i, value));
        return *this;
    }
    template <typename T>
    TStatement& Bind(int i, const std::optional<T>& value)
    {
        if (value)
            return Bind(i, *value);
        Check(sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while there is a row; Code() tells an error from the end.
    bool Step()
    {
        if (!Ok())
            return false;
        code_ = sqlite3_step(stmt_);
        return code_ == SQLITE_ROW;
    }
    void Reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        if (code_ == SQLITE_DONE || code_ == SQLITE_ROW)
            code_ = SQLITE_OK;
    }
    std::string Text(int col) const
    {
        const auto* text = sqlite3_column_text(stmt_, col);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, col))
                    : std::string();
    }
    bool Null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    int Int(int col) const { return sqlite3_column_int(stmt_, col); }
    std::int64_t Int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::optional<int> OptInt(int col) const
    {
        return Null(col) ? std::nullopt : std::optional<int>(Int(col));
    }
    double Real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::optional<double> OptReal(int col) const
    {
        return Null(col) ? std::nullopt : std::optional<double>(Real(col));
    }

private:
    void Check(int code)
    {
        if (code != SQLITE_OK && Ok())
            code_ = code;
    }
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_OK;
};

// Every row of q added to rows, make turning each into one element; the statement's code at
// the end (SQLITE_OK when every row was read).
template <typename T, typename Make>
int AppendRows(TStatement& q, std::vector<T>& rows, Make make)
{
    while (q.Step())
        rows.push_back(make(q));
    return q.Ok() ? SQLITE_OK : q.Code();
}

// The failure of a call on a history that is not open.
inline TResult HistoryNotOpen() { return {false, 0, "Der Verlauf ist nicht geöffnet."}; }

}  // namespace odoline
