/*
 * Checks how the text of servidor.conf becomes a connection string for libpq, and which texts are
 * refused. Most accepted texts are parsed back by libpq through libpqReads, so what counts is the
 * settings that arrive and not how they are quoted. Refusals are recognised by a part of their
 * message, which errorOf catches. The last test reads the file from a data folder, where it may
 * also be missing.
 */
#include "data/pg/ServerSettings.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fstream>
#include <map>
#include <string>

#include "data/EngineError.h"
#include "tests/support/FailureText.h"
#include "tests/support/TempDataFolder.h"

using data::EngineError;
using data::pg::conninfoFromSettings;

namespace {

// What libpq itself reads out of a connection string: every keyword that has a value.
std::map<std::string, std::string> libpqReads(const std::string& conninfo) {
    // On failure libpq returns null and may leave a message, which the caller frees with
    // PQfreemem; on success the array is freed with PQconninfoFree.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        ADD_FAILURE() << conninfo << ": " << (error ? error : "");
        PQfreemem(error);
        return {};
    }
    std::map<std::string, std::string> set;
    // The array ends at an entry with a null keyword. Settings absent from the string have a null
    // value, since this call fills in no defaults; a missing entry in the map therefore means that
    // nobody set it.
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val) {
            set[o->keyword] = o->val;
        }
    }
    PQconninfoFree(options);
    return set;
}

std::string errorOf(std::string_view text) {
    return testsupport::failureText<EngineError>([&] { conninfoFromSettings(text); });
}

TEST(ServerSettings, ReadsOneSettingALineAroundCommentsAndBlanks) {
    // A byte-order mark, both kinds of line end, indentation and a last line without an end.
    // DBNAME has to come out as dbname, and only the outer quotes go: the single quotes inside
    // stay in the name.
    const std::string text =
        "\xEF\xBB\xBF# Servidor do escritório\r\n"
        "\r\n"
        "host = servidor-do-escritorio\r\n"
        "   port=5433\n"
        "\t# o banco de dados das fichas\n"
        "DBNAME = \"Cartões do 'escritório'\"\n"
        "user = escritorio\n"
        "sslmode = 'require'\n"
        "connect_timeout = 3";
    const std::map<std::string, std::string> expected = {{"host", "servidor-do-escritorio"},
                                                         {"port", "5433"},
                                                         {"dbname", "Cartões do 'escritório'"},
                                                         {"user", "escritorio"},
                                                         {"sslmode", "require"},
                                                         {"connect_timeout", "3"}};
    EXPECT_EQ(libpqReads(conninfoFromSettings(text)), expected);
    EXPECT_EQ(conninfoFromSettings("# nada\n\n"), "");
}

TEST(ServerSettings, AValueCannotAddASettingOfItsOwn) {
    // Unquoted, the first value would set a password. In the second, the quote would close the
    // value early and the final backslash would escape the closing quote.
    const std::string conninfo =
        conninfoFromSettings("host = a password=segredo\ndbname = x' user='root\\");
    const auto read = libpqReads(conninfo);
    EXPECT_EQ(read.at("host"), "a password=segredo");
    EXPECT_EQ(read.at("dbname"), "x' user='root\\");
    EXPECT_EQ(read.count("password"), 0u);
    EXPECT_EQ(read.count("user"), 0u);
}

TEST(ServerSettings, RefusesWhatIsNotAConnectionSettingNamingTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"host = a\npassword = segredo", "servidor.conf, linha 2: a senha não pode ficar"},
        {"PassWord=segredo",
         "linha 1: a senha não pode ficar neste arquivo; guarde-a no arquivo "
         "~/.pgpass"},
        {"# x\nhots = servidor", "linha 2: \"hots\" não é uma configuração de conexão"},
        {"host servidor", "linha 1: falta o sinal \"=\""},
        {"host = a\n\nhost = b", "linha 3: \"host\" já foi dado na linha 1."},
        {"sslmode =   ", "linha 1: falta o valor de \"sslmode\"."},
        {"= servidor", "linha 1: falta o nome da configuração antes do \"=\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(errorOf(c.text).find(c.message), std::string::npos) << errorOf(c.text);
    }
}

TEST(ServerSettings, TheFileOfADataFolder) {
    testsupport::TempDataFolder folder;
    // A folder without the file is no error, just no settings.
    EXPECT_EQ(data::pg::readServerSettings(folder.DataFolder()), std::nullopt);

    const auto file = folder.DataFolder() / data::pg::kServerSettingsFileName;
    std::ofstream(file) << "host = servidor\ndbname = dalvek\n";
    EXPECT_EQ(data::pg::readServerSettings(folder.DataFolder()), "host='servidor' dbname='dalvek'");

    // Opening truncates the file, and the temporary stream closes at the end of the statement, so
    // the text is on the disk before it is read.
    std::ofstream(file) << "host = servidor\npassword = segredo\n";
    try {
        data::pg::readServerSettings(folder.DataFolder());
        ADD_FAILURE() << "a password was accepted";
    } catch (const EngineError& e) {
        // rfind from position 0 tests for a beginning: the message has to open with the full path
        // of the file.
        EXPECT_EQ(std::string(e.what()).rfind(file.string() + ", linha 2: a senha", 0), 0u)
            << e.what();
    }
}

}  // namespace
