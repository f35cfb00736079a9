// Whole processes, each started anew for every measurement, on Qt's offscreen platform:
//
// - start-up: the program (a copy of it whose only addition is a seam that ends it once its
//   event loop has nothing left to do, QuitWhenIdle.cpp), started from an installed program
//   folder, against an empty QMainWindow program with the same seam. The time runs from just
//   before the process is spawned to the moment the process finds itself idle (it writes the
//   monotonic clock then), so the exit is not counted. The program is measured without a
//   printer scheduler (libcups pointed at a socket where none listens) and with one of its own
//   holding one queue, since listing the printers asks the scheduler.
// - peak memory: bench_memory_probe's peak resident size (wait4's maxrss), the program with
//   10,000 cards loaded, shown, the card list scrolled through and every card printed, against
//   the probe's empty window.
//
// Run: bench_process --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Cards.h"
#include "bench/support/UntilIdle.h"
#include "cupsd/CupsScheduler.h"
#include "data/Schema.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    long long idleNs = 0;  // the monotonic clock the process wrote when idle, 0 if none
    long maxRssKiB = 0;
    int status = -1;  // the exit status, -1 when killed
    std::string output;
};

// Starts `argv` in `cwd` with `env`, reads its standard output to the end and waits for it.
Run runProcess(const std::vector<std::string>& argv, const fs::path& cwd,
               const std::vector<std::string>& env, long long* spawnedAt) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    *spawnedAt = benchsupport::monotonicNs();
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    Run run;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto at = run.output.find("idle ");
    if (at != std::string::npos) {
        run.idleNs = std::atoll(run.output.c_str() + at + 5);
    }
    return run;
}

// An installed program folder in a temporary place: the program's copy, Dados/ with `cards`
// cards, the sounds, and a configuration folder of its own for the alias file.
class ProgramFolder {
  public:
    explicit ProgramFolder(int cards) {
        std::string pattern = (fs::temp_directory_path() / "dalvek-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        fs::create_directories(Program());
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        fs::copy_file(DALVEK_STARTUP_PROGRAM, Program() / "SistemaDalvek");
        benchsupport::fillCards(data::createDatabase(Program() / "Dados"), cards);
        for (const char* sound : {"Sinos.wav", "Tiro.wav", "Explosao.wav", "Palmas.wav"}) {
            fs::copy_file(fs::path(DALVEK_SOUNDS_DIR) / sound, Program() / sound);
        }
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Program() const { return root_ / "programa"; }

    // The environment of a start: Portuguese, offscreen, this folder's configuration, and
    // libcups pointed at `cupsServer`.
    std::vector<std::string> Environment(const std::string& cupsServer) const {
        std::vector<std::string> env = {
            "LANG=pt_BR.UTF-8",
            "QT_QPA_PLATFORM=offscreen",
            "HOME=" + root_.string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
            "CUPS_SERVER=" + cupsServer,
        };
        if (const char* path = std::getenv("PATH")) {
            env.push_back(std::string("PATH=") + path);
        }
        return env;
    }
    // A socket where no scheduler listens.
    std::string NoScheduler() const { return (root_ / "no-cupsd.sock").string(); }

  private:
    fs::path root_;
};

// Starts `program` once per iteration and reports, as the iteration's time, the time from
// spawning it to its idle moment; the median peak memory of the starts as a counter.
void measureStarts(benchmark::State& state, const std::string& program, const ProgramFolder& folder,
                   const std::string& cupsServer) {
    const std::vector<std::string> env = folder.Environment(cupsServer);
    benchsupport::Samples rss;
    for (auto _ : state) {
        long long spawned = 0;
        const Run run = runProcess({program}, folder.Program(), env, &spawned);
        if (run.status != 0 || run.idleNs == 0) {
            state.SkipWithError(("the start failed: " + run.output).c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(run.idleNs - spawned) / 1e9);
        rss.Add(run.maxRssKiB * 1000);  // Samples keeps nanoseconds; here KiB x 1000
    }
    state.counters["maxrss_kib"] = rss.MedianUs();
}

void BM_StartUpEmptyWindowProcess(benchmark::State& state) {
    ProgramFolder folder(0);
    measureStarts(state, DALVEK_EMPTY_WINDOW, folder, folder.NoScheduler());
}

// Not a floor: the empty window with every library the program links loaded, unused.
void BM_StartUpEmptyWindowWithProgramLibraries(benchmark::State& state) {
    ProgramFolder folder(0);
    measureStarts(state, DALVEK_EMPTY_WINDOW_LINKED, folder, folder.NoScheduler());
}

void BM_StartUpProgramProcess(benchmark::State& state) {
    ProgramFolder folder(static_cast<int>(state.range(0)));
    measureStarts(state, (folder.Program() / "SistemaDalvek").string(), folder,
                  folder.NoScheduler());
}

void BM_StartUpProgramProcessWithScheduler(benchmark::State& state) {
    ProgramFolder folder(static_cast<int>(state.range(0)));
    std::unique_ptr<testsupport::CupsScheduler> cups;
    try {
        cups = std::make_unique<testsupport::CupsScheduler>();
        cups->AddQueue("Matricial", "parallel:/dev/lp0");
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("no scheduler: ") + e.what()).c_str());
        for (auto _ : state) {
        }
        return;
    }
    measureStarts(state, (folder.Program() / "SistemaDalvek").string(), folder, cups->SocketPath());
}

// Peak memory: one probe per iteration; the iteration's time is the probe's whole run.
void measurePeak(benchmark::State& state, const std::vector<std::string>& argv,
                 const ProgramFolder& folder) {
    const std::vector<std::string> env = folder.Environment(folder.NoScheduler());
    benchsupport::Samples rss;
    for (auto _ : state) {
        long long spawned = 0;
        const Run run = runProcess(argv, folder.Program(), env, &spawned);
        if (run.status != 0) {
            state.SkipWithError(("the probe failed: " + run.output).c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(benchsupport::monotonicNs() - spawned) / 1e9);
        rss.Add(run.maxRssKiB * 1000);
    }
    state.counters["maxrss_kib"] = rss.MedianUs();
}

void BM_PeakMemoryEmptyWindow(benchmark::State& state) {
    ProgramFolder folder(0);
    measurePeak(state, {DALVEK_MEMORY_PROBE, "empty"}, folder);
}

void BM_PeakMemoryProgram(benchmark::State& state) {
    ProgramFolder folder(static_cast<int>(state.range(0)));
    measurePeak(state, {DALVEK_MEMORY_PROBE, "program", folder.Program().string()}, folder);
}

BENCHMARK(BM_StartUpEmptyWindowProcess)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpEmptyWindowWithProgramLibraries)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpProgramProcess)
    ->Arg(0)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpProgramProcessWithScheduler)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryEmptyWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryProgram)
    ->Arg(0)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
