// The real window in processes of its own (the card driver): killed at random moments while it
// finalizes cards, and two copies finalizing cards on one data folder at once. Afterwards the
// database passes its integrity check and holds every card either whole, every column as the
// driver meant it, or not at all; no card that a copy stored is lost or overwritten. Killed
// while it saves the days of a card, the next start continues the card with every day whose
// save had returned, and the card it stores is the one a run without the kill stores. Killed
// while it deletes a card, clears every card or brings deleted cards back, and with two copies
// doing so at once, every card it stored is either stored or among the deleted cards, whole,
// never lost and never twice. Killed while it corrects a stored card, the card is stored as it
// was or as corrected, whole, never both.
//
// Every test runs with the cards in the SQLite file and on a PostgreSQL server, each with the
// data folder in the program folder and in the Debian package's layout (the program folder's
// Dados a symbolic link to the data folder elsewhere).
//
// DALVEK_KILL_RUNS and DALVEK_KILL_SEED set the number of runs and the random seed, for longer
// runs by hand.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/ui/CardPlan.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/pg/EngineFolder.h"
#include "tests/support/pg/RawServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using testsupport::Engine;
using testsupport::EngineFolder;
using testsupport::RawDatabase;

// One card driver: its standard input and output through pipes, its errors into a file.
class Driver {
  public:
    Driver(const fs::path& programFolder, const std::string& copy, int cards, bool wait,
           const fs::path& errors, const std::vector<std::string>& options = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        const std::string count = std::to_string(cards);
        std::vector<const char*> args{DALVEK_CARD_DRIVER, programFolder.c_str(), copy.c_str(),
                                      count.c_str()};
        if (wait) {
            args.push_back("--wait");
        }
        for (const std::string& option : options) {
            args.push_back(option.c_str());
        }
        args.push_back(nullptr);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            ::execv(DALVEK_CARD_DRIVER, const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
        ::close(err);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }

    ~Driver() {
        if (pid_ > 0 && !exited_) {
            Kill();
        }
        ::close(stdin_);
        ::close(stdout_);
    }

    // The next line of output, waiting at most `timeout`; nothing at the end of the output or
    // when the time is over.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        for (;;) {
            if (const auto eol = buffer_.find('\n'); eol != std::string::npos) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                lines.push_back(line);
                return line;
            }
            if (ended_) {
                return std::nullopt;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) {
                ended_ = true;
            } else {
                buffer_.append(chunk, static_cast<std::size_t>(n));
            }
        }
    }

    // Reads lines until one starts with `prefix`.
    std::optional<std::string> ReadUntil(const std::string& prefix,
                                         std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            const auto line = ReadLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
            if (!line) {
                return std::nullopt;
            }
            if (line->starts_with(prefix)) {
                return line;
            }
        }
        return std::nullopt;
    }

    void Send(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(stdin_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) {
            throw std::runtime_error("cannot write to the driver");
        }
    }

    void Kill() {
        ::kill(pid_, SIGKILL);
        Reap();
    }

    // Waits for the driver to end by itself (at most `timeout`) and returns its exit status,
    // or nothing when it was still running (it is then killed).
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ReadLine(std::chrono::milliseconds(20));
        }
        Kill();
        return std::nullopt;
    }

    // Everything the driver wrote, to its end.
    void Drain() {
        while (ReadLine(std::chrono::seconds(10))) {
        }
    }

    std::vector<std::string> lines;

  private:
    void Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
    bool ended_ = false;
    bool exited_ = false;
};

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every stored card: its CONTROLE and every other column as cardplan compares them.
struct StoredCard {
    std::int64_t controle;
    std::map<std::string, cardplan::Column> columns;
};

std::vector<StoredCard> storedCards(RawDatabase& db, const std::string& table);

// On a server, as the same texts: the card table's whole numbers are CONTROLE and DIA1 to DIA31.
// A table of deleted cards also has its batch, LOTE, which is not the card's.
std::vector<StoredCard> storedCards(testsupport::RawServer& server, const std::string& table) {
    const auto rows = server.Rows("SELECT * FROM " + table + " ORDER BY CONTROLE");
    const auto names = server.Rows(
        "SELECT upper(column_name) FROM information_schema.columns WHERE table_name = lower($1) "
        "ORDER BY ordinal_position",
        {table});
    std::vector<StoredCard> cards;
    for (const auto& row : rows) {
        StoredCard card{0, {}};
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string name = names.at(c).at(0).value();
            if (name == "CONTROLE") {
                card.controle = std::stoll(row[c].value());
                continue;
            }
            if (name == "LOTE") {
                continue;
            }
            const bool number = name.starts_with("DIA");
            card.columns[name] =
                row[c] ? std::optional((number ? "i:" : "t:") + *row[c]) : std::nullopt;
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<StoredCard> storedCards(const EngineFolder& engine,
                                    const std::string& table = "FICHA") {
    if (engine.GetEngine() == Engine::Server) {
        testsupport::RawServer server(engine.Conninfo());
        return storedCards(server, table);
    }
    RawDatabase db(engine.Session().DatabaseFile("Horas"));
    return storedCards(db, table);
}

std::vector<StoredCard> storedCards(RawDatabase& db, const std::string& table) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), ("SELECT * FROM " + table + " ORDER BY CONTROLE").c_str(),
                           -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
    std::vector<StoredCard> cards;
    while (sqlite3_step(s) == SQLITE_ROW) {
        StoredCard card{0, {}};
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const std::string name = sqlite3_column_name(s, c);
            if (name == "CONTROLE") {
                card.controle = sqlite3_column_int64(s, c);
                continue;
            }
            if (name == "LOTE") {
                continue;
            }
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL:
                    card.columns[name] = std::nullopt;
                    break;
                case SQLITE_INTEGER:
                    card.columns[name] = "i:" + std::to_string(sqlite3_column_int64(s, c));
                    break;
                default:
                    card.columns[name] =
                        "t:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                           static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
            }
        }
        cards.push_back(std::move(card));
    }
    sqlite3_finalize(s);
    return cards;
}

