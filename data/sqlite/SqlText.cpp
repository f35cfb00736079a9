/*
 * Recognizes a few shapes of SQL text without a full parser, so the engine can tell a plain read
 * of one table from any other query. A small forward-only reader splits the text into words,
 * quoted names and single characters, and the parse functions ask it for what they expect next.
 * Text that doesn't fit gives an empty result instead of an error, and the caller then takes its
 * general path. The free functions keep no state between calls.
 */
#include "data/sqlite/SqlText.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace data {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// holds for bytes above 127 where char is signed.
bool isWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The result is a view into the same memory, so it must not outlive the text it was cut from.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads tokens of a query text: words, quoted identifiers and single characters.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    void SkipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
    }

    // A bare word or a quoted identifier ("x", [x] or `x`), unquoted; nothing otherwise.
    std::optional<std::string> Identifier() {
        // On failure only the leading blanks have been consumed, so the caller can still try
        // something else at the same character.
        SkipSpace();
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        const char c = text_[pos_];
        if (isWordStart(c)) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && isWordChar(text_[pos_])) {
                ++pos_;
            }
            return std::string(text_.substr(start, pos_ - start));
        }
        const char close = c == '"' ? '"' : c == '[' ? ']' : c == '`' ? '`' : '\0';
        if (close == '\0') {
            return std::nullopt;
        }
        const std::size_t end = text_.find(close, pos_ + 1);
        // A quote that is never closed, or a pair with nothing between, is no name.
        if (end == std::string_view::npos || end == pos_ + 1) {
            return std::nullopt;
        }
        std::string name(text_.substr(pos_ + 1, end - pos_ - 1));
        // Only the [x] and `x` forms can get here with a double quote inside, since in the "x"
        // form the first one found ends the name.
        if (name.find('"') != std::string::npos) {
            return std::nullopt;
        }
        pos_ = end + 1;
        return name;
    }

    // A bare word equal to `word` in any case; a quoted identifier is never a keyword.
    bool Keyword(std::string_view word) {
        SkipSpace();
        // Saved after the blanks: a word that doesn't match is put back, so several keywords can
        // be tried in turn on the same word.
        const std::size_t saved = pos_;
        // Testing the first character before the call guarantees that Identifier returns a value,
        // which makes the dereference valid. The whole word is compared, so "orders" is not
        // "order".
        if (pos_ < text_.size() && isWordStart(text_[pos_]) &&
            equalsIgnoreCase(*Identifier(), word)) {
            return true;
        }
        pos_ = saved;
        return false;
    }

    bool Char(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Doesn't move the position; what it returns can be read again by another Tokens.
    std::string_view Rest() const { return trim(text_.substr(pos_)); }
    bool AtEnd() {
        SkipSpace();
        return pos_ >= text_.size();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Narrower than trim above: line breaks and form feeds stay.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// For example, a"b becomes "a""b", which SQLite reads back as the one name a"b.
std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// "VARCHAR(20)" gives the word varchar, then the parenthesis, then 20 followed by ")", so the size
// is 20. Whatever matches no branch keeps the defaults of FieldDef.
FieldDef fieldDefFromDeclaredType(std::string_view declared) {
    FieldDef def;
    Tokens t(declared);
    const auto word = t.Identifier();
    const std::string type = word ? lowerAscii(*word) : "";
    if (type == "smallint") {
        def.kind = FieldKind::SmallInt;
    } else if (type == "integer" || type == "int") {
        def.kind = FieldKind::Integer;
    } else if (type == "time") {
        def.kind = FieldKind::Time;
    } else if ((type == "varchar" || type == "char") && t.Char('(')) {
        t.SkipSpace();
        const std::string_view rest = t.Rest();
        int size = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
        // The size is taken only when the number fits an int, is positive and is directly closed,
        // blanks aside; "VARCHAR(0)" and "VARCHAR(10,2)" leave it unset.
        if (ec == std::errc() && size > 0 &&
            trim(std::string_view(end, rest.end() - end)).starts_with(')')) {
            def.size = size;
        }
    }
    return def;
}

// `SELECT * FROM "Ficha" WHERE x = 1` gives the table Ficha and the rest "WHERE x = 1". A schema
// prefix such as main.Ficha is refused, as the rest then begins with a dot.
std::optional<SelectStar> parseSelectStar(std::string_view sql) {
    Tokens t(sql);
    if (!t.Keyword("select") || !t.Char('*') || !t.Keyword("from")) {
        return std::nullopt;
    }
    const auto table = t.Identifier();
    if (!table) {
        return std::nullopt;
    }
    SelectStar select{*table, std::string(t.Rest())};
    if (!select.rest.empty()) {
        // A second reader looks at the first word of the clauses, so the rest is handed back
        // whole.
        Tokens r(select.rest);
        if (!r.Keyword("where") && !r.Keyword("order") && !r.Keyword("limit")) {
            return std::nullopt;  // a join, an alias, a grouping: not the rows of one table
        }
    }
    return select;
}

// With the rowid column Controle, "ORDER BY Controle ASC" is accepted; a WHERE before it, or DESC,
// a second column or a LIMIT after it, gives false.
bool ordersByRowid(std::string_view rest, std::string_view rowidColumn) {
    Tokens t(rest);
    if (!t.Keyword("order") || !t.Keyword("by")) {
        return false;
    }
    const auto column = t.Identifier();
    if (!column) {
        return false;
    }
    const bool isRowid = equalsIgnoreCase(*column, "rowid") || equalsIgnoreCase(*column, "oid") ||
                         equalsIgnoreCase(*column, "_rowid_") ||
                         (!rowidColumn.empty() && equalsIgnoreCase(*column, rowidColumn));
    if (!isRowid) {
        return false;
    }
    // The result is ignored because ASC is optional; anything after it makes AtEnd false.
    t.Keyword("asc");
    return t.AtEnd();
}

// In "select count(*) from Ficha" the words select and count are read and passed over, the
// characters ( * ) are stepped over one by one, and from leads to Ficha. A subquery right after
// FROM gives "".
std::string firstTableName(std::string_view sql) {
    Tokens t(sql);
    while (!t.AtEnd()) {
        if (t.Keyword("from")) {
            const auto table = t.Identifier();
            return table ? *table : "";
        }
        if (!t.Identifier()) {
            // Step over one character that starts no word.
            std::string_view rest = t.Rest();
            // AtEnd has just skipped the blanks and found text left, so the rest has at least one
            // character. Dropping it is what makes the loop advance.
            t = Tokens(rest.substr(1));
        }
    }
    return "";
}

// "Max(Controle)" has its parenthesis at 3 and a length of 13, so the argument is the 13 - 3 - 2 =
// 8 characters from position 4.
std::optional<Aggregate> parseAggregate(std::string_view name) {
    const std::size_t open = name.find('(');
    // When a parenthesis was found the name isn't empty, so back() is valid.
    if (open == std::string_view::npos || open == 0 || name.back() != ')') {
        return std::nullopt;
    }
    const std::string_view function = trim(name.substr(0, open));
    if (function.empty() || !isWordStart(function.front())) {
        return std::nullopt;
    }
    // A single plain word must stand before the parenthesis; "a + Max(b)" is therefore no
    // aggregate and keeps its name.
    for (char c : function) {
        if (!isWordChar(c)) {
            return std::nullopt;
        }
    }
    const std::string_view argument = trim(name.substr(open + 1, name.size() - open - 2));
    return Aggregate{upperAscii(function), std::string(argument)};
}

std::string resultColumnName(std::string_view name) {
    const auto aggregate = parseAggregate(name);
    if (!aggregate) {
        return std::string(name);
    }
    return aggregate->function + " OF " + aggregate->argument;
}

}  // namespace data
