#pragma once

#include <libpq-fe.h>

namespace data::pg {

// libpq's functions that the engine calls, taken from the library when a server is first
// talked to: the program links no part of libpq (nor the libraries it loads in turn: TLS,
// Kerberos, LDAP), so a start on a SQLite file never loads them.
struct LibPq {
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQreset) PQreset;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQtransactionStatus) PQtransactionStatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQconninfo) PQconninfo;
    decltype(&::PQconninfoParse) PQconninfoParse;
    decltype(&::PQconndefaults) PQconndefaults;
    decltype(&::PQconninfoFree) PQconninfoFree;
    decltype(&::PQfreemem) PQfreemem;
    decltype(&::PQexec) PQexec;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQprepare) PQprepare;
    decltype(&::PQexecPrepared) PQexecPrepared;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQclear) PQclear;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQfname) PQfname;
    decltype(&::PQftype) PQftype;
    decltype(&::PQfmod) PQfmod;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQcmdTuples) PQcmdTuples;
    decltype(&::PQcmdStatus) PQcmdStatus;
    decltype(&::PQsocket) PQsocket;
    decltype(&::PQconsumeInput) PQconsumeInput;
};

// The library (libpq.so.5), loaded on the first call and kept for the process's life; safe from
// any thread. Throws PgError (Connect) naming the library when it cannot be loaded, or lacks a
// function; every later call throws the same.
const LibPq& libpq();

}  // namespace data::pg
