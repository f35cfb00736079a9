/*
 * Runs a private PostgreSQL cluster as a child process of the test. Construction makes the folder,
 * fills it with initdb and starts postgres, polling until it answers; both programs go through
 * Spawn, which also drops root. pid_ says whether a server is running, while port_ outlives a Stop
 * so that a later Start comes back at the same address. Databases and roles are created over
 * short-lived admin connections on the socket, so the server must be running for them.
 */
#include "pg/PgServer.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "net/LoopbackPort.h"
#include "pg/RawServer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr int kPortAttempts = 5;

// Debian's server programs; DALVEK_PG_BINDIR points at another build of PostgreSQL 15.
fs::path program(const char* name) {
    // An empty variable counts as unset.
    const char* bindir = std::getenv("DALVEK_PG_BINDIR");
    return fs::path(bindir && *bindir ? bindir : "/usr/lib/postgresql/15/bin") / name;
}

// Reads errno, so it has to be called straight after the call that failed.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A file that cannot be opened gives empty text, so Log works even before server.log exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a user other than the owner can reach a folder: every folder on the way lets others
// pass.
bool othersCanReach(fs::path folder) {
    // For /tmp/x this checks /tmp/x, /tmp and /. The path is made absolute so that the climb ends
    // at the root, whose parent is itself.
    for (folder = fs::absolute(folder);; folder = folder.parent_path()) {
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (folder == folder.root_path()) {
            return true;
        }
    }
}

// The environment of the server's programs: the test's, with a locale that always exists (the
// tests' pt_BR.UTF-8 may not be generated).
std::vector<std::string> serverEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // Old entries are dropped rather than followed by new ones, since a lookup would find the
        // first of two.
        if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LANG=")) {
            env.emplace_back(entry);
        }
    }
    env.emplace_back("LC_ALL=C.UTF-8");
    env.emplace_back("LANG=C.UTF-8");
    return env;
}

// The pointers lead into texts, which must stay alive and unchanged until execve; the closing null
// marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& t : texts) {
        list.push_back(t.data());
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace

PgServer::PgServer() {
    if (access(program("postgres").c_str(), X_OK) != 0) {
        throw std::runtime_error(program("postgres").string() +
                                 " is missing: install the Debian package postgresql");
    }
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            user = getpwnam("nobody");
        }
        if (user == nullptr) {
            throw std::runtime_error("no unprivileged user (postgres, nobody) to run the server");
        }
        // PostgreSQL refuses to run as root, so root needs another account for it. For an ordinary
        // user user_ stays empty and the server runs as that user.
        user_ = ServerUser{user->pw_uid, user->pw_gid};
    }
    MakeFolder();
    // The destructor does not run when a constructor throws, so the process and the folder are
    // cleared here.
    try {
        InitDb();
        Start();
    } catch (...) {
        Release();
        throw;
    }
}

PgServer::~PgServer() {
    Release();
}

void PgServer::Release() {
    // The server must be gone before its folder is, or it could still be writing there.
    Stop();
    if (std::getenv("DALVEK_KEEP_PG_FOLDER") == nullptr) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

void PgServer::MakeFolder() {
    // The server's user must reach the folder; socket paths hold at most 107 bytes.
    fs::path base = fs::temp_directory_path();
    // Measured with the longest possible port. The part after base takes 34 bytes, so a base of up
    // to 66 bytes is kept and a longer one gives way to /tmp.
    if ((user_ && !othersCanReach(base)) ||
        (base / "dalvek-pg-XXXXXX/s/.s.PGSQL.65535").string().size() > 100) {
        base = "/tmp";
    }
    std::string pattern = (base / "dalvek-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(systemError("mkdtemp " + pattern));
    }
    folder_ = pattern;
    fs::create_directory(folder_ / "s");
    // The programs create their files here after giving up root, so both folders are handed to
    // their user.
    for (const fs::path& path : {folder_, folder_ / "s"}) {
        fs::permissions(path, fs::perms::owner_all);
        if (user_ && chown(path.c_str(), user_->uid, user_->gid) != 0) {
            throw std::runtime_error(systemError("chown " + path.string()));
        }
    }
}

std::string PgServer::SocketFolder() const {
    return (folder_ / "s").string();
}

pid_t PgServer::Spawn(const std::vector<std::string>& args, const fs::path& log) const {
    // All strings and pointer lists are built before the fork: the child then allocates no memory,
    // which could hang if another thread held the allocator's lock at that moment.
    std::vector<std::string> argv = args;
    std::vector<std::string> env = serverEnvironment();
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string path = args.front();
    const std::string logPath = log.string();
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(systemError("fork"));
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Opened before the change of user, with the test's own rights. O_APPEND keeps the output
        // of earlier starts.
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0) {
            _exit(126);
        }
        // The user changes last, because without root the two group calls would be refused.
        if (user_ &&
            (setgroups(0, nullptr) != 0 || setgid(user_->gid) != 0 || setuid(user_->uid) != 0)) {
            _exit(126);
        }
        // Set after the change of user, which clears it: the server goes when the test goes.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that and the child ends itself.
        if (getppid() != parent) {
            _exit(127);
        }
        execve(path.c_str(), argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

void PgServer::InitDb() {
    const fs::path log = folder_ / "initdb.log";
    // Socket connections need no password, which the admin connections rely on; connections over
    // TCP must give one, so a role made by CreateRole fits those.
    const pid_t pid = Spawn({program("initdb").string(), "-D", (folder_ / "data").string(),
                             "--no-sync", "--no-instructions", "-U", kAdmin, "-E", "UTF8",
                             "--locale=C.UTF-8", "--auth-local=trust", "--auth-host=scram-sha-256"},
                            log);
    int status = 0;
    // A signal can interrupt the wait without initdb having ended, so it is resumed.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("initdb failed (status " + std::to_string(status) + ") in " +
                                 folder_.string() + ":\n" + readFile(log));
    }
}