std::string describe(const std::map<std::string, cardplan::Column>& row) {
    std::string text;
    for (const auto& [name, value] : row) {
        text += name + "=" + value.value_or("null") + " ";
    }
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) {
        w.push_back(s);
    }
    return w;
}

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// What the tests know of each planned card: stored for sure (the driver said so), perhaps
// stored (killed while it was being finalized), or never finalized.
enum class Known { Stored, Perhaps, Never };

struct PlannedCard {
    cardplan::Card card;
    Known known;
};

// The days kept beside a stored card, one line each: the day, the four times typed, the daily
// hours and the four results; and the card-level row's name and month.
std::string keptDays(testsupport::StoredTables& tables, std::int64_t controle) {
    const std::string n = std::to_string(controle);
    std::string text = tables.Text("SELECT NOME || '|' || MES FROM CARTAO WHERE CONTROLE = " + n)
                           .value_or("no card-level row");
    for (const std::int64_t dia :
         tables.Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = " + n + " ORDER BY DIA")) {
        text += "\n" + std::to_string(dia) + " " +
                tables
                    .Text(
                        "SELECT E1P || ' ' || S1P || ' ' || E2P || ' ' || S2P || ' ' || HDIARIA "
                        "|| ' ' || HTRAB || ' ' || HNOTURNA || ' ' || HEXTRA || ' ' || HMENOR "
                        "|| ' ' || ORIGEM FROM CARTAO_DIA WHERE CONTROLE = " +
                        n + " AND DIA = " + std::to_string(dia))
                    .value_or("null");
    }
    return text;
}

std::string plannedDays(const cardplan::Card& card) {
    std::string text = card.nome + "|" + cardplan::kMonths[card.month];
    const auto typed = [](const char* t) { return std::string(t) + ":00"; };
    for (const cardplan::PlannedDay& day : card.days) {
        const cardplan::DayKind& k = cardplan::kKinds[day.kind];
        text += "\n" + std::to_string(day.dia) + " " + typed(k.e1p) + " " + typed(k.s1p) + " " +
                typed(k.e2p) + " " + typed(k.s2p) + " " + typed(k.diaria) + " " +
                cardplan::timeText(k.trab) + " " + cardplan::timeText(k.noturna) + " " +
                cardplan::timeText(k.extra) + " " + cardplan::timeText(k.menor) + " digitado";
    }
    return text;
}

// The database holds each card that was stored, whole with its days, and no card that was never
// finalized; a card being finalized when its driver died is there whole or not at all, and so
// are its days. Returns the names of the cards that are there.
std::set<std::string> checkDatabase(const EngineFolder& engine,
                                    const std::map<std::string, PlannedCard>& planned) {
    if (engine.GetEngine() == Engine::Sqlite) {
        RawDatabase db(engine.Session().DatabaseFile("Horas"));
        EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    }
    const std::unique_ptr<testsupport::StoredTables> tables = engine.OpenTables();
    std::set<std::string> present;
    for (const StoredCard& stored : storedCards(engine)) {
        const auto nome = stored.columns.at("NOME");
        const std::string name = nome ? nome->substr(2) : "(null)";
        const auto it = planned.find(name);
        if (it == planned.end()) {
            ADD_FAILURE() << "card " << stored.controle
                          << " was never planned: " << describe(stored.columns);
            continue;
        }
        EXPECT_TRUE(present.insert(name).second) << name << " is stored twice";
        EXPECT_NE(it->second.known, Known::Never) << name << " was stored unfinalized";
        EXPECT_EQ(describe(stored.columns), describe(cardplan::expectedColumns(it->second.card)))
            << "card " << stored.controle << " is not whole";
        EXPECT_EQ(keptDays(*tables, stored.controle), plannedDays(it->second.card))
            << "card " << stored.controle << " has not its days";
    }
    // No days are kept of a card that is not stored.
    const std::vector<std::int64_t> kept = tables->Ints("SELECT CONTROLE FROM CARTAO ORDER BY 1");
    EXPECT_EQ(kept.size(), present.size()) << "days kept of cards never stored";
    for (const auto& [name, p] : planned) {
        if (p.known == Known::Stored) {
            EXPECT_TRUE(present.count(name)) << name << " was stored and is lost";
        }
    }
    return present;
}

