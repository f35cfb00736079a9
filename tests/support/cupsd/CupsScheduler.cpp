/*
 * Runs a private CUPS scheduler for a test, with its configuration, spool, logs and backends in a
 * temporary folder. The constructor makes the folder, writes the files, points the CUPS library at
 * the folder's socket, starts cupsd as a child process and waits for its first answer. Queues are
 * then added by IPP requests, and a shell script used as backend stores what they print in the
 * capture folder, where the tests read it back. Release undoes everything, for the destructor and
 * for a constructor that fails halfway. The CUPS_SERVER variable is shared by the whole process,
 * so schedulers alive together would redirect each other's clients.
 */
#include "cupsd/CupsScheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "net/LoopbackPort.h"
#include "platform/CupsHandles.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(20);

using platform::cups::HttpPtr;
using platform::cups::IppPtr;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
    {
        // The inner block closes the file before its mode changes and before another program uses
        // it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    fs::permissions(path, perms);
}

// A file that cannot be opened reads as empty text, so a queue that has printed nothing, or a log
// not yet begun, is no error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new folder for the scheduler. Socket paths hold at most 107 bytes, so a long TMPDIR gives
// way to /tmp.
fs::path makeFolder() {
    fs::path base = fs::temp_directory_path();
    // The names add 29 bytes to a base without a final slash: a base of 71 bytes gives 100 and is
    // kept, one of 72 gives 101 and is replaced.
    if ((base / "dalvek-cups-XXXXXX/cups.sock").string().size() > 100) {
        base = "/tmp";
    }
    std::string pattern = (base / "dalvek-cups-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(systemError("mkdtemp " + pattern));
    }
    return pattern;
}

// Between single quotes the shell takes every character as it is, except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens the string again: it's
// becomes 'it'\''s'.
std::string quotedForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The seconds of sleep(1), with a point whatever the locale.
std::string sleepTime(std::chrono::milliseconds delay) {
    // The padding keeps the fraction right: 1050 ms leaves 50, padded to 050, and gives 1.050;
    // unpadded it would read 1.50.
    const std::string millis = std::to_string(delay.count() % 1000);
    return std::to_string(delay.count() / 1000) + "." + std::string(3 - millis.size(), '0') +
           millis;
}

}  // namespace

CupsScheduler::CupsScheduler() : CupsScheduler(Options{}) {}

CupsScheduler::CupsScheduler(Options options) : options_(options) {
    // Checked before anything is made or changed, so a throw here leaves nothing to undo.
    for (const char* program : {kCupsd, kCupsExec}) {
        if (access(program, X_OK) != 0) {
            throw std::runtime_error(std::string(program) +
                                     " is missing: install the Debian package cups-daemon");
        }
    }
    if (const char* server = std::getenv("CUPS_SERVER")) {
        previousCupsServer_ = server;
    }
    folder_ = makeFolder();
    // The destructor does not run for a constructor that throws, so the process, the environment
    // and the folder are put back here.
    try {
        if (options_.listenOnLoopback) {
            port_ = freeLoopbackPort();
        }
        WriteFiles();

        setenv("CUPS_SERVER", SocketPath().c_str(), 1);
        // CUPS keeps this setting for each thread. The variable set above serves other threads
        // that have not chosen a server yet, and child processes.
        cupsSetServer(SocketPath().c_str());

        Spawn();
        WaitUntilAnswering();
    } catch (...) {
        Release();
        throw;
    }
}

CupsScheduler::~CupsScheduler() {
    Release();
}

