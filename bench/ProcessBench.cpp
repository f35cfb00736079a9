// Whole processes, each started anew for every measurement, on Qt's offscreen platform:
//
// - start-up, in rounds: every round starts each of the programs below once, in an order drawn
//   at random for the round, so that all of them meet the same load of the machine; each
//   program's time is set against the floors' times of the same round (ratios paired by round)
//   and the medians over the rounds are reported. The time runs from just before the process is
//   spawned to the moment the process finds itself idle (it writes the monotonic clock then), so
//   the exit is not counted. Every program carries the same seam that ends it once its event
//   loop has nothing left to do (QuitWhenIdle.cpp):
//     form     the floor: what showing the program's window takes (the splash, the main
//              window's form with its fonts, colours and pictures, left as the program's first
//              showing leaves it), shown and made idle the same way, with no alias, database,
//              sound, printers or handlers (FormWindowMain.cpp); before the rounds, its
//              window's picture is checked to be the program's;
//     empty    a second reference: an empty QMainWindow, which never starts the font system;
//     libs     the empty window with every library the program links loaded, unused;
//     program  the program's own main, from an installed program folder with 0, 100,000 or
//              1,000,000 cards whose backup of the day is taken, libcups pointed at a socket
//              where no scheduler listens; with 0 cards once more against a scheduler of the
//              benchmark's own holding one queue; and with 1,000,000 cards as the day's first
//              start, its daily check (quick check and backup) running beside the window.
// - peak memory: bench_memory_probe's peak resident size (VmHWM, which it writes), the program with
// its
//   cards loaded, shown, the card list scrolled through and every card printed, against the
//   probe's empty window; the form floor's peak is that of its start-up, reported by the rounds.
//
// Run: bench_process --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "bench/support/Cards.h"
#include "bench/support/UntilIdle.h"
#include "cupsd/CupsScheduler.h"
#include "data/cards/Backups.h"
#include "data/Schema.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    long long idleNs = 0;     // the monotonic clock the process wrote when idle, 0 if none
    long long startedNs = 0;  // ... and once its sounds and printers were ready and used
    long maxRssKiB = 0;       // the peak resident size the process wrote, 0 if none
    int status = -1;          // the exit status, -1 when killed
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
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // wait4's maxrss is no good here: a spawned process counts its parent's pages until exec.
    if (const auto at = run.output.find("idle "); at != std::string::npos) {
        run.idleNs = std::atoll(run.output.c_str() + at + 5);
    }
    if (const auto at = run.output.find("started "); at != std::string::npos) {
        run.startedNs = std::atoll(run.output.c_str() + at + 8);
    }
    if (const auto at = run.output.find("peak "); at != std::string::npos) {
        run.maxRssKiB = std::atol(run.output.c_str() + at + 5);
    }
    return run;
}

// An installed program folder in a temporary place: the program's copy and its devices module,
// Dados/ with `cards` cards, the sounds, and a configuration folder of its own for the alias file.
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
        fs::copy_file(DALVEK_DEVICES_MODULE,
                      Program() / fs::path(DALVEK_DEVICES_MODULE).filename());
        benchsupport::copyCards(data::createDatabase(Program() / "Dados"), cards);
        for (const char* sound : {"Sinos.wav", "Tiro.wav", "Explosao.wav", "Palmas.wav"}) {
            fs::copy_file(fs::path(DALVEK_SOUNDS_DIR) / sound, Program() / sound);
        }
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Program() const { return root_ / "programa"; }
    fs::path Backups() const { return Program() / "Dados" / "Copias"; }

    // As after the day's first start: a backup taken today is there, so the start takes no
    // daily check. (An empty file under a backup's name: only the name is looked at.)
    void MarkTodaysBackupTaken() const {
        fs::create_directories(Backups());
        std::FILE* f =
            std::fopen((Backups() / data::backupFileName(data::localNow())).c_str(), "w");
        if (f == nullptr) {
            throw std::runtime_error("cannot mark the day's backup in " + Backups().string());
        }
        std::fclose(f);
    }
    // As before the day's first start: no backup, so the daily check (the quick check and a
    // backup) runs on its thread beside the window, and is stopped when the program ends.
    void RemoveBackups() const {
        std::error_code ec;
        fs::remove_all(Backups(), ec);
    }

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