// Every card a copy stored is there once, whole, either stored or among the deleted cards, and
// no card that was never finalized is in either; every deleted card has its batch. Returns how
// many are stored and how many deleted.
std::pair<int, int> checkStoredOrDeleted(const EngineFolder& engine,
                                         const std::map<std::string, PlannedCard>& planned) {
    if (engine.GetEngine() == Engine::Sqlite) {
        RawDatabase db(engine.Session().DatabaseFile("Horas"));
        EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    }
    std::map<std::string, std::vector<std::string>> where;
    std::pair<int, int> counts{0, 0};
    for (const char* table : {"FICHA", "FICHA_EXCLUIDA"}) {
        for (const StoredCard& card : storedCards(engine, table)) {
            const auto nome = card.columns.at("NOME");
            const std::string name = nome ? nome->substr(2) : "(null)";
            where[name].push_back(table + (" N.º " + std::to_string(card.controle)));
            (std::string(table) == "FICHA" ? counts.first : counts.second) += 1;
            const auto it = planned.find(name);
            if (it == planned.end()) {
                ADD_FAILURE() << table << " " << card.controle
                              << " was never planned: " << describe(card.columns);
                continue;
            }
            EXPECT_NE(it->second.known, Known::Never) << name << " was stored unfinalized";
            EXPECT_EQ(describe(card.columns), describe(cardplan::expectedColumns(it->second.card)))
                << table << " " << card.controle << " is not whole";
        }
    }
    for (const auto& [name, places] : where) {
        EXPECT_EQ(places.size(), 1u)
            << name << " is there more than once: " << places[0] << ", " << places.back();
    }
    for (const auto& [name, p] : planned) {
        if (p.known == Known::Stored) {
            EXPECT_TRUE(where.count(name)) << name << " was stored and is lost";
        }
    }
    EXPECT_EQ(engine.OpenTables()->Int("SELECT count(*) FROM FICHA_EXCLUIDA k WHERE NOT EXISTS "
                                       "(SELECT 1 FROM EXCLUSAO e WHERE e.LOTE = k.LOTE)"),
              0);
    return counts;
}

// What the tests know of a card a run corrects once it is stored: its correction never begun,
// perhaps stored (killed while it was being finalized), or stored.
enum class Corrected { No, Perhaps, Yes };

struct PlannedCorrection {
    cardplan::Card card;   // as first stored
    cardplan::Card fixed;  // as corrected
    Known known;
    Corrected corrected;
};

// Each card is stored once, whole with its days, either as first stored or as corrected (as
// corrected once its correction was stored, as first stored while it was never begun); the card
// as first stored is among the deleted cards, whole, exactly when the corrected card is stored.
// Returns the names of those stored as corrected.
std::set<std::string> checkCorrections(const EngineFolder& engine,
                                       const std::map<std::string, PlannedCorrection>& planned) {
    if (engine.GetEngine() == Engine::Sqlite) {
        RawDatabase db(engine.Session().DatabaseFile("Horas"));
        EXPECT_EQ(db.Text("PRAGMA integrity_check"), "ok");
    }
    const std::unique_ptr<testsupport::StoredTables> tables = engine.OpenTables();
    std::map<std::string, StoredCard> stored, kept;
    using Cards = std::map<std::string, StoredCard>;
    for (const auto& [table, into] : {std::pair<const char*, Cards*>{"FICHA", &stored},
                                      std::pair<const char*, Cards*>{"FICHA_EXCLUIDA", &kept}}) {
        for (StoredCard& card : storedCards(engine, table)) {
            const auto nome = card.columns.at("NOME");
            const std::string name = nome ? nome->substr(2) : "(null)";
            EXPECT_TRUE(planned.count(name)) << table << " " << card.controle << " was never "
                                             << "planned: " << describe(card.columns);
            EXPECT_TRUE(into->emplace(name, std::move(card)).second)
                << name << " is in " << table << " twice";
        }
    }
    std::set<std::string> fixed;
    for (const auto& [name, p] : planned) {
        const auto s = stored.find(name);
        const auto k = kept.find(name);
        if (p.known == Known::Never) {
            EXPECT_EQ(s, stored.end()) << name << " was stored unfinalized";
            continue;
        }
        if (s == stored.end()) {
            ADD_FAILURE() << name << " was stored and is lost";
            continue;
        }
        const std::string row = describe(s->second.columns);
        const bool asCorrected = row == describe(cardplan::expectedColumns(p.fixed));
        const bool asFirst = row == describe(cardplan::expectedColumns(p.card));
        EXPECT_TRUE(asCorrected || asFirst) << name << " is not whole: " << row;
        if (p.corrected == Corrected::Yes) {
            EXPECT_TRUE(asCorrected) << name << "'s correction was stored and is lost";
        } else if (p.corrected == Corrected::No) {
            EXPECT_TRUE(asFirst) << name << " was corrected before its correction began";
        }
        EXPECT_EQ(keptDays(*tables, s->second.controle),
                  plannedDays(asCorrected ? p.fixed : p.card))
            << name << " has not its days";
        EXPECT_EQ(k != kept.end(), asCorrected)
            << name << (asCorrected ? ": the card as it was is lost" : " is there twice");
        if (k != kept.end()) {
            EXPECT_EQ(k->second.controle, s->second.controle);
            EXPECT_EQ(describe(k->second.columns), describe(cardplan::expectedColumns(p.card)))
                << name << " as it was is not whole among the deleted";
            EXPECT_EQ(tables->Int("SELECT count(*) FROM CARTAO_DIA_EXCLUIDO WHERE CONTROLE = " +
                                  std::to_string(k->second.controle)),
                      static_cast<std::int64_t>(p.card.days.size()));
        }
        if (asCorrected) {
            fixed.insert(name);
        }
    }
    EXPECT_EQ(tables->Int("SELECT count(*) FROM CARTAO"), static_cast<std::int64_t>(stored.size()))
        << "days kept of cards not stored";
    return fixed;
}

