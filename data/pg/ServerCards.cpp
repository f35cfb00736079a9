/*
 * Deletes cards only while their stored values still give the fingerprint the list had. Both
 * deletes read the rows through listedOf inside a transaction that holds their locks until it
 * ends, so the comparison still holds when the DELETE runs. Leaving before Commit, by return or
 * exception, rolls everything back.
 */
#include "data/pg/ServerCards.h"

#include <unordered_map>

#include "data/sqlite/SqlText.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/PgTransaction.h"

namespace data::pg {

namespace {

constexpr const char* kCards = "FICHA";

// Every row of a SELECT * of the card table, as a list would have shown it.
std::vector<ListedCard> listedOf(const ServerTable& table, const PgResult& rows) {
    std::vector<ListedCard> cards;
    const auto& defs = table.fields->defs;
    for (int row = 0; row < rows.Rows(); ++row) {
        ListedCard card;
        CardFingerprint fingerprint;
        // Values are taken by position, so the columns of SELECT * must come in the order of the
        // table's field definitions.
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const Value value = programValue(rows, row, static_cast<int>(i), defs[i].kind);
            fingerprint.Add(defs[i].name, value);
            if (equalsIgnoreCase(defs[i].name, "CONTROLE") &&
                std::holds_alternative<std::int64_t>(value)) {
                card.controle = std::get<std::int64_t>(value);
            }
        }
        card.fingerprint = fingerprint.Sum();
        cards.push_back(card);
    }
    return cards;
}

}  // namespace

bool deleteCardAsListed(PgDatabase& database, const ListedCard& card) {
    const ServerTable& table = database.Table(kCards);
    PgConnection& server = database.Server();
    PgTransaction transaction(server);
    const std::string number = std::to_string(card.controle);
    const PgResult stored = server.Exec(
        "SELECT * FROM " + table.identifier + " WHERE controle = $1 FOR UPDATE", {number});
    const std::vector<ListedCard> found = listedOf(table, stored);
    // No row means the card is gone; one row that differs means it was changed since it was
    // listed.
    if (found.size() != 1 || found.front() != card) {
        return false;  // rolled back: nothing was written
    }
    server.Exec("DELETE FROM " + table.identifier + " WHERE controle = $1", {number});
    transaction.Commit();
    return true;
}

ClearResult clearListedCards(PgDatabase& database, const std::vector<ListedCard>& cards) {
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : cards) {
        // If a number is listed twice, the first fingerprint counts.
        listed.emplace(c.controle, c.fingerprint);
    }
    const ServerTable& table = database.Table(kCards);
    PgConnection& server = database.Server();
    PgTransaction transaction(server);
    const PgResult stored =
        server.Exec("SELECT * FROM " + table.identifier + " ORDER BY controle FOR UPDATE");
    std::string matching = "{";
    int deleted = 0;
    const std::vector<ListedCard> found = listedOf(table, stored);
    for (const ListedCard& row : found) {
        const auto it = listed.find(row.controle);
        if (it != listed.end() && it->second == row.fingerprint) {
            // Builds an array literal such as {3,7,12}; with no match it stays {}, and the DELETE
            // then removes nothing.
            matching += (deleted++ ? "," : "") + std::to_string(row.controle);
        }
    }
    server.Exec("DELETE FROM " + table.identifier + " WHERE controle = ANY($1::bigint[])",
                {matching + "}"});
    transaction.Commit();
    // With 5 cards stored and 3 matching, this gives 3 deleted and 2 kept; a listed card no longer
    // stored is in neither number.
    return {deleted, static_cast<int>(found.size()) - deleted};
}

}  // namespace data::pg