// One start of `program` from `folder`: its times to idle and to its sounds and printers used,
// in nanoseconds, and its peak resident size. Throws std::runtime_error when it fails or never
// reports being idle.
Run startOnce(const std::string& program, const ProgramFolder& folder,
              const std::string& cupsServer, long long* ns, long long* startedNs) {
    long long spawned = 0;
    Run run = runProcess({program}, folder.Program(), folder.Environment(cupsServer), &spawned);
    if (run.status != 0 || run.idleNs == 0 || run.startedNs == 0) {
        throw std::runtime_error("the start of " + program + " failed: " + run.output);
    }
    *ns = run.idleNs - spawned;
    *startedNs = run.startedNs - spawned;
    return run;
}

// The floor is fair only when it shows the program's window: started once each with 0 cards,
// their main windows' pictures at the idle moment (the clock's seconds painted over) must be the
// same, pixel for pixel. Throws std::runtime_error, keeping both pictures, when they differ.
void checkTheFloorShowsTheProgramsWindow(const ProgramFolder& floors,
                                         const ProgramFolder& program) {
    const fs::path pictures = program.Program().parent_path();
    const fs::path formPicture = pictures / "form.png";
    const fs::path programPicture = pictures / "program.png";
    long long spawned = 0;
    std::vector<std::string> env = floors.Environment(floors.NoScheduler());
    env.push_back("DALVEK_BENCH_PICTURE=" + formPicture.string());
    runProcess({DALVEK_FORM_WINDOW}, floors.Program(), env, &spawned);
    env = program.Environment(program.NoScheduler());
    env.push_back("DALVEK_BENCH_PICTURE=" + programPicture.string());
    runProcess({(program.Program() / "SistemaDalvek").string()}, program.Program(), env, &spawned);
    const QImage form(QString::fromStdString(formPicture.string()));
    const QImage shown(QString::fromStdString(programPicture.string()));
    if (form.isNull() || shown.isNull() || form.size() != shown.size()) {
        throw std::runtime_error("no pictures of the two windows to compare");
    }
    long differing = 0;
    for (int y = 0; y < form.height(); ++y) {
        for (int x = 0; x < form.width(); ++x) {
            differing += form.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
        }
    }
    if (differing != 0) {
        const fs::path kept = fs::temp_directory_path();
        fs::copy_file(formPicture, kept / "dalvek-floor-form.png",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(programPicture, kept / "dalvek-floor-program.png",
                      fs::copy_options::overwrite_existing);
        throw std::runtime_error(
            "the floor's window is not the program's: " + std::to_string(differing) +
            " pixels differ (see " + (kept / "dalvek-floor-*.png").string() + ")");
    }
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The start-up rounds (see the top of the file). Counters, medians over the rounds: <name>_ms
// (to idle), <name>_started_ms (to the sounds and printers used, for the program), and
// <name>_rss_kib; for each program <name>_over_form and <name>_over_empty, the ratio of its time
// to idle to the floor's of the same round, and <name>_started_over_form, that of its time to
// the sounds and printers used.
void BM_StartUpRounds(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0));
    struct Variant {
        Variant(std::string n, std::string p, const ProgramFolder& f, std::string server,
                bool firstOfDay = false)
            : name(std::move(n)),
              program(std::move(p)),
              folder(&f),
              cupsServer(std::move(server)),
              firstStartOfDay(firstOfDay) {}
        std::string name;
        std::string program;
        const ProgramFolder* folder;
        std::string cupsServer;
        bool firstStartOfDay;  // the daily check is due
        std::vector<double> ms, startedMs, rssKiB, overForm, overEmpty, startedOverForm;
    };
    ProgramFolder floors(0);
    std::vector<std::unique_ptr<ProgramFolder>> folders;
    std::vector<Variant> variants = {
        {"form", DALVEK_FORM_WINDOW, floors, floors.NoScheduler()},
        {"empty", DALVEK_EMPTY_WINDOW, floors, floors.NoScheduler()},
        {"libs", DALVEK_EMPTY_WINDOW_LINKED, floors, floors.NoScheduler()},
    };
    for (const int cards : {0, 100000, 1000000}) {
        folders.push_back(std::make_unique<ProgramFolder>(cards));
        const ProgramFolder& f = *folders.back();
        f.MarkTodaysBackupTaken();
        variants.emplace_back("program_" + std::to_string(cards),
                              (f.Program() / "SistemaDalvek").string(), f, f.NoScheduler());
    }
    {
        folders.push_back(std::make_unique<ProgramFolder>(1000000));
        const ProgramFolder& f = *folders.back();
        variants.emplace_back("program_1000000_daily", (f.Program() / "SistemaDalvek").string(), f,
                              f.NoScheduler(), true);
    }
    std::unique_ptr<testsupport::CupsScheduler> cups;
    try {
        cups = std::make_unique<testsupport::CupsScheduler>();
        cups->AddQueue("Matricial", "parallel:/dev/lp0");
        const ProgramFolder& f = *folders.front();
        variants.emplace_back("program_0_scheduler", (f.Program() / "SistemaDalvek").string(), f,
                              cups->SocketPath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no scheduler, its start-up is left out: %s\n", e.what());
    }

    try {
        checkTheFloorShowsTheProgramsWindow(floors, *folders.front());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }

    std::mt19937 random(std::random_device{}());
    std::vector<std::size_t> order(variants.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    try {
        for (auto _ : state) {
            for (int round = 0; round < rounds; ++round) {
                std::shuffle(order.begin(), order.end(), random);
                std::map<std::string, double> idle, started;
                for (const std::size_t i : order) {
                    Variant& v = variants[i];
                    if (v.firstStartOfDay) {
                        v.folder->RemoveBackups();
                    }
                    long long ns = 0, startedNs = 0;
                    const Run run = startOnce(v.program, *v.folder, v.cupsServer, &ns, &startedNs);
                    v.ms.push_back(static_cast<double>(ns) / 1e6);
                    v.startedMs.push_back(static_cast<double>(startedNs) / 1e6);
                    v.rssKiB.push_back(static_cast<double>(run.maxRssKiB));
                    idle[v.name] = static_cast<double>(ns);
                    started[v.name] = static_cast<double>(startedNs);
                }
                for (Variant& v : variants) {
                    v.overForm.push_back(idle[v.name] / idle["form"]);
                    v.overEmpty.push_back(idle[v.name] / idle["empty"]);
                    v.startedOverForm.push_back(started[v.name] / idle["form"]);
                }
            }
            state.SetIterationTime(1);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (const Variant& v : variants) {
        state.counters[v.name + "_ms"] = median(v.ms);
        state.counters[v.name + "_rss_kib"] = median(v.rssKiB);
        if (v.name.starts_with("program") || v.name == "libs") {
            state.counters[v.name + "_over_form"] = median(v.overForm);
            state.counters[v.name + "_over_empty"] = median(v.overEmpty);
        }
        if (v.name.starts_with("program")) {
            state.counters[v.name + "_started_ms"] = median(v.startedMs);
            state.counters[v.name + "_started_over_form"] = median(v.startedOverForm);
        }
    }
    state.counters["rounds"] = rounds;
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

BENCHMARK(BM_StartUpRounds)->Arg(20)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PeakMemoryEmptyWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryProgram)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
