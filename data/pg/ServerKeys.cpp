#include "data/pg/ServerKeys.h"

#include <charconv>

#include "data/EngineError.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgDatabase.h"
#include "data/pg/ServerSchema.h"

namespace data::pg {

std::optional<std::int64_t> serverNumber(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::int64_t serverKey(std::string_view text) {
    const std::optional<std::int64_t> key = serverNumber(text);
    if (!key) {
        throw EngineError("the server gave \"" + std::string(text) + "\" for a key");
    }
    return *key;
}

KeyList ServerKeys::Current(PgConnection& server, const ServerTable& table) {
    // The number, while the trigger that moves it is still there and enabled (it was when the
    // table's columns were read): a trigger dropped or disabled since gives none.
    const std::string version =
        "(SELECT versao FROM " + std::string(kChangeCounterTable) +
        " WHERE tabela = $1::text AND EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t "
        "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid WHERE t.tgrelid = $2::oid "
        "AND p.proname = $3::text AND t.tgenabled IN ('O', 'A')))";
    const PgParams params{table.relation, table.oid, kChangeCounterFunction};
    // The number first, then the keys: these are at least as new as it, so a change that
    // comes in between is only read as a change once more at the next opening.
    std::optional<std::int64_t> number;
    if (table.countsChanges) {
        const PgResult now = server.ExecCached("SELECT " + version, params);
        number = now.IsNull(0, 0) ? std::nullopt : serverNumber(now.Text(0, 0));
        if (const auto it = kept_.find(table.relation); it != kept_.end()) {
            if (number && *number == it->second.version) {
                return it->second.keys;
            }
            kept_.erase(it);
        }
    }
    const std::string key = table.columns[static_cast<std::size_t>(table.keyColumn)];
    const PgResult read =
        server.ExecCached("SELECT " + key + " FROM " + table.identifier + " ORDER BY " + key);
    KeyList::Builder built;
    for (int row = 0; row < read.Rows(); ++row) {
        built.Add(serverKey(read.Text(row, 0)));
    }
    KeyList keys = built.Build();
    if (number) {
        kept_[table.relation] = {keys, *number};
    }
    return keys;
}

bool ServerKeys::Holds(const ServerTable& table) const {
    return kept_.contains(table.relation);
}

void ServerKeys::Written(const ServerTable& table, std::optional<std::int64_t> version,
                         std::span<const std::int64_t> inserted,
                         std::span<const std::int64_t> deleted) {
    const auto it = kept_.find(table.relation);
    if (it == kept_.end()) {
        return;
    }
    // One more than the kept number: this statement was the only change since they were read.
    if (!version || *version != it->second.version + 1 ||
        inserted.size() + deleted.size() > kMendedKeys) {
        kept_.erase(it);
        return;
    }
    KeyList keys = it->second.keys;
    for (const std::int64_t key : inserted) {
        if (!keys.Find(key)) {
            keys = keys.WithKeyAt(keys.LowerBound(key), key);
        }
    }
    for (const std::int64_t key : deleted) {
        const std::optional<std::size_t> at = keys.Find(key);
        if (!at) {
            kept_.erase(it);  // a key it never had: the kept keys were not the table's
            return;
        }
        keys = keys.WithoutKeyAt(*at);
    }
    it->second = {std::move(keys), *version};
}

}  // namespace data::pg
