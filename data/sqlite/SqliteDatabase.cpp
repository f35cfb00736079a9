/*
 * Runs queries and statements on one SQLite file through a connection that is replaced when the
 * path names another file or when writing needs a fresh one. Reads go to rows fetched by rowid, to
 * a whole result or to a row-by-row stream, depending on the query and the call. Writes prepare
 * and bind first, then step inside a transaction that is committed last, so an error on the way
 * skips the commit. The open rowid-based rows are registered here, because a replaced connection
 * has to be passed on to them.
 */
#include "data/sqlite/SqliteDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Connection.h"
#include "data/EngineError.h"
#include "data/ResultRows.h"
#include "data/sqlite/RowidRows.h"
#include "data/Session.h"
#include "data/sqlite/SqlText.h"
#include "data/sqlite/Statement.h"
#include "data/sqlite/TableWriter.h"
#include "data/sqlite/Transaction.h"

namespace data {

namespace {

// AT_EACCESS checks with the effective user, the one that opening a file goes by; a plain access()
// would check the real user. The answer holds only for the moment of the call.
bool fileWritableNow(const std::filesystem::path& file) {
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// One statement stepped a row at a time: its read of the file lasts until the last row, or until
// the stream ends.
class SqliteRowStream final : public RowStream {
  public:
    // The connection is declared before the statement, so it is set up first and released last:
    // the statement is finalized while its connection is still held.
    SqliteRowStream(std::shared_ptr<Connection> connection, const QueryText& query)
        : connection_(std::move(connection)), statement_(*connection_, query.sql) {
        // The two tests differ: an INSERT has no columns, while an INSERT with RETURNING has
        // columns but writes.
        if (statement_.ColumnCount() == 0 || !statement_.IsReadOnly()) {
            throw EngineError(query.Describe("the statement returns no rows: run it with ExecSQL"));
        }
        bindParams(statement_, query);
        std::vector<FieldDef> defs;
        for (int i = 0; i < statement_.ColumnCount(); ++i) {
            FieldDef def;
            // An expression such as count(*) has no declared type, and its field keeps the default
            // kind.
            if (const char* declared = statement_.DeclaredType(i)) {
                def = fieldDefFromDeclaredType(declared);
            }
            def.name = resultColumnName(statement_.ColumnName(i));
            defs.push_back(std::move(def));
        }
        row_.resize(defs.size());
        fields_ = std::make_shared<const FieldSet>(std::move(defs));
    }
    const std::shared_ptr<const FieldSet>& Fields() const override { return fields_; }

    // Each call refills the same row and returns its address, so a caller that wants to keep a row
    // must copy it before the next call.
    const Row* Next() override {
        // Needed after the end: stepping a statement that was reset would run it again from the
        // start, here with its parameters unbound.
        if (done_) {
            return nullptr;
        }
        bool row = false;
        try {
            row = statement_.Step();
        } catch (...) {
            // After an error the stream counts as ended, and the reset closes the read at once
            // instead of when the stream is destroyed.
            done_ = true;
            statement_.Reset();
            throw;
        }
        if (!row) {
            done_ = true;
            statement_.Reset();
            return nullptr;
        }
        for (std::size_t i = 0; i < row_.size(); ++i) {
            statement_.ReadColumn(static_cast<int>(i), row_[i]);
        }
        return &row_;
    }

  private:
    std::shared_ptr<Connection> connection_;
    Statement statement_;
    std::shared_ptr<const FieldSet> fields_;
    Row row_;
    bool done_ = false;
};

}  // namespace

SqliteDatabase::SqliteDatabase(std::filesystem::path file) : file_(std::move(file)) {}

SqliteDatabase::~SqliteDatabase() = default;

std::shared_ptr<Connection> SqliteDatabase::ForReading() {
    return connect(false);
}

std::shared_ptr<Connection> SqliteDatabase::ForWriting() {
    return connect(true);
}

// Returns the current connection while it serves, otherwise opens another and stores it in
// connection_. A reader needs only that the path still names the open file; a writer also needs
// that the connection can write now.
std::shared_ptr<Connection> SqliteDatabase::connect(bool forWriting) {
    auto& c = connection_;
    // Also false when there is no connection yet, in which case there are no rows to move either
    // way.
    const bool sameFile = c && c->StillNamesItsFile();
    if (sameFile && (!forWriting || c->CanWriteNow())) {
        return c;
    }
    // Rows that read a file since replaced go on reading it; those of this file read through
    // the new connection, and the old one closes. When the file can be written now, the old
    // one closes first, so the new one gets nothing of its read-only companion files; when it
    // cannot, the old one closes last, as SQLite would hand a descriptor it opened for writing
    // back to the next connection of the process.
    std::shared_ptr<Connection> old = std::move(c);
    const bool closeFirst = sameFile && fileWritableNow(file_);
    if (closeFirst) {
        // The rows are told to let go first, because reset() closes the connection only if no one
        // else shares it. A running SqliteRowStream holds its own share and keeps it open.
        for (RowidRows* rows : rows_) {
            rows->MoveTo(nullptr);
        }
        old.reset();
    }
    if (forWriting) {
        // Has to come before the opening, so that the new connection meets the companion files
        // with their modes already restored.
        mendCompanionModes(file_);
    }
    c = Connection::Open(file_);
    if (sameFile) {
        for (RowidRows* rows : rows_) {
            rows->MoveTo(c);
        }
    }
    return c;
}

std::shared_ptr<TableWriter> SqliteDatabase::WriterFor(const TableColumns& columns) {
    // SQLite matches table names without regard to ASCII case, so "FICHA" and "Ficha" share one
    // writer.
    auto& writer = writers_[lowerAscii(columns.name)];
    // A writer builds its INSERT from the fields it was made with, so another field set needs a
    // new writer. Whoever still holds the old one keeps it alive.
    if (!writer || writer->Fields() != columns.fields) {
        writer = std::make_shared<TableWriter>(columns.name, columns.fields, columns.rowidColumn,
                                               columns.keyed);
    }
    return writer;
}

// The pointer isn't owned: the rows must be discharged before they are destroyed, or connect would
// call through a dangling pointer.
void SqliteDatabase::Enlist(RowidRows* rows) {
    rows_.insert(rows);
}

void SqliteDatabase::Discharge(RowidRows* rows) {
    rows_.erase(rows);
}

void SqliteDatabase::SnapshotTaken() noexcept {
    for (RowidRows* rows : rows_) {
        rows->SnapshotTaken();
    }
}

std::unique_ptr<Rows> SqliteDatabase::Open(const QueryText& query, bool live, Rows* reuse) {
    std::shared_ptr<Connection> connection = ForReading();
    const auto select = parseSelectStar(query.sql);
    if (live && !select) {
        throw EngineError(
            query.Describe("a live query reads the rows of one table: SELECT * FROM <table>"));
    }
    if (select) {
        // shared_from_this works only when a shared_ptr owns this database; on a plain local
        // object it throws.
        return RowidRows::Open(shared_from_this(), std::move(connection), *select, query, reuse);
    }
    return ResultRows::Open(*connection, query);
}

std::unique_ptr<RowStream> SqliteDatabase::Stream(const QueryText& query) {
    return std::make_unique<SqliteRowStream>(ForReading(), query);
}

int SqliteDatabase::Execute(const QueryText& query) {
    std::shared_ptr<Connection> connection = ForWriting();
    Statement statement(*connection, query.sql);
    // Parameters are bound before the transaction begins, so a missing value fails without having
    // started one.
    bindParams(statement, query);
    Transaction transaction(*connection);
    int changed = 0;
    {
        // The inner scope resets the statement before the commit. The count is taken right after
        // the step, before anything else runs on the connection.
        StatementReset reset(statement);
        if (statement.Step()) {
            throw EngineError(query.Describe("the statement returns rows: open it instead"));
        }
        changed = connection->Changes();
    }
    transaction.Commit();
    return changed;
}

// Every statement is prepared and bound before the write lock is taken: a statement that cannot
// run fails before anything is written, and the others wait no longer than the writes.
std::vector<int> SqliteDatabase::ExecuteAll(std::span<const QueryText> statements) {
    std::shared_ptr<Connection> connection = ForWriting();
    // Held by pointer because a Statement can be neither copied nor moved, which a growing vector
    // would require.
    std::vector<std::unique_ptr<Statement>> prepared;
    // Since all are prepared before any runs, a statement can't use a table that an earlier one of
    // the same list creates.
    for (const QueryText& query : statements) {
        prepared.push_back(std::make_unique<Statement>(*connection, query.sql));
        bindParams(*prepared.back(), query);
    }
    Transaction transaction(*connection);
    std::vector<int> changed;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        // Each statement is reset before the next one steps. An error in any of them leaves before
        // the single commit, and the counts stay in the order of the statements.
        StatementReset reset(*prepared[i]);
        if (prepared[i]->Step()) {
            throw EngineError(
                statements[i].Describe("the statement returns rows: open it instead"));
        }
        changed.push_back(connection->Changes());
    }
    transaction.Commit();
    return changed;
}

std::shared_ptr<SqliteDatabase> sqliteDatabaseOf(Session& session, const std::string& alias) {
    // The cast gives an empty pointer when the alias belongs to another engine.
    auto database = std::dynamic_pointer_cast<SqliteDatabase>(session.Connect(alias));
    if (!database) {
        throw EngineError("the alias " + alias + " stands for no SQLite file");
    }
    return database;
}

// SQLite numbers parameters from 1 and gives a repeated :name a single number, so it is bound once
// for all its uses.
void bindParams(Statement& statement, const QueryText& query) {
    for (int i = 1; i <= statement.ParamCount(); ++i) {
        const std::string written = statement.ParamName(i);
        // The name comes with its prefix, so ":x" is the shortest valid one; a bare "?" has no
        // name and arrives as "".
        if (written.size() < 2) {
            throw EngineError(query.Describe("a parameter without a name in the SQL text"));
        }
        const std::string_view wanted = std::string_view(written).substr(1);
        // Case is ignored, so :Nome and :NOME, two parameters to SQLite, both take the value of
        // the same Param.
        const auto it = std::find_if(query.params.begin(), query.params.end(), [&](const Param& p) {
            return equalsIgnoreCase(p.Name(), wanted);
        });
        if (it == query.params.end()) {
            throw EngineError(query.Describe("no value for the parameter " + std::string(wanted)));
        }
        statement.Bind(i, it->GetValue());
    }
}

}  // namespace data
