// The drafts of pending cards on disk: private to the user, one per running copy, offered to a
// later start only when the copy that wrote it is gone, and always whole, however the copy
// that wrote it ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "calc/CardDraft.h"
#include "data/cards/DraftStore.h"
#include "data/EngineError.h"
#include "tests/data/OrdinaryUser.h"
#include "tests/data/SafetyFixtures.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;
using calc::CardDraft;
using data::DraftStore;

namespace {

class DraftStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(database.parent_path()); }

    // A card with `days` days saved, as the calculation page would leave it.
    CardDraft Card(int days, const std::string& nome = "Ana Lima") const {
        return CardOf(database, days, nome);
    }
    static CardDraft CardOf(const fs::path& database, int days, const std::string& nome) {
        CardDraft d;
        d.database = fs::weakly_canonical(database).string();
        d.controle = 12;
        d.nome = nome;
        d.mes = "Abril";
        for (int day = 1; day <= days; ++day) {
            d.days.push_back({day, calc::TimeValue::FromHMS(1, day % 60), calc::TimeValue()});
            d.state.diasExtraH[day] = 1;
            d.state.diasExtraM[day] = day % 60;
        }
        d.state.dia = static_cast<std::uint8_t>(days);
        d.texts.diaria = "08:00";
        return d;
    }

    std::vector<std::string> Files() const { return testsupport::namesIn(folder); }

    safety::TempFolder temp;
    fs::path root = temp.Path();
    fs::path database = root / "programa" / "Dados" / "dalvek.db";
    fs::path folder = root / "dados-do-usuario" / "dalvek" / "rascunhos";  // the user's own
};

TEST_F(DraftStoreTest, ADraftIsOfferedOnlyOnceItsCopyIsGone) {
    auto first = std::make_unique<DraftStore>(database, folder);
    first->Save(Card(1));
    first->Save(Card(2));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(first->OwnFile()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // A second copy on the same data folder, while the first runs: not its draft.
    DraftStore second(database, folder);
    EXPECT_TRUE(second.Orphans().empty());

    const fs::path file = first->OwnFile();
    first.reset();  // the first copy ends without finalizing
    const auto orphans = second.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].file, file);
    ASSERT_TRUE(orphans[0].draft);
    EXPECT_EQ(calc::formatCardDraft(*orphans[0].draft), calc::formatCardDraft(Card(2)));

    // Two copies starting together: one of them gets it.
    DraftStore third(database, folder);
    EXPECT_TRUE(second.Claim(file));
    EXPECT_FALSE(third.Claim(file));
    EXPECT_TRUE(third.Orphans().empty());

    second.Save(Card(3));
    EXPECT_EQ(second.OwnFile(), file);  // the same draft goes on
    second.Discard();
    EXPECT_TRUE(third.Orphans().empty());  // never offered while it is being removed
    second.WaitForDiscard();
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(third.Orphans().empty());
}

TEST_F(DraftStoreTest, EachDatabaseHasDraftsOfItsOwn) {
    const fs::path other = root / "outra-instalacao" / "Dados" / "dalvek.db";
    { DraftStore(other, folder).Save(CardOf(other, 4, "Bia")); }
    EXPECT_TRUE(DraftStore(database, folder).Orphans().empty());
    EXPECT_EQ(DraftStore(other, folder).Orphans().size(), 1u);
    // The same database named another way is the same database.
    EXPECT_EQ(DraftStore(root / "outra-instalacao" / "Dados" / ".." / "Dados" / "dalvek.db", folder)
                  .Orphans()
                  .size(),
              1u);
}

// The package's layout: the program folder's Dados is a symbolic link to the data folder
// elsewhere, and the window names its database through the link. A draft is found whichever
// way its database was named, by a store named either way.
TEST_F(DraftStoreTest, TheDraftsOfADataFolderReachedThroughALinkAreFound) {
    const fs::path data = root / "var" / "Dados";
    const fs::path program = root / "opt";
    fs::create_directories(data);
    fs::create_directories(program);
    fs::create_directory_symlink(data, program / "Dados");
    const fs::path throughLink = program / "Dados" / "dalvek.db";
    const fs::path resolved = data / "dalvek.db";
    for (const fs::path& written : {throughLink, resolved}) {
        for (const fs::path& looking : {throughLink, resolved}) {
            SCOPED_TRACE("written as " + written.string() + ", looked for as " + looking.string());
            {
                DraftStore copy(written, folder);
                CardDraft draft = Card(3);
                draft.database = written.string();
                copy.Save(draft);
            }
            DraftStore next(looking, folder);
            const auto orphans = next.Orphans();
            ASSERT_EQ(orphans.size(), 1u);
            ASSERT_TRUE(orphans[0].draft) << orphans[0].problem;
            next.Discard(orphans[0].file);
            EXPECT_TRUE(Files().empty());
        }
    }
}