void PgServer::Start() {
    if (pid_ > 0) {
        return;
    }
    // Only the first start may choose a port, and it tries up to five because another process can
    // take a free one before postgres binds it. A restart has one attempt on the old port, as
    // connection strings already handed out contain it.
    const bool firstStart = port_ == 0;
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        if (firstStart) {
            port_ = freeLoopbackPort();
        }
        if (SpawnAndWait()) {
            return;
        }
        if (!firstStart) {
            break;
        }
    }
    Fail("the server could not listen on port " + std::to_string(port_));
}

// Returns true once the server accepts connections and false when it ended over a failed bind, so
// that Start can try another port; other failures throw.
bool PgServer::SpawnAndWait() {
    const std::string port = std::to_string(port_);
    // fsync off: a test's cluster need not survive a power cut, only a killed program.
    pid_ = Spawn({program("postgres").string(), "-D", (folder_ / "data").string(), "-c",
                  "listen_addresses=127.0.0.1", "-c", "port=" + port, "-c",
                  "unix_socket_directories=" + SocketFolder(), "-c", "fsync=off", "-c",
                  "full_page_writes=off", "-c", "shared_buffers=16MB", "-c", "max_connections=30",
                  "-c", "logging_collector=off"},
                 folder_ / "server.log");
    const std::string ping = SocketConninfo("postgres") + " connect_timeout=2";
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Checked before each ping so that a server that died ends the wait at once. The process
        // is now reaped, and clearing pid_ keeps Stop from signalling a number the system may
        // reuse.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (readFile(folder_ / "server.log").find("could not bind") != std::string::npos) {
                return false;
            }
            Fail("the server ended while starting (status " + std::to_string(status) + ")");
        }
        if (PQping(ping.c_str()) == PQPING_OK) {
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // pid_ is still set here, so a later Stop ends the unresponsive server.
    Fail("the server did not accept connections within " + std::to_string(kStartTimeout.count()) +
         " s");
}

void PgServer::Stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGINT);  // fast shutdown: sessions are ended, the cluster stays consistent
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // Zero means still running. After 20 seconds SIGQUIT forces an immediate end, and the blocking
    // wait then reaps the process.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGQUIT);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // Makes a second Stop do nothing and lets Start launch the server again.
    pid_ = -1;
}

std::string PgServer::SocketConninfo(const std::string& dbname, const std::string& user) const {
    return "host=" + SocketFolder() + " port=" + std::to_string(port_) + " dbname=" + dbname +
           " user=" + user;
}

std::string PgServer::LoopbackConninfo(const std::string& dbname, const std::string& user) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + dbname + " user=" + user;
}

void PgServer::CreateDatabase(const std::string& name, const std::string& encoding,
                              const std::string& owner) {
    RawServer admin(SocketConninfo("postgres"));
    // Names cannot be sent as query parameters, so they are quoted into the text. template0 allows
    // an encoding other than the cluster's UTF8, and the C locale fits every encoding.
    admin.Exec("CREATE DATABASE " + admin.Identifier(name) + " OWNER " +
               admin.Identifier(owner.empty() ? kAdmin : owner) + " ENCODING " +
               admin.Literal(encoding) + " LOCALE 'C' TEMPLATE template0");
}

void PgServer::CreateRole(const std::string& role, const std::string& password) {
    RawServer admin(SocketConninfo("postgres"));
    // The verifier is computed on the client, so the plain password never appears in the SQL or
    // the server's log.
    char* verifier =
        PQencryptPasswordConn(admin.Handle(), password.c_str(), role.c_str(), "scram-sha-256");
    if (verifier == nullptr) {
        Fail("cannot make a password verifier: " + std::string(PQerrorMessage(admin.Handle())));
    }
    // Copied into a string before the memory libpq allocated is freed.
    const std::string literal = admin.Literal(verifier);
    PQfreemem(verifier);
    admin.Exec("CREATE ROLE " + admin.Identifier(role) + " LOGIN PASSWORD " + literal);
}

std::string PgServer::Log() const {
    return readFile(folder_ / "initdb.log") + readFile(folder_ / "server.log");
}

void PgServer::Fail(const std::string& what) const {
    std::string log = Log();
    constexpr std::size_t kTail = 6000;
    // The end of the log is nearest the failure: of 10000 bytes, the last 6000 are kept behind a
    // "..." line.
    if (log.size() > kTail) {
        log = "...\n" + log.substr(log.size() - kTail);
    }
    throw std::runtime_error("test PostgreSQL server in " + folder_.string() + ": " + what +
                             "\n--- server log ---\n" + log);
}

}  // namespace testsupport
