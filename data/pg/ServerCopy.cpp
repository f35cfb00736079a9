#include "data/pg/ServerCopy.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/TimeText.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/Transaction.h"
#include "data/pg/PgConnection.h"
#include "data/pg/PgError.h"
#include "data/pg/PgTransaction.h"
#include "data/pg/ServerSchema.h"

namespace data::pg {

namespace {

// Rows per FETCH in the check of the cards, so the server's whole table is not held in memory at
// once.
constexpr int kFetchRows = 1000;

// A table, as the file declares it and the server names it.
struct Table {
    std::string fileName;    // FICHA, Info, CARTAO_DIA, ...
    std::string serverName;  // ficha, info, cartao_dia, ...
    std::string fileSelect;  // every row of the file, in the order the check reads them
    std::vector<FieldDef> fields;
    std::string order;  // the columns the check reads both sides in order of; "" for a set
};

using Row = std::vector<PgParam>;

// A null shows as vazio without quotes and an empty text as "", so a message tells the two apart.
std::string shown(const PgParam& value) {
    return value ? "\"" + *value + "\"" : "vazio";
}

// A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// The text the server is given for a value of the file, which is also the text it must give
// back: integers in decimal, times as "hh:mm:ss", texts as they are. Throws EngineError for a
// value the program itself could not read as its column's kind.
PgParam serverText(const FieldDef& field, const Value& value) {
    // A null stays a null and does not become an empty text, which the check would count as
    // different.
    if (isNull(value)) {
        return std::nullopt;
    }
    // A value that is not null is taken to be an integer or a text: where number is null, text is
    // dereferenced without another test.
    const auto* number = std::get_if<std::int64_t>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    switch (field.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            if (number == nullptr) {
                throw EngineError("\"" + *text + "\" não é um número inteiro.");
            }
            return std::to_string(*number);
        case FieldKind::Time: {
            // An integer in a time column has no text to parse, so it is refused like an
            // unreadable time.
            const auto time = text ? calc::parseTimeTextWithSeconds(*text) : std::nullopt;
            if (!time) {
                throw EngineError("\"" + (text ? *text : std::to_string(*number)) +
                                  "\" não é uma hora válida.");
            }
            return calc::formatHHMMSS(*time);
        }
        case FieldKind::Text:
            break;
    }
    // A number stored in a text column is copied as its decimal digits: 42 goes as "42".
    return number ? std::to_string(*number) : *text;
}

// Where a row is, for the messages: the card by its number, or the company row by position.
std::string whereIs(const Table& table, const Statement& row, int position) {
    if (table.serverName == "ficha" || table.serverName == "cartao") {
        const Value key = row.ColumnValue(0);
        return std::holds_alternative<std::int64_t>(key)
                   ? "ficha " + std::to_string(std::get<std::int64_t>(key))
                   : "ficha na posição " + std::to_string(position);
    }
    return "linha " + std::to_string(position) + " da tabela " + table.fileName;
}

Row fileRow(const Table& table, const Statement& row, int position) {
    Row values;
    values.reserve(table.fields.size());
    for (const FieldDef& field : table.fields) {
        try {
            // The number of values gathered so far is also the index of the next column: 0 for the
            // first field, 1 for the second.
            values.push_back(serverText(field, row.ColumnValue(static_cast<int>(values.size()))));
        } catch (const EngineError& e) {
            // serverText knows only the value; the row and the column are added to its message
            // here.
            throw EngineError("Na " + whereIs(table, row, position) + ", coluna " + field.name +
                              ", " + e.what());
        }
    }
    return values;
}

Table fileTable(Connection& file, const std::string& name, const std::string& order) {
    const TableColumns& columns = file.Columns(name);
    Table table{columns.name, lowerAscii(name),
                "SELECT * FROM " + quotedIdentifier(columns.name) + " ORDER BY " + order,
                columns.fields->defs, ""};
    return table;
}

// A table kept beside FICHA and Info, when the file has it (an older version's has not): read
// in the order of its key when its key is of whole numbers, which both engines order alike;
// else (a name, or no key) compared as a set of rows, which such small tables can afford.
std::optional<Table> addedFileTable(Connection& file, const std::string& name) {
    Statement present(file,
                      "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                      "COLLATE NOCASE");
    present.Bind(1, name);
    if (!present.Step()) {
        return std::nullopt;
    }
    Statement keys(file, "SELECT name, type FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk");
    keys.Bind(1, name);
    std::string order;
    bool numeric = true;
    while (keys.Step()) {
        const std::string column = std::get<std::string>(keys.ColumnValue(0));
        const Value type = keys.ColumnValue(1);
        const FieldKind kind =
            fieldDefFromDeclaredType(std::holds_alternative<std::string>(type)
                                         ? std::get<std::string>(type)
                                         : std::string())
                .kind;
        numeric = numeric && (kind == FieldKind::SmallInt || kind == FieldKind::Integer);
        order += (order.empty() ? "" : ", ") + quotedIdentifier(lowerAscii(column));
    }
    Table table = fileTable(file, name, order.empty() ? "rowid" : order);
    table.order = numeric ? order : "";
    return table;
}

// The server's table must have the file's columns, in the same order.
void checkServerColumns(PgConnection& server, const Table& table) {
    const PgResult columns = server.Exec(
        "SELECT column_name FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
        {table.serverName});
    // The counts are compared first, so the loop indexes fields only within its range. A table
    // that does not exist gives no rows and fails here too.
    bool same = columns.Rows() == static_cast<int>(table.fields.size());
    for (int i = 0; same && i < columns.Rows(); ++i) {
        same = columns.Text(i, 0) == lowerAscii(table.fields[static_cast<std::size_t>(i)].name);
    }
    if (!same) {
        throw EngineError("A tabela " + table.serverName +
                          " do servidor não tem as mesmas colunas que a tabela " + table.fileName +
                          " do arquivo.");
    }
}

std::string columnList(const Table& table) {
    std::string list;
    for (const FieldDef& field : table.fields) {
        // Quoting stops the server from folding the name, so it is lowered here to match the
        // server's lower-case columns.
        list += (list.empty() ? "" : ", ") + quotedIdentifier(lowerAscii(field.name));
    }
    return list;
}

// The copy's prepared statements, forgotten when the copy ends: they would outlive its
// transaction, and the next copy on the connection could not prepare them again.
class CopyStatements {
  public:
    explicit CopyStatements(PgConnection& server) : server_(server) {}
    ~CopyStatements() {
        for (const std::string& name : names_) {
            server_.Deallocate(name);
        }
    }
    CopyStatements(const CopyStatements&) = delete;
    CopyStatements& operator=(const CopyStatements&) = delete;

    void Prepare(const std::string& name, const std::string& sql) {
        server_.Prepare(name, sql);
        // Recorded only once Prepare has succeeded, so the destructor does not deallocate a
        // statement that was never made.
        names_.push_back(name);
    }

  private:
    PgConnection& server_;
    std::vector<std::string> names_;
};

// Streams the file's rows one by one into a prepared INSERT and returns how many went in. A
// refused row ends the copy, since the server accepts no further work in a transaction after an
// error.
int insertRows(Connection& file, PgConnection& server, CopyStatements& prepared,
               const Table& table) {
    std::string placeholders;
    for (std::size_t i = 1; i <= table.fields.size(); ++i) {
        // Three fields give "$1, $2, $3"; PostgreSQL numbers parameters from 1.
        placeholders += (i == 1 ? "$" : ", $") + std::to_string(i);
    }
    const std::string statement = "dalvek_copy_" + table.serverName;
    prepared.Prepare(statement, "INSERT INTO " + quotedIdentifier(table.serverName) + " (" +
                                    columnList(table) + ") VALUES (" + placeholders + ")");
    Statement rows(file, table.fileSelect);
    int count = 0;
    while (rows.Step()) {
        // Raised before the row is converted, so positions in messages start at 1.
        ++count;
        const Row values = fileRow(table, rows, count);
        try {
            server.ExecPrepared(statement, values);
        } catch (const PgError& e) {
            // A lost connection says nothing about the row, so it goes on as the PgError it is;
            // other failures are reworded to name the row.
            if (e.Failure() == PgFailure::ConnectionLost) {
                throw;
            }
            throw EngineError("O servidor recusou a " + whereIs(table, rows, count) + ".\n" +
                              e.ServerText());
        }
    }
    return count;
}

[[noreturn]] void differs(const std::string& where, const PgParam& inFile,
                          const PgParam& onServer) {
    throw EngineError("A conferência achou uma diferença na " + where + ": o arquivo tem " +
                      shown(inFile) + " e o servidor tem " + shown(onServer) + ".");
}

// A table with a key of whole numbers (FICHA by card number): the server's rows in the key's
// order, beside the file's, value by value.
void checkCards(Connection& file, PgConnection& server, const Table& table, int expected) {
    server.Exec("DECLARE dalvek_check NO SCROLL CURSOR FOR SELECT " + columnList(table) + " FROM " +
                quotedIdentifier(table.serverName) + " ORDER BY " +
                (table.order.empty() ? std::string("controle") : table.order));
    Statement rows(file, table.fileSelect);
    int position = 0;
    for (;;) {
        const PgResult batch =
            server.Exec("FETCH " + std::to_string(kFetchRows) + " FROM dalvek_check");
        for (int r = 0; r < batch.Rows(); ++r) {
            ++position;
            if (!rows.Step()) {
                throw EngineError("A conferência achou no servidor mais fichas que as " +
                                  std::to_string(expected) + " do arquivo.");
            }
            const Row inFile = fileRow(table, rows, position);
            for (std::size_t c = 0; c < inFile.size(); ++c) {
                const PgParam onServer = batch.Value(r, static_cast<int>(c));
                if (onServer != inFile[c]) {
                    differs(whereIs(table, rows, position) + ", coluna " + table.fields[c].name,
                            inFile[c], onServer);
                }
            }
        }
        if (batch.Rows() < kFetchRows) {
            break;
        }
    }
    server.Exec("CLOSE dalvek_check");
    if (position != expected) {
        throw EngineError("A conferência achou no servidor " + std::to_string(position) +
                          (table.serverName == "ficha" ? " fichas" : " linhas da tabela " +
                                                                         table.fileName) +
                          ", e o arquivo tem " + std::to_string(expected) + ".");
    }
}

// Info has no key and the server keeps no order of rows: the rows are compared as a set, as
// those of the small tables whose key is a name.
void checkCompanyRows(Connection& file, PgConnection& server, const Table& table) {
    std::vector<Row> inFile;
    Statement rows(file, table.fileSelect);
    while (rows.Step()) {
        inFile.push_back(fileRow(table, rows, static_cast<int>(inFile.size()) + 1));
    }
    const PgResult stored =
        server.Exec("SELECT " + columnList(table) + " FROM " + quotedIdentifier(table.serverName));
    std::vector<Row> onServer;
    for (int r = 0; r < stored.Rows(); ++r) {
        Row row;
        for (int c = 0; c < stored.Columns(); ++c) {
            row.push_back(stored.Value(r, c));
        }
        onServer.push_back(std::move(row));
    }
    // Sorting brings equal rows to equal places whatever order they came in. Duplicates remain, so
    // a row found twice in the file must be found twice on the server.
    std::sort(inFile.begin(), inFile.end());
    std::sort(onServer.begin(), onServer.end());
    if (inFile != onServer) {
        throw EngineError("A conferência achou uma diferença na tabela " + table.fileName +
                          ": o servidor não tem as mesmas linhas que o arquivo.");
    }
}

}  // namespace

CopyReport copyToServer(const std::filesystem::path& databaseFile, PgConnection& server) {
    std::shared_ptr<Connection> file;
    Table cards;
    Table company;
    try {
        file = Connection::Open(databaseFile);
        cards = fileTable(*file, "FICHA", "CONTROLE");
        company = fileTable(*file, "Info", "rowid");
    } catch (const EngineError& e) {
        throw EngineError("Não foi possível ler o arquivo " + databaseFile.string() + ".\n" +
                          e.what());
    }
    ReadTransaction fileState(*file);
    std::vector<Table> added;
    try {
        for (const AddedTable& table : addedTables()) {
            if (std::optional<Table> found = addedFileTable(*file, table.name)) {
                added.push_back(std::move(*found));
            }
        }
    } catch (const EngineError& e) {
        throw EngineError("Não foi possível ler o arquivo " + databaseFile.string() + ".\n" +
                          e.what());
    }

    CopyReport report;
    CopyStatements prepared(server);  // forgotten after the transaction has ended
    PgTransaction transaction(server);
    const std::vector<std::string> existing = existingServerTables(server);
    if (existing.empty()) {
        createServerTablesInTransaction(server);
        report.tablesCreated = true;
    } else if (existing.size() == 1) {
        throw EngineError("O banco de dados do servidor tem só uma das tabelas (" +
                          existing.front() +
                          "); use um banco sem nenhuma das duas, ou com as duas vazias.");
    } else {
        // No other computer writes a card while the copy runs. The deleted cards' table, when
        // there, is locked first, as every writer of the deleted cards locks it before FICHA.
        const std::vector<std::string> absent = missingAddedServerTables(server);
        if (std::find(absent.begin(), absent.end(), "EXCLUSAO") == absent.end()) {
            server.Exec("LOCK TABLE exclusao IN SHARE ROW EXCLUSIVE MODE");
        }
        server.Exec("LOCK TABLE ficha, info IN SHARE ROW EXCLUSIVE MODE");
        const PgResult counts =
            server.Exec("SELECT (SELECT count(*) FROM ficha), (SELECT count(*) FROM info)");
        if (counts.Text(0, 0) != "0" || counts.Text(0, 1) != "0") {
            throw EngineError(
                "As tabelas do servidor já têm dados (fichas: " + std::string(counts.Text(0, 0)) +
                ", linhas de Info: " + std::string(counts.Text(0, 1)) +
                "); a cópia só é feita para tabelas vazias.");
        }
        // The tables of a later version that the server lacks are made; those it has must be
        // as empty as the others.
        upgradeServerTablesInTransaction(server);
        upgradeChangeCounterInTransaction(server);
        for (const AddedTable& table : addedTables()) {
            const std::string name = quotedIdentifier(lowerAscii(table.name));
            server.Exec("LOCK TABLE " + name + " IN SHARE ROW EXCLUSIVE MODE");
            const PgResult rows = server.Exec("SELECT count(*) FROM " + name);
            if (rows.Text(0, 0) != "0") {
                throw EngineError("A tabela " + lowerAscii(table.name) + " do servidor já tem " +
                                  std::string(rows.Text(0, 0)) +
                                  " linhas; a cópia só é feita para tabelas vazias.");
            }
        }
    }
    checkServerColumns(server, cards);
    checkServerColumns(server, company);
    for (const Table& table : added) {
        checkServerColumns(server, table);
    }

    report.cards = insertRows(*file, server, prepared, cards);
    report.companyRows = insertRows(*file, server, prepared, company);
    std::vector<int> addedRows;
    for (const Table& table : added) {
        addedRows.push_back(insertRows(*file, server, prepared, table));
    }
    checkCards(*file, server, cards, report.cards);
    checkCompanyRows(*file, server, company);
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (added[i].order.empty()) {
            checkCompanyRows(*file, server, added[i]);
        } else {
            checkCards(*file, server, added[i], addedRows[i]);
        }
        report.otherRows += addedRows[i];
    }
    transaction.Commit();
    return report;
}

}  // namespace data::pg