// The boxes a removal step shows by itself: its question, what it tells, and, beside another
// copy, a list gone stale or a lock that outlasted the wait.
bool toldByARemoval(const std::string& line, bool besideAnotherCopy) {
    const std::string text = line.substr(5);
    for (const char* expected :
         {"Você está prestes a excluir o funcionário(a):", "Confirma Exclusão",
          "Deseja realmente zerar os arquivos de funcionários", "O cartão de ",
          "Não há cartões excluídos nos últimos"}) {
        if (text.starts_with(expected)) {
            return true;
        }
    }
    if (!besideAnotherCopy) {
        return false;
    }
    for (const char* expected :
         {"já não está gravado como aparece na lista", "1 cartão não foi excluído",
          "cartões não foram excluídos", "1 cartão já não estava entre os excluídos",
          "cartões já não estavam entre os excluídos",
          "Os cartões marcados já não estavam entre os excluídos", "Código do Erro: CL234EF",
          "Código do Erro: CL446Z", "Não foi possível restaurar os cartões",
          "Não foi possível ler os cartões excluídos"}) {
        if (text.starts_with(expected) || text.find(expected) != std::string::npos) {
            return true;
        }
    }
    return false;
}

using Layout = testsupport::TempDataFolder::Layout;

class ProcessFaults : public ::testing::TestWithParam<std::tuple<Engine, Layout>> {
  protected:
    EngineFolder engine{std::get<0>(GetParam()), nullptr, std::get<1>(GetParam())};
    testsupport::TempDataFolder& folder = engine.Folder();
    fs::path errors = folder.Root() / "driver-errors.txt";

    // The driver's errors, when a check has failed.
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "driver errors:\n" << fileText(errors) << "\n";
        }
    }
};

TEST_P(ProcessFaults, AKilledFinalizeLeavesEveryCardWholeOrAbsent) {
    const int runs = envOr("DALVEK_KILL_RUNS", 60);
    const unsigned seed = static_cast<unsigned>(envOr("DALVEK_KILL_SEED", std::random_device{}()));
    std::mt19937 random(seed);
    SCOPED_TRACE("DALVEK_KILL_SEED=" + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    constexpr int kCardsPerRun = 4;

    std::map<std::string, PlannedCard> planned;
    std::vector<double> finalizeMs;  // from "finalizing" to "stored", as seen here
    std::vector<double> cardMs;      // from one "finalizing" to the next
    int duringFinalize = 0, anyMoment = 0, caughtStored = 0, caughtAbsent = 0, storedCards = 0;
    std::vector<long> delaysUs;

    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string copy = "K" + std::to_string(run);
        for (int i = 0; i < kCardsPerRun; ++i) {
            planned[cardplan::plan(copy, i).nome] = {cardplan::plan(copy, i), Known::Never};
        }
        Driver driver(folder.ProgramFolder(), copy, kCardsPerRun, false, errors);
        ASSERT_TRUE(driver.ReadUntil("ready", std::chrono::seconds(60)))
            << "the driver never started";
        const auto ready = Clock::now();

        // Three runs in four are killed while a chosen card is being finalized, the fourth at
        // any moment of its work.
        const bool whileFinalizing = run % 4 != 3;
        if (whileFinalizing) {
            ++duringFinalize;
            const int target = std::uniform_int_distribution<int>(0, kCardsPerRun - 2)(random);
            std::optional<Clock::time_point> finalizing;
            for (;;) {
                const auto line = driver.ReadLine(std::chrono::seconds(60));
                ASSERT_TRUE(line) << "the driver stopped before card " << target;
                const auto w = words(*line);
                if (w[0] == "finalizing") {
                    if (finalizing) {
                        cardMs.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - *finalizing)
                                .count());
                    }
                    finalizing = Clock::now();
                    if (std::stoi(w[1]) == target) {
                        break;
                    }
                } else if (w[0] == "stored" && finalizing) {
                    finalizeMs.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - *finalizing)
                            .count());
                }
            }
            // A moment within the time a finalize takes, as measured so far, more often near
            // its start, where the card is written (the rest reopens the lists).
            std::vector<double> sorted = finalizeMs;
            std::sort(sorted.begin(), sorted.end());
            const double typical = sorted.empty() ? 20.0 : sorted[sorted.size() / 2];
            const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
            const long delay = static_cast<long>(typical * 1200.0 * u * u);
            delaysUs.push_back(delay);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        } else {
            // Any moment of the driver's work on its cards, as long as it has taken so far.
            ++anyMoment;
            std::vector<double> sorted = cardMs;
            std::sort(sorted.begin(), sorted.end());
            const double perCard = sorted.empty() ? 100.0 : sorted[sorted.size() / 2];
            const long delay = std::uniform_int_distribution<long>(
                0, static_cast<long>(perCard * 1000 * kCardsPerRun))(random);
            delaysUs.push_back(delay);
            std::this_thread::sleep_until(ready + std::chrono::microseconds(delay));
        }
        driver.Kill();
        driver.Drain();

        std::optional<std::string> beingFinalized;
        for (const std::string& line : driver.lines) {
            const auto w = words(line);
            ASSERT_FALSE(w.empty());
            ASSERT_NE(w[0], "box") << line;
            if (w[0] == "finalizing") {
                beingFinalized = cardplan::plan(copy, std::stoi(w[1])).nome;
                planned[*beingFinalized].known = Known::Perhaps;
            } else if (w[0] == "stored") {
                planned[cardplan::plan(copy, std::stoi(w[1])).nome].known = Known::Stored;
                beingFinalized.reset();
                ++storedCards;
            }
        }
        const auto present = checkDatabase(engine, planned);
        if (beingFinalized) {
            (present.count(*beingFinalized) ? caughtStored : caughtAbsent) += 1;
        }
        if (HasFailure()) {
            return;
        }
    }

    // After every kill the program still starts and stores cards.
    {
        Driver driver(folder.ProgramFolder(), "depois", 2, false, errors);
        EXPECT_EQ(driver.Wait(std::chrono::seconds(60)), 0);
        driver.Drain();
        for (int i = 0; i < 2; ++i) {
            planned[cardplan::plan("depois", i).nome] = {cardplan::plan("depois", i),
                                                         Known::Stored};
        }
        EXPECT_NE(std::find(driver.lines.begin(), driver.lines.end(), "done"), driver.lines.end());
    }
    checkDatabase(engine, planned);

    std::sort(delaysUs.begin(), delaysUs.end());
    std::sort(finalizeMs.begin(), finalizeMs.end());
    std::sort(cardMs.begin(), cardMs.end());
    std::ostringstream figures;
    figures << runs << " runs (seed " << seed << "): " << duringFinalize
            << " killed while a card was being finalized, " << anyMoment
            << " at any moment; the card being finalized was found stored whole " << caughtStored
            << " times and absent " << caughtAbsent << " times; " << storedCards
            << " cards stored before the kills; kill delays " << delaysUs.front() << " to "
            << delaysUs.back() << " us; a finalize took " << finalizeMs.front() << " to "
            << finalizeMs.back() << " ms (median " << finalizeMs[finalizeMs.size() / 2]
            << "), a whole card about " << cardMs[cardMs.size() / 2] << " ms";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

