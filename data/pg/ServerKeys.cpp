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

namespace {

// The keys of a server array's text, "{1,2,3}" (null for no rows), ascending as read.
KeyList keysOfArray(std::string_view text) {
    KeyList::Builder built;
    std::size_t at = text.find('{');
    if (at == std::string_view::npos) {
        return built.Build();
    }
    const char* p = text.data() + at + 1;
    const char* end = text.data() + text.size();
    while (p < end && *p != '}') {
        std::int64_t key = 0;
        const auto [next, ec] = std::from_chars(p, end, key);
        if (ec != std::errc()) {
            throw EngineError("the server gave an unreadable list of keys");
        }
        built.Add(key);
        p = next < end && *next == ',' ? next + 1 : next;
    }
    return built.Build();
}

}  // namespace

KeyList ServerKeys::Current(PgConnection& server, const ServerTable& table) {
    // The number, while the trigger that moves it is still there and enabled (it was when the
    // table's columns were read): a trigger dropped or disabled since gives none.
    const std::string version =
        "(SELECT versao FROM " + std::string(kChangeCounterTable) +
        " WHERE tabela = $1::text AND EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t "
        "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid WHERE t.tgrelid = $2::oid "
        "AND p.proname = $3::text AND t.tgenabled IN ('O', 'A')))";
    const PgParams params{table.relation, table.oid, kChangeCounterFunction};
    if (table.countsChanges) {
        if (const auto it = kept_.find(table.relation); it != kept_.end()) {
            const PgResult now = server.ExecCached("SELECT " + version, params);
            if (!now.IsNull(0, 0) && serverNumber(now.Text(0, 0)) == it->second.version) {
                return it->second.keys;
            }
            kept_.erase(it);
        }
    }
    // One row, both read in the statement's one snapshot: the number, and every key in order
    // as one array (one value to send and parse rather than a row per key).
    const std::string key = table.columns[static_cast<std::size_t>(table.keyColumn)];
    const PgResult read =
        server.Exec("SELECT " + (table.countsChanges ? version : std::string("NULL")) +
                        ", (SELECT array_agg(k) FROM (SELECT " + key + " AS k FROM " +
                        table.identifier + " ORDER BY " + key + ") AS keys)",
                    table.countsChanges ? params : PgParams{});
    KeyList keys = read.IsNull(0, 1) ? KeyList() : keysOfArray(read.Text(0, 1));
    if (table.countsChanges && !read.IsNull(0, 0)) {
        if (const auto number = serverNumber(read.Text(0, 0))) {
            kept_[table.relation] = {keys, *number};
        }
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