TEST_F(DraftStoreTest, ADamagedDraftIsFoundAsSuchAndCanBeDiscardedOrSetAside) {
    for (const bool discarded : {true, false}) {
        SCOPED_TRACE(discarded ? "discarded" : "set aside");
        std::string file;
        {
            DraftStore copy(database, folder);
            copy.Save(Card(5));
            file = copy.OwnFile().filename().string();
            std::string text = safety::bytesOf(copy.OwnFile());
            text[text.size() / 2] ^= 1;
            safety::writeBytes(copy.OwnFile(), text);
        }
        DraftStore store(database, folder);
        const auto orphans = store.Orphans();
        ASSERT_EQ(orphans.size(), 1u);
        EXPECT_FALSE(orphans[0].draft);
        EXPECT_EQ(orphans[0].problem, "o arquivo está danificado (a soma de conferência não bate)");
        if (discarded) {
            store.Discard(orphans[0].file);
            EXPECT_TRUE(Files().empty());
        } else {
            // Kept for a person to look at, and never found again.
            store.SetAside(orphans[0].file);
            EXPECT_EQ(Files(), std::vector<std::string>{file + ".danificado"});
            EXPECT_TRUE(store.Orphans().empty());
            EXPECT_TRUE(DraftStore(database, folder).Orphans().empty());
        }
    }
}

TEST_F(DraftStoreTest, TheFolderOfTheUsersOwnData) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/home/ana/.dados", 1);
    EXPECT_EQ(DraftStore::DefaultFolder(), fs::path("/home/ana/.dados/dalvek/rascunhos"));
    ::setenv("XDG_DATA_HOME", "relativo", 1);
    EXPECT_EQ(DraftStore::DefaultFolder(),
              fs::path(std::getenv("HOME")) / ".local/share/dalvek/rascunhos");
    saved ? ::setenv("XDG_DATA_HOME", restore.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DraftStoreTest, AWriteThatFailsLeavesTheDraftBeforeIt) {
    if (ordinaryuser::testRunsAsRoot()) {
        ASSERT_EQ(::chown(root.c_str(), ordinaryuser::kUid, ordinaryuser::kGid), 0);
    }
    ordinaryuser::run([&] {  // root would write the read-only folder all the same
        DraftStore store(database, folder);
        store.Save(Card(6));
        const std::string before = safety::bytesOf(store.OwnFile());
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        try {
            store.Save(Card(7));
            ADD_FAILURE() << "the save went through a read-only folder";
        } catch (const data::EngineError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Não foi possível gravar o rascunho " +
                                                          store.OwnFile().string() + ": "))
                << e.what();
        }
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_TRUE(safety::bytesOf(store.OwnFile()) == before);
    });
}

// A copy saving one day after another is killed at a random moment, again and again: the next
// start finds every day whose save had returned, in a whole draft. DALVEK_KILL_RUNS and
// DALVEK_KILL_SEED set the runs and the seed.
TEST_F(DraftStoreTest, AKillAtAnyMomentLeavesTheLastSavedDayOrTheOneBefore) {
    // The same settings as the window's kill runs, for longer runs by hand.
    const auto setting = [](const char* name, unsigned fallback) {
        const char* value = std::getenv(name);
        return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
    };
    const int runs = static_cast<int>(setting("DALVEK_KILL_RUNS", 30));
    const unsigned seed = setting("DALVEK_KILL_SEED", std::random_device{}());
    SCOPED_TRACE("DALVEK_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            DraftStore copy(database, folder);
            for (int day = 1; day <= 31; ++day) {
                copy.Save(Card(day, std::string(200 + day * 50, 'x')));
                const unsigned char saved = static_cast<unsigned char>(day);
                (void)!::write(report[1], &saved, 1);  // this day's save has returned
            }
            ::pause();
        }
        ::close(report[1]);
        // Some days in, then a moment more: the kill falls anywhere in a save or between two.
        const int target = std::uniform_int_distribution<int>(0, 30)(random);
        int returned = 0;
        unsigned char day = 0;
        while (returned < target && ::read(report[0], &day, 1) == 1) {
            returned = day;
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 1500)(random));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        while (::read(report[0], &day, 1) == 1) {
            returned = day;
        }
        ::close(report[0]);

        DraftStore next(database, folder);
        const auto orphans = next.Orphans();
        if (returned == 0 && orphans.empty()) {
            continue;  // killed before its first save ended
        }
        ASSERT_EQ(orphans.size(), 1u);
        ASSERT_TRUE(orphans[0].draft) << orphans[0].problem;
        const int found = static_cast<int>(orphans[0].draft->days.size());
        EXPECT_GE(found, returned);
        EXPECT_LE(found, returned + 1);  // a save under way may have ended
        next.Discard(orphans[0].file);
        EXPECT_TRUE(Files().empty());
    }
}

}  // namespace
