#include "data/cards/CardDeletion.h"

#include <string>
#include <unordered_map>

#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"

namespace data {

namespace {

// The current row of a SELECT * FROM FICHA, as a list would have shown it.
ListedCard listedOf(const Statement& row) {
    ListedCard card;
    CardFingerprint fingerprint;
    for (int i = 0; i < row.ColumnCount(); ++i) {
        const std::string name = row.ColumnName(i);
        const Value value = row.ColumnValue(i);
        fingerprint.Add(name, value);
        if (equalsIgnoreCase(name, "CONTROLE") && std::holds_alternative<std::int64_t>(value)) {
            card.controle = std::get<std::int64_t>(value);
        }
    }
    card.fingerprint = fingerprint.Sum();
    return card;
}

void deleteCard(Statement& del, std::int64_t controle) {
    StatementReset reset(del);
    del.Bind(1, controle);
    del.Step();
}

// Deletes the listed cards still stored as listed, inside a write transaction already begun.
ClearResult clearMatching(Connection& connection, const std::vector<ListedCard>& cards) {
    std::unordered_map<std::int64_t, std::uint64_t> listed;
    for (const ListedCard& c : cards) {
        listed.emplace(c.controle, c.fingerprint);
    }
    std::vector<std::int64_t> matching;
    int stored = 0;
    {
        Statement all(connection, "SELECT * FROM FICHA");
        while (all.Step()) {
            ++stored;
            const ListedCard row = listedOf(all);
            const auto it = listed.find(row.controle);
            if (it != listed.end() && it->second == row.fingerprint) {
                matching.push_back(row.controle);
            }
        }
    }
    Statement del(connection, "DELETE FROM FICHA WHERE CONTROLE = ?1");
    for (const std::int64_t controle : matching) {
        deleteCard(del, controle);
    }
    const int deleted = static_cast<int>(matching.size());
    return {deleted, stored - deleted};
}

}  // namespace

void CardFingerprint::Add(std::string_view column, const Value& value) {
    // Every part with its length or an end mark, so that no two rows read alike.
    sum_.Add(lowerAscii(column));
    sum_.Add(std::string_view("\0", 1));
    if (std::holds_alternative<std::int64_t>(value)) {
        sum_.Add("i" + std::to_string(std::get<std::int64_t>(value)));
    } else if (std::holds_alternative<std::string>(value)) {
        const std::string& text = std::get<std::string>(value);
        sum_.Add("t" + std::to_string(text.size()) + ":");
        sum_.Add(text);
    } else {
        sum_.Add("n");
    }
    sum_.Add("\x1E");
}

bool deleteCardAsListed(Connection& connection, const ListedCard& card) {
    // The write lock first: between the comparison and the delete no one else writes.
    Transaction transaction(connection);
    {
        Statement read(connection, "SELECT * FROM FICHA WHERE CONTROLE = ?1");
        read.Bind(1, card.controle);
        if (!read.Step() || listedOf(read) != card) {
            return false;  // rolled back: nothing was written
        }
    }
    Statement del(connection, "DELETE FROM FICHA WHERE CONTROLE = ?1");
    deleteCard(del, card.controle);
    transaction.Commit();
    return true;
}

ListedCard listedCardAt(const Query& list, int row) {
    ListedCard card;
    CardFingerprint fingerprint;
    for (int f = 0; f < list.FieldCount(); ++f) {
        const std::string& name = list.FieldDefAt(f).name;
        const Value value = list.ValueAt(row, f);
        fingerprint.Add(name, value);
        if (equalsIgnoreCase(name, "CONTROLE") && std::holds_alternative<std::int64_t>(value)) {
            card.controle = std::get<std::int64_t>(value);
        }
    }
    card.fingerprint = fingerprint.Sum();
    return card;
}

std::vector<ListedCard> listedCards(const Query& list) {
    std::vector<ListedCard> cards;
    cards.reserve(static_cast<std::size_t>(list.RecordCount()));
    for (int row = 0; row < list.RecordCount(); ++row) {
        cards.push_back(listedCardAt(list, row));
    }
    return cards;
}

std::vector<ListedCard> storedCards(Connection& connection) {
    std::vector<ListedCard> cards;
    Statement all(connection, "SELECT * FROM FICHA ORDER BY CONTROLE");
    while (all.Step()) {
        cards.push_back(listedOf(all));
    }
    return cards;
}

ReadStamp readStamp(const std::shared_ptr<Connection>& connection) {
    return {connection, connection->DataVersion(), connection->TotalChanges()};
}

bool unchangedSince(Connection& connection, const ReadStamp& stamp) {
    return stamp.connection.lock().get() == &connection &&
           connection.TotalChanges() == stamp.totalChanges &&
           connection.DataVersion() == stamp.dataVersion;
}

ClearResult clearListedCards(Connection& connection, const std::vector<ListedCard>& cards) {
    Transaction transaction(connection);
    const ClearResult result = clearMatching(connection, cards);
    transaction.Commit();
    return result;
}

ClearResult clearCardsAsListed(Connection& connection, const ReadStamp& stamp,
                               const std::function<std::vector<ListedCard>()>& listed) {
    Transaction transaction(connection);
    ClearResult result;
    if (unchangedSince(connection, stamp)) {
        Statement all(connection, "DELETE FROM FICHA");
        all.Step();
        result.deleted = connection.Changes();
    } else {
        result = clearMatching(connection, listed());
    }
    transaction.Commit();
    return result;
}

}  // namespace data
