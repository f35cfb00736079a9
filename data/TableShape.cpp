/*
 * Compares the tables of a database with those the program's own schema creates, and words the
 * differences for the user. The wanted shapes are read back from a memory database in which the
 * schema was run, so the schema text stays their one source. A check on a connection first
 * compares the stored CREATE TABLE texts; unless they all match, the tables are read and compared
 * column by column into a list of ShapeProblem. describeShapeProblems turns that list into lines,
 * and tableShapeMessage frames them with advice on what to do. The wanted shapes and texts are
 * built on first use and kept.
 */
#include "data/TableShape.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "data/sqlite/Connection.h"
#include "data/Schema.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"

namespace data {

namespace {

using Column = DeclaredColumn;
using Table = DeclaredTable;

// The table of that name, in any case, with its columns in order; nothing when there is none.
std::optional<Table> readTable(Connection& connection, const std::string& name) {
    Statement& tables = connection.Cached(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    Table table;
    {
        StatementReset reset(tables);
        tables.Bind(1, name);
        if (!tables.Step()) {
            return std::nullopt;
        }
        // The name as the database spells it, which can differ in case from the one asked for.
        table.name = std::get<std::string>(tables.ColumnValue(0));
    }
    Statement& info = connection.Cached(
        "SELECT name, type, \"notnull\", dflt_value IS NULL, pk FROM pragma_table_info(?1)");
    StatementReset reset(info);
    info.Bind(1, table.name);
    int keys = 0;
    while (info.Step()) {
        Column c;
        c.name = std::get<std::string>(info.ColumnValue(0));
        const Value declared = info.ColumnValue(1);
        c.declared =
            std::holds_alternative<std::string>(declared) ? std::get<std::string>(declared) : "";
        // Required means NOT NULL without a default, the case in which an insert that omits the
        // column fails. The fourth result column is 1 when there is no default, so NOT NULL
        // DEFAULT 0 reads as 1 and 0 and is not required.
        c.required = info.ColumnInt64(2) != 0 && info.ColumnInt64(3) != 0;
        // pk is the column's place in the key, counted from 1, and 0 outside it. A key of two
        // columns gives 1 and 2, so `keys` ends at 2 and the flags are cleared below.
        c.key = info.ColumnInt64(4) != 0;
        // SQLite makes a single key column the rowid when its type is declared as INTEGER; "INT"
        // does not count.
        c.rowid = c.key && equalsIgnoreCase(c.declared, "INTEGER");
        keys += info.ColumnInt64(4) != 0 ? 1 : 0;
        table.columns.push_back(std::move(c));
    }
    if (keys != 1) {  // a key of several columns is no key of one; nor is it the rowid
        for (Column& c : table.columns) {
            c.rowid = c.key = false;
        }
    }
    return table;
}

// The tables as the program creates them, read once from its own schema.
const std::vector<Table>& programTables() {
    static const std::vector<Table> tables = [] {
        // The memory database lives only for this lambda; the shapes are copied out of it.
        const auto memory = Connection::Open(":memory:");
        memory->Exec(std::string(schemaSql()).c_str());
        memory->Exec(std::string(addedTablesSql()).c_str());
        // schemaSql() must create both tables, since the results are dereferenced directly. This
        // order, then that of the added tables, is also the order in which problems are listed.
        std::vector<Table> all{*readTable(*memory, "FICHA"), *readTable(*memory, "Info")};
        for (const AddedTable& added : addedTables()) {
            all.push_back(*readTable(*memory, added.name));
        }
        return all;
    }();
    return tables;
}

// The columns of the card table that the program never writes or reads.
bool neverUsed(const std::string& table, const std::string& column) {
    // Matches any column of FICHA whose name begins with H_DIRUNA, but H_NOTURNA only as a whole
    // name.
    const std::string c = upperAscii(column);
    return equalsIgnoreCase(table, "FICHA") && (c.starts_with("H_DIRUNA") || c == "H_NOTURNA");
}

// The columns every row the program writes gives a value: the card number, the company name,
// which the information page never stores empty, and what the program's own schema requires of
// the tables it added.
bool alwaysWritten(const Table& wanted, const std::string& column) {
    if ((equalsIgnoreCase(wanted.name, "FICHA") && equalsIgnoreCase(column, "CONTROLE")) ||
        (equalsIgnoreCase(wanted.name, "Info") && equalsIgnoreCase(column, "Nome_Empresa"))) {
        return true;
    }
    // A wanted rowid column counts although SQLite need not report it as NOT NULL: a database that
    // declares it NOT NULL without making it the rowid is then not reported for that.
    return std::any_of(wanted.columns.begin(), wanted.columns.end(), [&](const Column& c) {
        return (c.required || c.rowid) && equalsIgnoreCase(c.name, column);
    });
}

bool isAddedTable(const std::string& name) {
    const auto& added = addedTables();
    return std::any_of(added.begin(), added.end(),
                       [&](const AddedTable& t) { return equalsIgnoreCase(t.name, name); });
}

// Text, whole number or time: the kinds of value the program reads and writes.
int family(const std::string& declared) {
    switch (fieldDefFromDeclaredType(declared).kind) {
        case FieldKind::Text:
            return 0;
        // Both sizes of whole number form one family, so a column declared with the other size is
        // no problem.
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            return 1;
        case FieldKind::Time:
            return 2;
    }
    return 0;
}

const char* familyName(const std::string& declared) {
    // Indexed by the result of family(), so the order must stay text, whole numbers, times.
    static constexpr const char* names[] = {"texto", "números inteiros", "horas"};
    return names[family(declared)];
}

// The statements of the program's own tables, by lower-case name, in the form SQLite keeps the
// text of a table made from them: from "CREATE TABLE" to the closing parenthesis.
const std::map<std::string, std::string>& programTableTexts() {
    static const std::map<std::string, std::string> texts = [] {
        constexpr std::string_view kCreate = "CREATE TABLE ";
        std::map<std::string, std::string> found;
        for (const std::string_view sql : {schemaSql(), addedTablesSql()}) {
            std::size_t start = 0;
            for (std::size_t end = sql.find(';'); end != std::string_view::npos;
                 start = end + 1, end = sql.find(';', start)) {
                // Leaves out the semicolon and, further down, whatever precedes CREATE TABLE,
                // because SQLite stores neither. "CREATE TABLE T (a);" is kept under "t" as
                // "CREATE TABLE T (a)".
                const std::string_view statement = sql.substr(start, end - start);
                const std::size_t create = statement.find(kCreate);
                if (create == std::string_view::npos) {
                    continue;
                }
                const std::size_t name = create + kCreate.size();
                const std::size_t nameEnd = statement.find_first_of(" (\n", name);
                found.emplace(lowerAscii(std::string(statement.substr(name, nameEnd - name))),
                              std::string(statement.substr(create)));
            }
        }
        return found;
    }();
    return texts;
}

}  // namespace

// The pointer leads into the list kept by programTables(), so it stays valid while the program
// runs; null when the schema has no table of that name.
const DeclaredTable* programTable(std::string_view name) {
    for (const Table& table : programTables()) {
        if (equalsIgnoreCase(table.name, name)) {
            return &table;
        }
    }
    return nullptr;
}

bool tablesAsCreated(Connection& connection) {
    std::map<std::string, std::string> stored;
    Statement& tables =
        connection.Cached("SELECT name, sql FROM sqlite_schema WHERE type = 'table'");
    StatementReset reset(tables);
    while (tables.Step()) {
        const Value name = tables.ColumnValue(0);
        const Value sql = tables.ColumnValue(1);
        if (std::holds_alternative<std::string>(name) && std::holds_alternative<std::string>(sql)) {
            stored.emplace(lowerAscii(std::get<std::string>(name)), std::get<std::string>(sql));
        }
    }
    const auto& wanted = programTableTexts();
    // The texts must be equal to the byte, so a table made with other spacing gives false although
    // its columns are right. Tables that the program doesn't know are ignored.
    return std::all_of(wanted.begin(), wanted.end(), [&](const auto& table) {
        const auto it = stored.find(table.first);
        return it != stored.end() && it->second == table.second;
    });
}

std::vector<ShapeProblem> checkTableShape(Connection& connection) {
    // A match settles the matter without reading any columns. A mismatch proves nothing yet, so
    // the full comparison decides.
    if (tablesAsCreated(connection)) {
        return {};
    }
    return checkTableShape([&](const std::string& name) { return readTable(connection, name); });
}

// The tables come through `read`, so the same rules can serve a source other than an SQLite
// connection. `read` gets the name as the schema spells it and returns nothing when the table is
// missing.
std::vector<ShapeProblem> checkTableShape(
    const std::function<std::optional<DeclaredTable>(const std::string&)>& read) {
    std::vector<ShapeProblem> problems;
    for (const Table& wanted : programTables()) {
        const std::optional<Table> found = read(wanted.name);
        if (!found) {
            problems.push_back({isAddedTable(wanted.name) ? ShapeProblem::Kind::MissingAddedTable
                                                          : ShapeProblem::Kind::MissingTable,
                                wanted.name, "", "", ""});
            // A missing table is one problem; its columns are not listed as well.
            continue;
        }
        // Points into `found`, which outlives it within this pass of the loop. Lower-case keys let
        // the columns match in any case.
        std::map<std::string, const Column*> byName;
        for (const Column& c : found->columns) {
            byName.emplace(lowerAscii(c.name), &c);
        }
        for (const Column& w : wanted.columns) {
            const auto it = byName.find(lowerAscii(w.name));
            // Unused columns may be absent or of another kind. They are still reported further
            // down when they demand a value, since the program gives them none.
            const bool optional = neverUsed(wanted.name, w.name);
            if (it == byName.end()) {
                if (!optional) {
                    problems.push_back(
                        {ShapeProblem::Kind::MissingColumn, wanted.name, w.name, "", ""});
                }
                continue;
            }
            const Column& f = *it->second;
            if (!optional && family(f.declared) != family(w.declared)) {
                problems.push_back(
                    {ShapeProblem::Kind::WrongKind, wanted.name, f.name, f.declared, w.declared});
            }
            // Also true when the column is part of a key of several columns, because readTable
            // clears the flag there.
            if (w.key && !f.key) {
                problems.push_back({ShapeProblem::Kind::MissingKey, wanted.name, w.name, "", ""});
            }
        }
        // Goes over the columns found, not those wanted, so a column unknown to the program is
        // caught when it would make inserts fail. A rowid is exempt because SQLite fills it in.
        for (const Column& f : found->columns) {
            if (f.required && !f.rowid && !alwaysWritten(wanted, f.name)) {
                problems.push_back(
                    {ShapeProblem::Kind::RequiredColumn, wanted.name, f.name, "", ""});
            }
        }
    }
    return problems;
}

std::vector<ShapeProblem> checkTableShape(const std::filesystem::path& database) {
    // Opened as for writing, though it only reads: the last connection to close folds the
    // write-ahead log into the database and removes it, which a reading one cannot.
    return checkTableShape(*Connection::Open(database));
}

std::vector<std::string> describeShapeProblems(const std::vector<ShapeProblem>& problems) {
    // Gathers the missing columns of each table first, so that they share one line, placed where
    // the first of them stands in the list.
    std::map<std::string, std::vector<std::string>> missing;
    for (const ShapeProblem& p : problems) {
        if (p.kind == ShapeProblem::Kind::MissingColumn) {
            missing[p.table].push_back(p.column);
        }
    }
    std::vector<std::string> lines;
    for (const ShapeProblem& p : problems) {
        switch (p.kind) {
            case ShapeProblem::Kind::MissingTable:
            case ShapeProblem::Kind::MissingAddedTable:
                lines.push_back("falta a tabela " + p.table);
                break;
            case ShapeProblem::Kind::MissingColumn: {
                auto& columns = missing[p.table];
                if (columns.empty()) {
                    break;  // named with the first of them
                }
                std::string names;
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    // Puts " e " before the last name and ", " before those between: A, B and C
                    // become "A, B e C", and two names become "A e B".
                    names += (i == 0 ? "" : i + 1 == columns.size() ? " e " : ", ") + columns[i];
                }
                lines.push_back(columns.size() == 1
                                    ? "falta na tabela " + p.table + " a coluna " + names
                                    : "faltam na tabela " + p.table + " as colunas " + names);
                // The emptied list tells the table's later MissingColumn entries that they have
                // been named already.
                columns.clear();
                break;
            }
            case ShapeProblem::Kind::WrongKind:
                // Shows the type as the database declares it, but names the expected one by its
                // family, in the user's words.
                lines.push_back("a coluna " + p.column + " da tabela " + p.table + " é " +
                                (p.declared.empty() ? "sem tipo" : p.declared) +
                                ", mas o programa guarda nela " + familyName(p.expected));
                break;
            case ShapeProblem::Kind::RequiredColumn:
                lines.push_back("a coluna " + p.column + " da tabela " + p.table +
                                " exige um valor (NOT NULL, sem valor padrão) que o programa não "
                                "grava");
                break;
            case ShapeProblem::Kind::MissingKey:
                lines.push_back("a coluna " + p.column + " da tabela " + p.table +
                                " não é a chave primária (PRIMARY KEY) da tabela: sem ela, dois "
                                "registros podem ficar com o mesmo número");
                break;
        }
    }
    return lines;
}

bool onlyAddedTablesMissing(const std::vector<ShapeProblem>& problems) {
    // The test for an empty list is needed because all_of is true of nothing: a database without
    // problems would otherwise count as lacking tables.
    return !problems.empty() &&
           std::all_of(problems.begin(), problems.end(), [](const ShapeProblem& p) {
               return p.kind == ShapeProblem::Kind::MissingAddedTable;
           });
}

std::string tableShapeMessage(const std::string& database, const std::filesystem::path& dataFolder,
                              const std::vector<ShapeProblem>& problems) {
    // An empty text means that there is nothing to report.
    if (problems.empty()) {
        return "";
    }
    std::string text = "O banco de dados " + database +
                       " não tem as tabelas de que o programa precisa, e nada foi alterado nele:";
    const std::vector<std::string> lines = describeShapeProblems(problems);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are separated by "\r"; each item ends in ";" and the last in ".".
        text += "\r- " + lines[i] + (i + 1 == lines.size() ? "." : ";");
    }
    // The command is offered only when added tables are all that is missing, because
    // upgradeDatabase creates whole tables and the index but changes no existing table. With other
    // problems in the list it would not be enough.
    if (onlyAddedTablesMissing(problems)) {
        return text +
               "\rEle é de uma versão anterior do programa. Para acrescentar as tabelas que "
               "faltam (nenhum cartão é alterado), feche o sistema em todos os computadores e "
               "rode:\r" +
               upgradeCommand(dataFolder);
    }
    return text +
           "\rUse uma cópia de segurança dos dados (veja o Leia-me) ou peça ajuda ao suporte.";
}

}  // namespace data
