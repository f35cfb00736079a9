#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "data/KeyList.h"

namespace data::pg {

class PgConnection;
struct ServerTable;

// Every key of a table that counts its changes, ascending, kept for one connection so that
// reopening a query over the whole table in key order reads one number instead of every key.
//
// Each transaction that inserts, deletes, clears or renumbers rows of such a table, whoever
// sends it (another computer, psql), adds one to the table's row in the counter table (a
// trigger, see ServerSchema.h). The keys are read just after that number, so they are at least
// as new as it; a later opening that finds the number unchanged knows that no one has changed
// the keys since. The program's own inserts and deletes learn the number
// their statement wrote: when it is one more than the number of the kept keys, no one else
// wrote in between, and the keys are mended in place. Any other change of the program's own
// (a card deleted as listed, a renumbered row) leaves the kept number behind the table's, so the
// next opening reads the keys again, as it does after another computer's change.
class ServerKeys {
  public:
    // The table's keys as they are now: the kept ones when the table's number is still theirs,
    // else read again (and kept, when the table counts its changes). Throws PgError.
    KeyList Current(PgConnection& server, const ServerTable& table);

    // Told after a transaction of this connection, of one statement that inserted and deleted
    // these keys, committed; `version` is the number its statement gave the table (nothing
    // when unknown, or when the statement ran inside a longer transaction, whose other
    // changes it cannot tell). Never throws beyond std::bad_alloc.
    void Written(const ServerTable& table, std::optional<std::int64_t> version,
                 std::span<const std::int64_t> inserted, std::span<const std::int64_t> deleted);
    // Whether keys of the table are kept. Never throws.
    bool Holds(const ServerTable& table) const;

    // A statement's own changes beyond this many keys drop the kept ones rather than mend them.
    static constexpr std::size_t kMendedKeys = 64;

  private:
    struct Kept {
        KeyList keys;
        std::int64_t version = 0;
    };
    std::map<std::string, Kept> kept_;  // by the table's name on the server
};

// A number as the server writes it (a key, a change counter's number), or nothing for any other
// text. Never throws.
std::optional<std::int64_t> serverNumber(std::string_view text);
// A key as the server writes it. Throws EngineError for any other text.
std::int64_t serverKey(std::string_view text);

}  // namespace data::pg
