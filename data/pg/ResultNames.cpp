/*
 * Renames a server result's columns to the names the program knows its fields by. The query's
 * select list is split into items and paired by position with the server's names, to find the
 * aggregates; the other names are looked up in a map from lower case to the schema's spelling.
 * That map and the list under it are built from the schema text on first use and shared by later
 * calls.
 */
#include "data/pg/ResultNames.h"

#include <cctype>
#include <optional>
#include <unordered_map>

#include "data/Schema.h"
#include "data/sqlite/SqlText.h"

namespace data::pg {

namespace {

bool isWordChar(char c) {
    // isalnum is undefined for a negative char, which a byte of an accented letter can be, hence
    // the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text without the white space around it, line breaks included.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Each table's column lines in the schema begin with the column's name.
std::vector<std::string> readSchemaColumns() {
    std::vector<std::string> names;
    std::string_view text = schemaSql();
    bool inTable = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.starts_with("--")) {
            continue;
        }
        // This line gives no name itself: a column is found only on a line of its own, before the
        // one that begins with the closing parenthesis.
        if (upperAscii(line).starts_with("CREATE TABLE")) {
            inTable = true;
        } else if (line.starts_with(")")) {
            inTable = false;
        } else if (inTable) {
            std::size_t length = 0;
            while (length < line.size() && isWordChar(line[length])) {
                ++length;
            }
            names.emplace_back(line.substr(0, length));
        }
    }
    return names;
}

const std::unordered_map<std::string, std::string>& schemaSpelling() {
    static const std::unordered_map<std::string, std::string> spelling = [] {
        std::unordered_map<std::string, std::string> map;
        for (const std::string& name : schemaColumnNames()) {
            // emplace keeps the first spelling when two names differ only in case.
            map.emplace(lowerAscii(name), name);
        }
        return map;
    }();
    return spelling;
}

// The items of the select list, split at the commas outside parentheses and quotes; nothing
// when the text is not a SELECT.
std::optional<std::vector<std::string>> selectList(std::string_view sql) {
    sql = trimmed(sql);
    // The length is checked first so that sql[6] exists; "select*" passes, "selected" does not.
    if (sql.size() < 7 || lowerAscii(sql.substr(0, 6)) != "select" || isWordChar(sql[6])) {
        return std::nullopt;
    }
    std::vector<std::string> items;
    std::string item;
    int depth = 0;
    char quote = '\0';
    for (std::size_t i = 6; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote != '\0') {
            // A doubled quote, as in 'a'',b', closes the text and reopens it at once, so the comma
            // after it still splits nothing.
            quote = c == quote ? '\0' : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && c == ',') {
            items.emplace_back(trimmed(item));
            item.clear();
            // Only the whole word outside parentheses ends the list: the FROM of a subquery, or of
            // from_date, stays in its item.
            continue;
        } else if (depth == 0 && !isWordChar(sql[i - 1]) && i + 4 <= sql.size() &&
                   lowerAscii(sql.substr(i, 4)) == "from" &&
                   (i + 4 == sql.size() || !isWordChar(sql[i + 4]))) {
            break;
        }
        item += c;
    }
    items.emplace_back(trimmed(item));
    return items;
}

}  // namespace

const std::vector<std::string>& schemaColumnNames() {
    static const std::vector<std::string> names = readSchemaColumns();
    return names;
}

std::vector<std::string> programColumnNames(std::string_view sql,
                                            const std::vector<std::string>& serverNames) {
    const auto items = selectList(sql);
    // SELECT * is one item for many columns: when the counts differ, positions prove nothing and
    // every name goes to the schema lookup.
    const bool itemByItem = items && items->size() == serverNames.size();
    std::vector<std::string> names;
    names.reserve(serverNames.size());
    for (std::size_t i = 0; i < serverNames.size(); ++i) {
        const std::string& server = serverNames[i];
        if (itemByItem) {
            const std::string& written = (*items)[i];
            const auto aggregate = parseAggregate(written);
            // Max(Controle) returned as "max" is renamed here; under another server name it falls
            // through to the lookup.
            if (aggregate && lowerAscii(aggregate->function) == server) {
                names.push_back(resultColumnName(written));
                continue;
            }
        }
        const auto spelled = schemaSpelling().find(server);
        names.push_back(spelled == schemaSpelling().end() ? server : spelled->second);
    }
    return names;
}

}  // namespace data::pg