void CupsScheduler::Release() {
    // The scheduler must have ended before its folder goes, as it writes logs and spool files
    // there.
    Stop();
    if (previousCupsServer_) {
        setenv("CUPS_SERVER", previousCupsServer_->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
    // Null drops the thread's choice, so that the next call looks the server up again, in the
    // environment restored above.
    cupsSetServer(nullptr);
    // The variable keeps the folder for inspection whenever it is set, whatever its value.
    if (std::getenv("DALVEK_KEEP_CUPS_FOLDER") == nullptr) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::string CupsScheduler::SocketPath() const {
    return (folder_ / "cups.sock").string();
}

void CupsScheduler::WriteFiles() {
    const fs::path& f = folder_;
    for (const char* dir : {"conf", "spool", "spool/tmp", "cache", "state", "bin/backend",
                            "bin/daemon", "bin/filter", "bin/cgi-bin", "bin/notifier", "data/mime",
                            "data/banners", "data/model", "log", "capture"}) {
        fs::create_directories(f / dir);
    }
    // The scheduler checks its programs' folders: owned by the user it runs as, not writable
    // by others.
    for (const char* dir : {"bin", "bin/backend", "bin/daemon", "bin/filter"}) {
        fs::permissions(f / dir, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    }
    // ServerBin points into this folder, so cupsd looks here for the helper through which it
    // starts filters and backends.
    fs::create_symlink(kCupsExec, f / "bin/daemon/cups-exec");

    const std::string capture = (f / "capture").string();
    // CUPS calls a backend without arguments to list devices, and otherwise with the job number
    // first and, at times, a file name sixth; without that file the data come on standard input.
    // Job 7 of queue Q goes to capture/Q.job7 first and is then appended to capture/Q. A delay
    // falls between the two, so the job's own file can show up well before the queue's file grows.
    const std::string backend =
        "#!/bin/sh\n"
        "# Test backend: appends each job's bytes to the capture folder's file of the queue and\n"
        "# keeps each job apart beside it.\n"
        "[ \"$#\" -eq 0 ] && exit 0\n"
        "set -e\n"
        "capture=" +
        quotedForShell(capture) +
        "\n"
        "job=\"$capture/$PRINTER.job$1\"\n"
        "if [ \"$#\" -ge 6 ]; then cat \"$6\" > \"$job\"; else cat > \"$job\"; fi\n" +
        (options_.backendDelay.count() > 0 ? "sleep " + sleepTime(options_.backendDelay) + "\n"
                                           : std::string()) +
        "cat \"$job\" >> \"$capture/$PRINTER\"\n";
    // The file name is the scheme of a device URI, so queues can use capture: or parallel: and
    // reach the same script. The mode gives nothing to group and others; a scheduler running as
    // root then runs the backend as root too, and not as its unprivileged user, so it can write to
    // the capture folder.
    for (const char* name : {"capture", "parallel"}) {
        writeFile(f / "bin/backend" / name, backend, fs::perms::owner_all);
    }

    if (options_.filters) {
        LinkFilters();
    } else {
        // Only the raw formats: a job that needed a filter could not print at all.
        writeFile(f / "data/mime/mime.types",
                  "application/octet-stream\napplication/vnd.cups-raw\n",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        writeFile(f / "data/mime/mime.convs", "",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
    }

    std::ostringstream files;
    // These directives replace the system's built-in locations, which keeps this scheduler apart
    // from one already running on the machine.
    files << "ServerRoot " << (f / "conf").string() << "\n"
          << "RequestRoot " << (f / "spool").string() << "\n"
          << "TempDir " << (f / "spool/tmp").string() << "\n"
          << "CacheDir " << (f / "cache").string() << "\n"
          << "StateDir " << (f / "state").string() << "\n"
          << "ServerBin " << (f / "bin").string() << "\n"
          << "DataDir " << (f / "data").string() << "\n"
          << "DocumentRoot " << (f / "data").string() << "\n"
          << "AccessLog " << (f / "log/access_log").string() << "\n"
          << "ErrorLog " << (f / "log/error_log").string() << "\n"
          << "PageLog " << (f / "log/page_log").string() << "\n"
          << "Printcap " << (f / "state/printcap").string() << "\n"
          << "FileDevice No\n"
          << "SystemGroup root\n";
    if (geteuid() != 0) {
        // Not root: the scheduler and its backends run as this user.
        if (const passwd* user = getpwuid(geteuid())) {
            files << "User " << user->pw_name << "\n";
        }
        if (const group* g = getgrgid(getegid())) {
            files << "Group " << g->gr_name << "\n";
        }
    }
    writeFile(f / "conf/cups-files.conf", files.str(),
              fs::perms::owner_read | fs::perms::owner_write);

    std::ostringstream conf;
    conf << "Listen " << SocketPath() << "\n";
    // Port 0 means that no loopback port was asked for, and the socket is then the only way in.
    if (port_ != 0) {
        conf << "Listen 127.0.0.1:" << port_ << "\n";
    }
    // Some of these settings carry other methods. The policy asks for no authentication, so
    // IppAdmin can add queues without a password. PreserveJobHistory lets Jobs list finished jobs.
    // The abort-job policy ends a job whose backend fails, where stopping the queue would leave
    // the job active and WaitUntilIdle waiting. MaxLogSize 0 turns rotation off, so ErrorLog finds
    // the whole log in one file.
    conf << "ServerName localhost\n"
            "Browsing No\n"
            "BrowseLocalProtocols none\n"
            "DefaultShared No\n"
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "LogLevel debug\n"
            "MaxLogSize 0\n"
            "PreserveJobHistory Yes\n"
            "PreserveJobFiles No\n"
            "ErrorPolicy abort-job\n"
            "<Location />\n"
            "  Order allow,deny\n"
            "  Allow all\n"
            "</Location>\n"
            "<Policy default>\n"
            "  <Limit All>\n"
            "    Order deny,allow\n"
            "  </Limit>\n"
            "</Policy>\n";
    writeFile(f / "conf/cupsd.conf", conf.str(), fs::perms::owner_read | fs::perms::owner_write);
}

// The machine's document types, conversions and filters, as the system's scheduler has them.
void CupsScheduler::LinkFilters() {
    const fs::path mime = "/usr/share/cups/mime";
    const fs::path filters = "/usr/lib/cups/filter";
    // One filter and one conversion table stand for the whole package, looked for before anything
    // is copied or linked.
    if (!fs::exists(filters / "pdftops") || !fs::exists(mime / "cupsfilters.convs")) {
        throw std::runtime_error(
            "the CUPS filters are missing: install the Debian package cups-filters");
    }
    for (const auto& entry : fs::directory_iterator(mime)) {
        fs::copy_file(entry.path(), folder_ / "data/mime" / entry.path().filename());
    }
    // The conversion tables name filters without a path, and cupsd resolves those names in the
    // filter folder under ServerBin.
    for (const auto& entry : fs::directory_iterator(filters)) {
        fs::create_symlink(entry.path(), folder_ / "bin/filter" / entry.path().filename());
    }
    // Filters run as the scheduler's unprivileged user (lp, when the test runs as root): they
    // must reach their programs and the spool through the folder.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
}

void CupsScheduler::Spawn() {
    // All strings are built before the fork. If the test has other threads, one may hold the
    // allocator's lock at that moment, and the child could then hang on its first allocation.
    const std::string conf = (folder_ / "conf/cupsd.conf").string();
    const std::string files = (folder_ / "conf/cups-files.conf").string();
    const std::string out = (folder_ / "log/cupsd.out").string();
    // The -f option keeps cupsd in the foreground. Otherwise it would detach into another process,
    // and pid_ would no longer name the scheduler.
    const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(systemError("fork"));
    }
    if (pid == 0) {
        // The scheduler goes when the test goes, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died between the fork and the prctl call, in which case the death
        // signal would never come. A changed parent shows this, and the child leaves.
        if (getppid() != parent) {
            _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
        }
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execv(kCupsd, const_cast<char* const*>(argv));
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // that the child inherited from the test. WaitUntilAnswering then reports the raw wait
        // status, 127 * 256 = 32512.
        _exit(127);
    }
    pid_ = pid;
}

void CupsScheduler::WaitUntilAnswering() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child has been reaped, so its number may be given to another process; clearing pid_
        // keeps Stop from signalling that one.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            Fail("cupsd ended while starting (status " + std::to_string(status) + ")");
        }
        // The socket file alone does not prove that the scheduler is serving, so a real request
        // follows. A failed connection or an empty answer just leads to another round until the
        // deadline.
        if (fs::exists(SocketPath())) {
            HttpPtr http(httpConnect2(SocketPath().c_str(), 0, nullptr, AF_UNSPEC,
                                      HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr));
            if (http) {
                // Any IPP answer will do: with no queue yet it is "not found".
                IppPtr answer(
                    cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
                if (answer) {
                    return;
                }
            }
        }
        std::this_thread::sleep_for(kPoll);
    }
    Fail("cupsd did not answer within " + std::to_string(kStartTimeout.count()) + " s");
}

// Sends one administrative request about a queue over a connection of its own. The device and the
// state go along only when a queue is added or modified; other operations ignore deviceUri.
void CupsScheduler::IppAdmin(int operation, const std::string& queue, const std::string& deviceUri,
                             const fs::path& ppd) {
    HttpPtr http(httpConnect2(SocketPath().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr));
    if (!http) {
        Fail("cannot reach cupsd: " + std::string(cupsLastErrorString()));
    }
    // Not held by a smart pointer, because cupsDoRequest and cupsDoFileRequest free the request
    // themselves; only the answer is owned here.
    ipp_t* request = ippNewRequest(static_cast<ipp_op_t>(operation));
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    if (operation == IPP_OP_CUPS_ADD_MODIFY_PRINTER) {
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     deviceUri.c_str());
        // A new queue would otherwise start out stopped and refusing jobs.
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    IppPtr answer(ppd.empty() ? cupsDoRequest(http.get(), request, "/admin/")
                              : cupsDoFileRequest(http.get(), request, "/admin/", ppd.c_str()));
    // The success codes run up to this one, so an answer that merely ignored or replaced some
    // attributes passes.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        Fail(std::string(ippOpString(static_cast<ipp_op_t>(operation))) + " " + queue + ": " +
             cupsLastErrorString());
    }
}

void CupsScheduler::AddQueue(const std::string& name, const std::string& deviceUri) {
    IppAdmin(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, deviceUri);
}

void CupsScheduler::AddQueueWithPpd(const std::string& name, const std::string& deviceUri,
                                    const fs::path& ppd) {
    IppAdmin(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, deviceUri, ppd);
}

void CupsScheduler::RejectJobs(const std::string& queue) {
    IppAdmin(IPP_OP_CUPS_REJECT_JOBS, queue, "");
}

// Polls over one connection until no queue has an active job, whoever sent it. The deadline is
// tested before each question, so a timeout of zero fails without asking, and jobs sent after the
// return are not covered.
void CupsScheduler::WaitUntilIdle(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    HttpPtr http(httpConnect2(SocketPath().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr));
    if (!http) {
        Fail("cannot reach cupsd: " + std::string(cupsLastErrorString()));
    }
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        const int active = cupsGetJobs2(http.get(), &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        if (active == 0) {
            return;
        }
        // A negative count is an error and must not pass for an idle scheduler.
        if (active < 0) {
            Fail("cannot list jobs: " + std::string(cupsLastErrorString()));
        }
        std::this_thread::sleep_for(kPoll);
    }
    Fail("jobs still active after " + std::to_string(timeout.count()) + " s");
}

std::string CupsScheduler::Captured(const std::string& queue) const {
    return readFile(folder_ / "capture" / queue);
}

std::vector<std::string> CupsScheduler::CapturedJobs(const std::string& queue) const {
    const std::string prefix = queue + ".job";
    std::vector<std::pair<long, fs::path>> found;
    for (const auto& entry : fs::directory_iterator(folder_ / "capture")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) {
            // Sorting by number keeps job 9 before job 10, which the order of the file names would
            // not; the directory itself promises no order.
            found.emplace_back(std::stol(name.substr(prefix.size())), entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> jobs;
    for (const auto& [id, path] : found) {
        jobs.push_back(readFile(path));
    }
    return jobs;
}

std::vector<CupsScheduler::Job> CupsScheduler::Jobs(const std::string& queue) const {
    HttpPtr http(httpConnect2(SocketPath().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr));
    if (!http) {
        Fail("cannot reach cupsd: " + std::string(cupsLastErrorString()));
    }
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http.get(), &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    if (count < 0) {
        Fail("cannot list jobs: " + std::string(cupsLastErrorString()));
    }
    std::vector<Job> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({jobs[i].id, static_cast<int>(jobs[i].state)});
    }
    // The array belongs to the CUPS library; the numbers and states were copied out above, so the
    // list outlives it.
    cupsFreeJobs(count, jobs);
    std::sort(list.begin(), list.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return list;
}

// Asks cupsd to end, and kills it after 10 seconds. Calling this again, or without a running
// child, does nothing, because pid_ is then -1 or was never set.
void CupsScheduler::Stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // waitpid gives 0 while the child runs; its number or an error ends the loop. Waiting also
    // reaps the child, which would otherwise stay as a zombie.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    pid_ = -1;
}

std::string CupsScheduler::ErrorLog() const {
    // The first file holds what cupsd wrote to its standard output and error, such as complaints
    // about its configuration made before its own log was open.
    return readFile(folder_ / "log/cupsd.out") + readFile(folder_ / "log/error_log");
}

// Always throws, and callers rely on it: after a failed connection they go on to use the handle
// without another check. The last 6000 bytes of the log travel in the message, because the folder
// may be gone by the time it is read.
void CupsScheduler::Fail(const std::string& what) const {
    std::string log = ErrorLog();
    constexpr std::size_t kTail = 6000;
    if (log.size() > kTail) {
        log = "...\n" + log.substr(log.size() - kTail);
    }
    throw std::runtime_error("test cupsd in " + folder_.string() + ": " + what +
                             "\n--- cupsd log ---\n" + log);
}

}  // namespace testsupport