TEST_P(ProcessFaults, AKillWhileDaysAreSavedLosesNoSavedDay) {
    const int runs = envOr("DALVEK_KILL_RUNS", 30);
    const unsigned seed = static_cast<unsigned>(envOr("DALVEK_KILL_SEED", std::random_device{}()));
    std::mt19937 random(seed);
    SCOPED_TRACE("DALVEK_KILL_SEED=" + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    constexpr int kDays = 10;
    const std::vector<std::string> days{"--dias", std::to_string(kDays)};
    std::vector<std::string> continuing = days;
    continuing.push_back("--continuar");

    std::map<std::string, PlannedCard> planned;
    std::vector<double> saveMs;  // from one "saved" to the next
    int withDayInFlight = 0, restoredDays = 0, savedDays = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string copy = "S" + std::to_string(run);
        const cardplan::Card card = cardplan::plan(copy, 0, kDays);
        std::vector<int> saved;
        {
            // The driver stops before the finalize: the kill lands while days are saved, or
            // after the last one, even when this side reads the driver's lines late.
            std::vector<std::string> untilTheLastDay = days;
            untilTheLastDay.push_back("--esperar-final");
            Driver driver(folder.ProgramFolder(), copy, 1, false, errors, untilTheLastDay);
            ASSERT_TRUE(driver.ReadUntil("ready", std::chrono::seconds(60)))
                << "the driver never started";
            // After a chosen number of saved days, a moment within the time a save takes.
            const int target = std::uniform_int_distribution<int>(0, kDays - 1)(random);
            std::optional<Clock::time_point> last;
            while (static_cast<int>(saved.size()) < target) {
                const auto line = driver.ReadLine(std::chrono::seconds(60));
                ASSERT_TRUE(line) << "the driver stopped after " << saved.size() << " days";
                const auto w = words(*line);
                ASSERT_NE(w[0], "box") << *line;
                if (w[0] == "saved") {
                    saved.push_back(std::stoi(w[2]));
                    if (last) {
                        saveMs.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - *last)
                                .count());
                    }
                    last = Clock::now();
                }
            }
            std::vector<double> sorted = saveMs;
            std::sort(sorted.begin(), sorted.end());
            const double typical = sorted.empty() ? 30.0 : sorted[sorted.size() / 2];
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, static_cast<long>(typical * 1000))(random)));
            driver.Kill();
            driver.Drain();
            saved.clear();
            for (const std::string& line : driver.lines) {
                const auto w = words(line);
                ASSERT_NE(w[0], "box") << line;
                if (w[0] == "saved") {
                    saved.push_back(std::stoi(w[2]));
                }
            }
        }
        // Started again, the driver continues the card it left, and finalizes it.
        Driver again(folder.ProgramFolder(), copy, 1, false, errors, continuing);
        EXPECT_EQ(again.Wait(std::chrono::seconds(60)), 0);
        again.Drain();
        std::vector<int> restored;
        for (const std::string& line : again.lines) {
            const auto w = words(line);
            ASSERT_NE(w[0], "box") << line;
            if (w[0] == "continued") {
                for (std::size_t i = 2; i < w.size(); ++i) {
                    restored.push_back(std::stoi(w[i]));
                }
            }
        }
        ASSERT_NE(std::find(again.lines.begin(), again.lines.end(), "done"), again.lines.end());
        // Every day whose save had returned, and at most the one being saved at the kill: the
        // first days of the card, in order.
        std::vector<int> first;
        for (std::size_t i = 0; i < restored.size() && i < card.days.size(); ++i) {
            first.push_back(card.days[i].dia);
        }
        EXPECT_EQ(restored, first) << "the restored days are not the card's first days";
        EXPECT_GE(restored.size(), saved.size()) << "a saved day was lost";
        EXPECT_LE(restored.size(), saved.size() + 1);
        withDayInFlight += restored.size() > saved.size();
        restoredDays += static_cast<int>(restored.size());
        savedDays += static_cast<int>(saved.size());
        planned[card.nome] = {card, Known::Stored};
        if (HasFailure()) {
            return;
        }
    }
    // Every card stored whole, as one made without a kill; no draft left behind.
    const auto present = checkDatabase(engine, planned);
    EXPECT_EQ(present.size(), planned.size());
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder.DataHome() / "dalvek" / "rascunhos", ec)) {
        ADD_FAILURE() << "left behind: " << e.path();
    }
    std::sort(saveMs.begin(), saveMs.end());
    std::ostringstream figures;
    figures << runs << " runs (seed " << seed << "): " << savedDays
            << " days saved before the kills, " << restoredDays << " restored (" << withDayInFlight
            << " times with the day being saved at the kill); a save took "
            << (saveMs.empty() ? 0.0 : saveMs[saveMs.size() / 2]) << " ms (median)";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

