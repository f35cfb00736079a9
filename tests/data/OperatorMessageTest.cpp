// What the operator reads of a failure of the engine: a Portuguese sentence for what went
// wrong, then the engine's own text with the file's path; a text already worded for the
// operator as it is. Each failure is made to happen for real, on a real data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "data/Alias.h"
#include "data/OperatorMessage.h"
#include "data/StandardQueries.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TempDataFolder.h"

namespace fs = std::filesystem;

using data::EngineError;
using testsupport::RawDatabase;
using testsupport::TempDataFolder;

namespace {

// A failure made to happen; `act` runs what fails, while `make`'s result lasts.
struct Failure {
    // Also ends the test's name through the generator of the suite below, so it has to be unique
    // in the table and made of letters and digits.
    const char* name;
    const char* sentence;    // the whole first line
    const char* detail;      // part of the engine's text, on the second line
    bool pathOfTheDatabase;  // else the alias file's
    // Runs before `act`. What it returns is held until the failure has been caught, and its
    // release undoes what has to be undone; null when there is nothing to hold.
    std::function<std::shared_ptr<void>(TempDataFolder&, RawDatabase&)> make;
    std::function<void(TempDataFolder&)> act;
};

// gtest finds this by the argument's type and prints the name for a failing case instead of the
// bytes of the struct.
void PrintTo(const Failure& f, std::ostream* out) {
    *out << f.name;
}

void saveCompany(TempDataFolder& folder) {
    data::StandardQueries q(folder.Session());
    q.qryInfo.Open();
    q.qryInfo.Edit();
    q.qryInfo.FieldByName("Nome_Empresa").SetAsString("ACME");
    q.qryInfo.Post();
}

void openCompany(TempDataFolder& folder) {
    data::StandardQueries(folder.Session()).qryInfo.Open();
}

void loadAliases(TempDataFolder& folder) {
    data::AliasConfig(folder.AliasFile()).Load();
}

// Horas is deleted and added again with another folder, so what Save writes differs from what Load
// read. Load has to succeed here: its own failure opens with another sentence.
void saveAliases(TempDataFolder& folder) {
    data::AliasConfig config(folder.AliasFile());
    config.Load();
    config.DeleteAlias("Horas");
    config.AddStandardAlias("Horas", "/outra/pasta/Dados/", "PARADOX");
    config.Save();
}

// For damage done once and left in the test's own folder.
std::shared_ptr<void> nothing() {
    return nullptr;
}

const Failure kFailures[] = {
    {"MissingTable", "A tabela Info não foi encontrada no banco de dados.", "no such table: Info",
     true,
     [](TempDataFolder&, RawDatabase& db) {
         db.Exec("DROP TABLE Info");
         return nothing();
     },
     openCompany},
    {"ReadOnlyDatabase",
     "O banco de dados não pode ser alterado: o arquivo, a pasta Dados ou o disco está "
     "protegido contra gravação.",
     "attempt to write a readonly database", true,
     [](TempDataFolder& f, RawDatabase&) {
         // The shared_ptr<void> still destroys the object as a ReadOnlyFile, so its destructor
         // runs when the test lets go of it.
         return std::make_shared<testsupport::ReadOnlyFile>(f.DatabaseFile());
     },
     saveCompany},
    {"LockedDatabase",
     "O banco de dados está em uso por outro programa e não foi liberado a tempo. Tente de "
     "novo em instantes.",
     "database is locked", true,
     [](TempDataFolder&, RawDatabase& db) {
         // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none before its
         // first statement, and the save would go through.
         db.Exec("BEGIN IMMEDIATE");
         // A shared_ptr given a deleter calls it even for a null pointer, so the ROLLBACK runs on
         // release. `db` is held by reference and must outlive the result.
         return std::shared_ptr<void>(nullptr, [&db](void*) { db.Exec("ROLLBACK"); });
     },
     saveCompany},
    {"NotADatabase", "O banco de dados está danificado.", "file is not a database", true,
     [](TempDataFolder& f, RawDatabase&) {
         // The text has to be there: SQLite takes an empty file for a new, empty database. The
         // temporary stream closes at the end of the statement, so the bytes are written before
         // `act` runs.
         std::ofstream(f.DatabaseFile(), std::ios::trunc) << std::string(4096, 'x');
         return nothing();
     },
     openCompany},
    {"DamagedAliasFile", "A configuração do banco de dados está danificada.",
     "O arquivo de aliases está danificado (linha 1, seção sem \"]\")", false,
     [](TempDataFolder& f, RawDatabase&) {
         std::ofstream(f.AliasFile(), std::ios::trunc) << "[Hor";
         return nothing();
     },
     loadAliases},
    {"UnreadableAliasFile", "Não foi possível ler a configuração do banco de dados.",
     "Não foi possível ler o arquivo de aliases", false,
     [](TempDataFolder& f, RawDatabase&) {
         // A directory under the file's name cannot be read as a file even by root, whom file
         // modes would not stop. The file goes first, as the directory cannot be created over it.
         fs::remove(f.AliasFile());
         fs::create_directory(f.AliasFile());
         return nothing();
     },
     loadAliases},
    {"AliasFileOnAReadOnlyDisk", "Não foi possível gravar a configuração do banco de dados.",
     "Não foi possível gravar o arquivo de aliases", false,
     [](TempDataFolder& f, RawDatabase&) {
         // The folder is covered along with the file, since replacing a file by renaming another
         // over it asks leave of the folder, not of the file.
         return std::make_shared<testsupport::ReadOnlyFiles>(
             std::vector<fs::path>{f.AliasFile().parent_path(), f.AliasFile()});
     },
     saveAliases},
};

class OperatorMessage : public ::testing::TestWithParam<Failure> {};

TEST_P(OperatorMessage, OpensWithItsSentenceThenTheEnginesTextAndPath) {
    TempDataFolder folder;
    std::string shown;
    std::string engineText;
    {
        // `lasting` is declared after `other` and so is destroyed first, while the connection its
        // ROLLBACK needs is still open.
        RawDatabase other(folder.DatabaseFile());
        auto lasting = GetParam().make(folder, other);
        try {
            GetParam().act(folder);
            // FAIL records the failure and returns; it throws nothing that the catch below could
            // take for the engine's error.
            FAIL() << "nothing failed";
        } catch (const EngineError& e) {
            // Both texts are copied, because the exception ends with this block and the checks
            // come after the lock or protection is released.
            shown = data::operatorMessage(e);
            engineText = e.what();
        }
    }
    const std::string path =
        (GetParam().pathOfTheDatabase ? folder.DatabaseFile() : folder.AliasFile()).string();
    // The whole text is compared, so the two checks below on the engine's text hold for what the
    // operator sees too.
    EXPECT_EQ(shown, std::string(GetParam().sentence) + "\r" + engineText);
    EXPECT_NE(engineText.find(GetParam().detail), std::string::npos) << engineText;
    EXPECT_NE(engineText.find(path), std::string::npos) << engineText;
}

INSTANTIATE_TEST_SUITE_P(Failures, OperatorMessage, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite name of its own: gtest does not let a plain TEST share one with the fixture of a TEST_P.
TEST(OperatorMessageText, ATextWordedForTheOperatorAndOtherFailuresStayAsTheyAre) {
    TempDataFolder folder;
    data::StandardQueries q(folder.Session());
    q.qryInfo.Open();
    q.qryInfo.Edit();
    try {
        // The assignment itself refuses the hour, with no Post; the record is still being edited
        // afterwards, hence the Cancel below.
        q.qryInfo.FieldByName("P_Noturno1").SetAsString("25:00");
        FAIL() << "the time was taken";
    } catch (const EngineError& e) {
        EXPECT_EQ(data::operatorMessage(e),
                  "'25:00' não é uma hora válida para o campo P_Noturno1.");
    }
    q.qryInfo.Cancel();
    // An exception that is not an EngineError gives its own text, with no sentence before it.
    EXPECT_EQ(data::operatorMessage(std::runtime_error("Erro na impressora X")),
              "Erro na impressora X");
}

}  // namespace
