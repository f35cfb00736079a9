/*
 * Turns a caught exception into the Portuguese text the operator reads. operatorMessage gets a
 * sentence from failureSentence, which goes by the error's cause and, for the Engine cause, by its
 * SQLite code, then sentenceThenDetail puts the technical message after it.
 * unreachableDatabaseSentence stands apart and answers only for two kinds of server failure. The
 * functions share no state, so they may be called in any order.
 */
#include "data/OperatorMessage.h"

#include <sqlite3.h>

#include "data/pg/PgError.h"

namespace data {

namespace {

// The table SQLite's "no such table: <name>" names, without the schema ("main.").
std::string missingTable(std::string_view message) {
    constexpr std::string_view kMark = "no such table: ";
    const std::size_t at = message.find(kMark);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view name = message.substr(at + kMark.size());
    // The name is cut at the space or parenthesis before a dot is looked for, since a path after
    // it may hold dots too: "main.FICHA (/d/x.db)" becomes "main.FICHA", then "FICHA". With no dot
    // the name stays as it is.
    name = name.substr(0, name.find_first_of(" )"));
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    return std::string(name);
}

std::string sentenceForCode(int code, std::string_view message) {
    // The low byte of an extended result code is its primary code. EngineError::kPrimaryKeyTaken,
    // 1555, is 6 * 256 + 19, so it is handled as SQLITE_CONSTRAINT (19).
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return std::string(busyDatabaseSentence());
        case SQLITE_READONLY:
            return "O banco de dados não pode ser alterado: o arquivo, a pasta Dados ou o disco "
                   "está protegido contra gravação.";
        case SQLITE_CANTOPEN:
            return "Não foi possível abrir o arquivo do banco de dados.";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "O banco de dados está danificado.";
        case SQLITE_FULL:
            return "O disco está cheio: o banco de dados não pode ser gravado.";
        case SQLITE_IOERR:
            return "Erro de leitura ou de gravação no disco do banco de dados.";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "Sem permissão para usar o banco de dados.";
        case SQLITE_NOMEM:
            return "Falta memória para usar o banco de dados.";
        case SQLITE_CONSTRAINT:
            return "O banco de dados recusou o registro.";
        default:
            break;
    }
    // SQLite reports a missing table with its general error code, which has no case above, so only
    // the message tells it apart. The engine's own refusals (code 0) also get here.
    if (const std::string table = missingTable(message); !table.empty()) {
        return "A tabela " + table + " não foi encontrada no banco de dados.";
    }
    return "O banco de dados recusou a operação.";
}

}  // namespace

std::string_view busyDatabaseSentence() {
    return "O banco de dados está em uso por outro programa e não foi liberado a tempo. "
           "Tente de novo em instantes.";
}

std::string failureSentence(const EngineError& error) {
    switch (error.GetCause()) {
        case EngineError::Cause::Worded:
            return {};
        case EngineError::Cause::AliasUnreadable:
            return "Não foi possível ler a configuração do banco de dados.";
        case EngineError::Cause::AliasDamaged:
            return "A configuração do banco de dados está danificada.";
        case EngineError::Cause::AliasUnwritable:
            return "Não foi possível gravar a configuração do banco de dados.";
        case EngineError::Cause::AliasMissing:
            return "O banco de dados não está configurado neste computador.";
        case EngineError::Cause::ChangedMeanwhile:
            return "Outro computador alterou estes dados depois que eles foram lidos; nada foi "
                   "gravado por cima do que ele gravou.";
        case EngineError::Cause::Engine:
            break;
    }
    return sentenceForCode(error.Code(), error.what());
}

std::string sentenceThenDetail(std::string_view sentence, std::string_view detail) {
    std::string text(sentence);
    if (!detail.empty()) {
        text += '\r';
        text += detail;
    }
    return text;
}

std::string operatorMessage(const std::exception& failure) {
    const auto* engine = dynamic_cast<const EngineError*>(&failure);
    if (engine == nullptr) {
        return failure.what();
    }
    const std::string sentence = failureSentence(*engine);
    // An empty sentence means the message is already worded for the operator, so it is shown
    // alone, without a separator before it.
    return sentence.empty() ? std::string(engine->what())
                            : sentenceThenDetail(sentence, engine->what());
}

std::string unreachableDatabaseSentence(const std::exception& failure) {
    const auto* server = dynamic_cast<const pg::PgError*>(&failure);
    // The pointer form of dynamic_cast gives nullptr for any other exception type, so such a
    // failure yields "" instead of a std::bad_cast.
    if (server == nullptr || (server->Failure() != pg::PgFailure::Connect &&
                              server->Failure() != pg::PgFailure::ConnectionLost)) {
        return {};
    }
    return std::string(pg::PgError::Sentence(server->Failure()));
}

}  // namespace data
