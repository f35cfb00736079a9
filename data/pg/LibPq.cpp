/*
 * Fills a table of libpq function pointers by opening the library at run time. Loading records its
 * first failure as text instead of throwing; the accessor turns that text into a PgError, so
 * callers only get a full table.
 */
#include "data/pg/LibPq.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "data/pg/PgError.h"

namespace data::pg {

namespace {

constexpr const char* kLibrary = "libpq.so.5";

// The library's functions, or the reason it could not be had.
struct Loaded {
    LibPq functions{};
    std::string failure;
};

// F comes from the field being filled, so the cast gives the symbol its declared type. A later
// missing name leaves the first message alone.
template <typename F>
bool take(void* library, const char* name, F& into, std::string& failure) {
    into = reinterpret_cast<F>(::dlsym(library, name));
    if (into == nullptr && failure.empty()) {
        failure = std::string(kLibrary) + ": " + name + " não encontrada";
    }
    return into != nullptr;
}

Loaded load() {
    Loaded loaded;
    // RTLD_NOW makes an unresolved symbol inside the library fail here rather than at some later
    // call.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        loaded.failure = why != nullptr ? why : kLibrary;
        return loaded;
    }
    LibPq& f = loaded.functions;
    std::string& failure = loaded.failure;
// One name gives both the symbol and the field, so the two cannot differ.
#define DALVEK_TAKE(name) take(library, #name, f.name, failure)
    DALVEK_TAKE(PQconnectdbParams);
    DALVEK_TAKE(PQfinish);
    DALVEK_TAKE(PQreset);
    DALVEK_TAKE(PQstatus);
    DALVEK_TAKE(PQtransactionStatus);
    DALVEK_TAKE(PQerrorMessage);
    DALVEK_TAKE(PQconninfo);
    DALVEK_TAKE(PQconninfoParse);
    DALVEK_TAKE(PQconndefaults);
    DALVEK_TAKE(PQconninfoFree);
    DALVEK_TAKE(PQfreemem);
    DALVEK_TAKE(PQexec);
    DALVEK_TAKE(PQexecParams);
    DALVEK_TAKE(PQprepare);
    DALVEK_TAKE(PQexecPrepared);
    DALVEK_TAKE(PQresultStatus);
    DALVEK_TAKE(PQresultErrorMessage);
    DALVEK_TAKE(PQresultErrorField);
    DALVEK_TAKE(PQclear);
    DALVEK_TAKE(PQntuples);
    DALVEK_TAKE(PQnfields);
    DALVEK_TAKE(PQfname);
    DALVEK_TAKE(PQftype);
    DALVEK_TAKE(PQfmod);
    DALVEK_TAKE(PQgetisnull);
    DALVEK_TAKE(PQgetvalue);
    DALVEK_TAKE(PQgetlength);
    DALVEK_TAKE(PQcmdTuples);
    DALVEK_TAKE(PQcmdStatus);
    DALVEK_TAKE(PQsocket);
    DALVEK_TAKE(PQconsumeInput);
#undef DALVEK_TAKE
    return loaded;  // the library stays loaded: its functions are used until the process ends
}

}  // namespace

const LibPq& libpq() {
    // A failed load is kept too: load() returns normally, so the static counts as initialized and
    // loading is not tried again.
    static const Loaded loaded = load();
    if (!loaded.failure.empty()) {
        throw PgError(PgFailure::Connect, loaded.failure);
    }
    return loaded.functions;
}

}  // namespace data::pg