TEST_P(ProcessFaults, TwoCopiesOnOneDataFolderLoseAndOverwriteNoCard) {
    constexpr int kCards = 12;
    std::vector<std::unique_ptr<Driver>> copies;
    for (const char* copy : {"A", "B"}) {
        copies.push_back(
            std::make_unique<Driver>(folder.ProgramFolder(), copy, kCards, true, errors));
    }
    for (auto& d : copies) {
        ASSERT_TRUE(d->ReadUntil("ready", std::chrono::seconds(60))) << "a copy never started";
    }
    for (auto& d : copies) {
        d->Send("go");  // both at once
    }
    for (auto& d : copies) {
        EXPECT_EQ(d->Wait(std::chrono::seconds(120)), 0);
        d->Drain();
    }

    std::map<std::string, PlannedCard> planned;
    std::map<std::string, std::int64_t> numbers;
    int renumbered = 0, boxes = 0;
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const std::string copy = c == 0 ? "A" : "B";
        int stored = 0;
        for (const std::string& line : copies[c]->lines) {
            const auto w = words(line);
            if (w[0] == "box") {
                // Only a lock that outlasted the wait may refuse a post; the copy then tries
                // again. A taken number is never one.
                ++boxes;
                EXPECT_TRUE(
                    line == "box Funcionário não gravado por problemas no sistema operacional" ||
                    line == "box Código do Erro: CL006F\\rErro ao finalizar calculos.")
                    << line;
            } else if (w[0] == "stored") {
                const cardplan::Card card = cardplan::plan(copy, std::stoi(w[1]));
                planned[card.nome] = {card, Known::Stored};
                numbers[card.nome] = std::stoll(w[2]);
                renumbered += w[2] != w[3];
                ++stored;
            }
        }
        EXPECT_EQ(stored, kCards) << "copy " << copy;
        EXPECT_EQ(copies[c]->lines.back(), "done") << "copy " << copy;
    }
    const auto present = checkDatabase(engine, planned);
    EXPECT_EQ(present.size(), 2u * kCards);
    for (const StoredCard& card : storedCards(engine)) {
        const std::string nome = card.columns.at("NOME").value_or("t:").substr(2);
        EXPECT_EQ(numbers[nome], card.controle)
            << nome << " is not under the number its copy reported";
    }
    // The copies ran side by side: some card met a number the other copy had taken meanwhile.
    EXPECT_GT(renumbered, 0) << "the two copies never met on a card number";
    std::ostringstream figures;
    figures << "2 copies x " << kCards << " cards: " << present.size() << " stored, " << renumbered
            << " took the next free number, " << boxes << " boxes shown";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

