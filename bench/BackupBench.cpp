// What keeps the cards safe, over a database of 100,000 cards (DALVEK_BENCH_CARDS for another
// count): the day's backup (Backups::Take), against its floors, a copy of the same file made
// durable the same way (what cp does, and an fsync) and a plain sqlite3_backup loop; and, with
// no floor, the daily check's PRAGMA quick_check and the looks at the database every start
// takes. The file is in the page cache, as it is for a program that has just listed the cards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/Cards.h"
#include "data/cards/Backups.h"
#include "data/sqlite/CompanionFiles.h"
#include "data/sqlite/Integrity.h"
#include "data/Schema.h"
#include "data/TableShape.h"

namespace fs = std::filesystem;

namespace {

int cardCount() {
    const char* v = std::getenv("DALVEK_BENCH_CARDS");
    return v != nullptr && *v != '\0' ? std::atoi(v) : 100000;
}

// One database of many cards for the whole run, removed at the end.
class BigDatabase {
  public:
    static BigDatabase& Get() {
        static BigDatabase db;
        return db;
    }
    const fs::path& File() const { return file_; }
    fs::path Scratch(const std::string& name) const { return root_ / name; }

    ~BigDatabase() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    BigDatabase() {
        std::string pattern = (fs::temp_directory_path() / "dalvek-bench-backup-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        file_ = data::createDatabase(root_ / "Dados");
        benchsupport::copyCards(file_, cardCount());
    }

    fs::path root_;
    fs::path file_;
};

void fsyncFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw std::runtime_error("fsync failed: " + file.string());
    }
    ::close(fd);
}

void BM_TakeBackup(benchmark::State& state) {
    BigDatabase& db = BigDatabase::Get();
    data::Backups backups(db.File(), 2);
    std::chrono::local_seconds now =
        std::chrono::local_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours{8};
    for (auto _ : state) {
        now += std::chrono::seconds{1};
        benchmark::DoNotOptimize(backups.Take(now));
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(db.File())) / 1e6;
}

// cp: the file's bytes into a new file, by the kernel's own copy, made durable.
void BM_CopyFileDurably(benchmark::State& state) {
    BigDatabase& db = BigDatabase::Get();
    const fs::path to = db.Scratch("copia-cp.db");
    for (auto _ : state) {
        const int in = ::open(db.File().c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        off_t left = static_cast<off_t>(fs::file_size(db.File()));
        while (left > 0) {
            const ssize_t n =
                ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
            if (n <= 0) {
                throw std::runtime_error("copy_file_range failed");
            }
            left -= n;
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
        state.PauseTiming();
        fs::remove(to);
        state.ResumeTiming();
    }
}

// The backup API at its plainest: every page in one step, into a new file, made durable.
void BM_PlainBackupLoop(benchmark::State& state) {
    BigDatabase& db = BigDatabase::Get();
    const fs::path to = db.Scratch("copia-api.db");
    for (auto _ : state) {
        sqlite3* source = nullptr;
        sqlite3* target = nullptr;
        sqlite3_open_v2(db.File().c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr,
                     nullptr, nullptr);
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
        if (copy == nullptr || sqlite3_backup_step(copy, -1) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(target));
        }
        sqlite3_backup_finish(copy);
        sqlite3_close(target);
        sqlite3_close(source);
        fsyncFile(to);
        state.PauseTiming();
        fs::remove(to);
        state.ResumeTiming();
    }
}

// The daily check's look at every page, off the window's thread.
void BM_QuickCheck(benchmark::State& state) {
    BigDatabase& db = BigDatabase::Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data::quickCheck(db.File()));
    }
}

// What every start looks at: the tables' shape and the files beside the database.
void BM_StartUpChecks(benchmark::State& state) {
    BigDatabase& db = BigDatabase::Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data::checkTableShape(db.File()));
        data::mendCompanionModes(db.File());
        benchmark::DoNotOptimize(data::unwritableCompanionFilesMessage(db.File()));
    }
}

}  // namespace

BENCHMARK(BM_TakeBackup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyFileDurably)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainBackupLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpChecks)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
