// libpq, loaded at the first use of a fleet server: the window and odoline-cli start without it
// and the two dozen libraries it brings (encryption, Kerberos, LDAP), which every start paid for
// before. Only PgConnection.cpp calls it.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace odoline {

// The libpq functions this program uses, under their own names.
struct TPgApi {
    decltype(&::PQclear) PQclear;
    decltype(&::PQconninfoFree) PQconninfoFree;
    decltype(&::PQconninfoParse) PQconninfoParse;
    decltype(&::PQconnectPoll) PQconnectPoll;
    decltype(&::PQconnectStartParams) PQconnectStartParams;
    decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword;
    decltype(&::PQconsumeInput) PQconsumeInput;
    decltype(&::PQencryptPasswordConn) PQencryptPasswordConn;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQflush) PQflush;
    decltype(&::PQfreemem) PQfreemem;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQgetResult) PQgetResult;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQisBusy) PQisBusy;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQsendQuery) PQsendQuery;
    decltype(&::PQsendQueryParams) PQsendQueryParams;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor;
    decltype(&::PQsetSSLKeyPassHook_OpenSSL) PQsetSSLKeyPassHook_OpenSSL;
    decltype(&::PQsocket) PQsocket;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQuser) PQuser;
};

// The functions, loaded at the first call (thread-safe); nullptr when the library or one of
// them cannot be had, with the German message in error (the same on every call).
const TPgApi* LoadPgApi(std::string& error);
// The functions once LoadPgApi has given them: for code that holds a connection or a result,
// which only a loaded library can have made.
const TPgApi& Pq() noexcept;

}  // namespace odoline