// Each run stores two cards, then corrects them one after the other ("Corrigir cartão...", a day
// typed again or a day added), and is killed while a chosen correction is being finalized, at a
// moment within the time one takes: the card is then stored as it was or as corrected, whole,
// never both, and the card as it was is among the deleted exactly when the corrected one is
// stored.
TEST_P(ProcessFaults, AKilledCorrectionLeavesTheCardOldOrNewWholeNeverTwo) {
    const int runs = envOr("DALVEK_KILL_RUNS", 30);
    const unsigned seed = static_cast<unsigned>(envOr("DALVEK_KILL_SEED", std::random_device{}()));
    std::mt19937 random(seed);
    SCOPED_TRACE("DALVEK_KILL_SEED=" + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    constexpr int kCardsPerRun = 2;
    const std::vector<std::string> correcting{"--corrigir", std::to_string(kCardsPerRun)};

    std::map<std::string, PlannedCorrection> planned;
    std::vector<double> correctMs;  // from "correcting" to "corrected", as seen here
    int caughtFirst = 0, caughtCorrected = 0;
    std::set<std::string> fixed;
    std::vector<long> delaysUs;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string copy = "C" + std::to_string(run);
        for (int i = 0; i < kCardsPerRun; ++i) {
            const cardplan::Card card = cardplan::plan(copy, i);
            planned[card.nome] = {card, cardplan::corrected(card, i), Known::Never, Corrected::No};
        }
        Driver driver(folder.ProgramFolder(), copy, kCardsPerRun, false, errors, correcting);
        ASSERT_TRUE(driver.ReadUntil("ready", std::chrono::seconds(60)))
            << "the driver never started";
        const int target = std::uniform_int_distribution<int>(0, kCardsPerRun - 1)(random);
        std::optional<Clock::time_point> began;
        for (;;) {
            const auto line = driver.ReadLine(std::chrono::seconds(60));
            ASSERT_TRUE(line) << "the driver stopped before correcting card " << target;
            const auto w = words(*line);
            ASSERT_NE(w[0], "box") << *line;
            if (w[0] == "correcting") {
                began = Clock::now();
                if (std::stoi(w[1]) == target) {
                    break;
                }
            } else if (w[0] == "corrected" && began) {
                correctMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - *began).count());
            }
        }
        // A moment within the time a correction's finalize takes, as measured so far: the card
        // is replaced about halfway through it (before, the totals; after, the lists reopened).
        std::vector<double> sorted = correctMs;
        std::sort(sorted.begin(), sorted.end());
        const double typical = sorted.empty() ? 20.0 : sorted[sorted.size() / 2];
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const long delay = static_cast<long>(typical * 1200.0 * u);
        delaysUs.push_back(delay);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        driver.Kill();
        driver.Drain();

        for (const std::string& line : driver.lines) {
            const auto w = words(line);
            ASSERT_FALSE(w.empty());
            ASSERT_NE(w[0], "box") << line;
            const auto card = [&] { return cardplan::plan(copy, std::stoi(w[1])).nome; };
            if (w[0] == "stored") {
                planned[card()].known = Known::Stored;
            } else if (w[0] == "correcting") {
                planned[card()].corrected = Corrected::Perhaps;
            } else if (w[0] == "corrected") {
                planned[card()].corrected = Corrected::Yes;
            }
        }
        fixed = checkCorrections(engine, planned);
        const std::string killed = cardplan::plan(copy, target).nome;
        if (planned[killed].corrected == Corrected::Perhaps) {
            (fixed.count(killed) ? caughtCorrected : caughtFirst) += 1;
        }
        if (HasFailure()) {
            return;
        }
    }
    std::sort(delaysUs.begin(), delaysUs.end());
    std::sort(correctMs.begin(), correctMs.end());
    std::ostringstream figures;
    figures << runs << " runs (seed " << seed << "): killed while a correction was being "
            << "finalized, the card was found as it was " << caughtFirst << " times and as "
            << "corrected " << caughtCorrected << " times; " << fixed.size() << " cards stored as "
            << "corrected; kill delays " << delaysUs.front() << " to " << delaysUs.back()
            << " us; a correction's finalize took "
            << (correctMs.empty() ? 0.0 : correctMs[correctMs.size() / 2]) << " ms (median)";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

// Each run stores two cards, then takes four removal steps (deleting a card, clearing every
// card, bringing deleted cards back), and is killed within a chosen step, at a moment within the
// time a step takes: the cards accumulate over the runs, stored or among the deleted.
TEST_P(ProcessFaults, AKilledDeleteClearingOrBringingBackLosesAndDoublesNoCard) {
    const int runs = envOr("DALVEK_KILL_RUNS", 30);
    const unsigned seed = static_cast<unsigned>(envOr("DALVEK_KILL_SEED", std::random_device{}()));
    std::mt19937 random(seed);
    SCOPED_TRACE("DALVEK_KILL_SEED=" + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    constexpr int kCardsPerRun = 2;
    constexpr int kSteps = 4;
    const std::vector<std::string> removing{"--remover", std::to_string(kSteps)};

    std::map<std::string, PlannedCard> planned;
    std::vector<double> stepMs;  // from "removing" to "removed"
    std::map<std::string, int> killedIn;
    std::pair<int, int> counts{0, 0};
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string copy = "R" + std::to_string(run);
        for (int i = 0; i < kCardsPerRun; ++i) {
            planned[cardplan::plan(copy, i).nome] = {cardplan::plan(copy, i), Known::Never};
        }
        Driver driver(folder.ProgramFolder(), copy, kCardsPerRun, false, errors, removing);
        ASSERT_TRUE(driver.ReadUntil("ready", std::chrono::seconds(60)))
            << "the driver never started";
        const int target = std::uniform_int_distribution<int>(0, kSteps - 1)(random);
        std::optional<Clock::time_point> began;
        std::string step;
        for (;;) {
            const auto line = driver.ReadLine(std::chrono::seconds(60));
            ASSERT_TRUE(line) << "the driver stopped before step " << target;
            const auto w = words(*line);
            if (w[0] == "removing") {
                began = Clock::now();
                step = w[2];
                if (std::stoi(w[1]) == target) {
                    break;
                }
            } else if (w[0] == "removed" && began) {
                stepMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - *began).count());
            }
        }
        std::vector<double> sorted = stepMs;
        std::sort(sorted.begin(), sorted.end());
        const double typical = sorted.empty() ? 20.0 : sorted[sorted.size() / 2];
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(typical * 1200.0 * u)));
        driver.Kill();
        driver.Drain();
        bool ended = false;
        for (const std::string& line : driver.lines) {
            const auto w = words(line);
            ASSERT_NE(w[0], "box") << line;
            if (w[0] == "told") {
                EXPECT_TRUE(toldByARemoval(line, false)) << line;
            } else if (w[0] == "stored") {
                planned[cardplan::plan(copy, std::stoi(w[1])).nome].known = Known::Stored;
            } else if (w[0] == "removed" && std::stoi(w[1]) == target) {
                ended = true;
            }
        }
        killedIn[step + (ended ? " (after its end)" : "")] += 1;
        counts = checkStoredOrDeleted(engine, planned);
        if (HasFailure()) {
            return;
        }
    }
    std::ostringstream figures;
    figures << runs << " runs (seed " << seed << "): killed within";
    for (const auto& [step, n] : killedIn) {
        figures << " " << step << " " << n << ",";
    }
    std::sort(stepMs.begin(), stepMs.end());
    figures << " a step took " << (stepMs.empty() ? 0.0 : stepMs[stepMs.size() / 2])
            << " ms (median); at the end " << counts.first << " cards stored, " << counts.second
            << " among the deleted";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

// Two copies storing cards, deleting, clearing and bringing back at once on one data folder.
TEST_P(ProcessFaults, TwoCopiesDeletingAndBringingBackAtOnceLoseAndDoubleNoCard) {
    constexpr int kCards = 6;
    const std::vector<std::string> removing{"--remover", "16"};
    std::vector<std::unique_ptr<Driver>> copies;
    for (const char* copy : {"X", "Y"}) {
        copies.push_back(
            std::make_unique<Driver>(folder.ProgramFolder(), copy, kCards, true, errors, removing));
    }
    for (auto& d : copies) {
        ASSERT_TRUE(d->ReadUntil("ready", std::chrono::seconds(60))) << "a copy never started";
    }
    for (auto& d : copies) {
        d->Send("go");
    }
    for (auto& d : copies) {
        EXPECT_EQ(d->Wait(std::chrono::seconds(120)), 0);
        d->Drain();
    }
    std::map<std::string, PlannedCard> planned;
    std::map<std::string, int> steps;
    int brought = 0, refused = 0;
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const std::string copy = c == 0 ? "X" : "Y";
        for (const std::string& line : copies[c]->lines) {
            const auto w = words(line);
            if (w[0] == "box") {
                EXPECT_TRUE(
                    line == "box Funcionário não gravado por problemas no sistema operacional" ||
                    line == "box Código do Erro: CL006F\\rErro ao finalizar calculos.")
                    << line;
            } else if (w[0] == "told") {
                EXPECT_TRUE(toldByARemoval(line, true)) << line;
                brought += line.find(" voltou com o N.º ") != std::string::npos ? 1 : 0;
                refused += line.find("Código do Erro") != std::string::npos ||
                                   line.find("Não foi possível") != std::string::npos
                               ? 1
                               : 0;
            } else if (w[0] == "stored") {
                const cardplan::Card card = cardplan::plan(copy, std::stoi(w[1]));
                planned[card.nome] = {card, Known::Stored};
            } else if (w[0] == "removed") {
                steps[w[2]] += 1;
            }
        }
        EXPECT_EQ(copies[c]->lines.back(), "done") << "copy " << copy;
    }
    EXPECT_EQ(planned.size(), 2u * kCards);
    const auto counts = checkStoredOrDeleted(engine, planned);
    EXPECT_EQ(counts.first + counts.second, 2 * kCards);
    std::ostringstream figures;
    figures << "2 copies x " << kCards << " cards and 16 steps:";
    for (const auto& [step, n] : steps) {
        figures << " " << n << " " << step << ",";
    }
    figures << " " << brought << " cards told brought back, " << refused
            << " steps refused by a lock; at the end " << counts.first << " stored, "
            << counts.second << " among the deleted";
    RecordProperty("figures", figures.str());
    std::cout << "[ figures  ] " << figures.str() << "\n";
}

INSTANTIATE_TEST_SUITE_P(BothEnginesAndLayouts, ProcessFaults,
                         ::testing::Combine(::testing::Values(Engine::Sqlite, Engine::Server),
                                            ::testing::Values(Layout::Plain, Layout::Package)),
                         [](const auto& info) {
                             return testsupport::engineName(std::get<0>(info.param)) +
                                    testsupport::layoutName(std::get<1>(info.param));
                         });

}  // namespace
