#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A real PostgreSQL 15 server (Debian's postgresql-15) of the test's own: initdb makes a new
// cluster in a temporary folder and the server runs from it as a child of the test, so it ends
// with the test however the test ends. It listens on a socket folder of its own and on a free
// loopback TCP port, and reads nothing of /etc/postgresql or a system cluster.
//
// Authentication as initdb sets it: trust on the socket (the folder is private to the server's
// user; the superuser is kAdmin), scram-sha-256 for every TCP connection, so a role made by
// CreateRole must give its password, which a test puts in a PGPASSFILE of its own.
//
// The server refuses to run as root: when the test runs as root, initdb and the server run as
// the unprivileged system user "postgres" (made by Debian's postgresql-common), or "nobody"
// when there is none, in a folder that user owns; as an ordinary user they run as that user.
// Every method throws std::runtime_error, with the server's log appended, when the server fails.
class PgServer {
  public:
    static constexpr const char* kAdmin = "dalvek_admin";

    // Makes the cluster and starts the server; returns once it accepts connections.
    PgServer();
    // Stops the server and removes the folder (kept when DALVEK_KEEP_PG_FOLDER is set).
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::string SocketFolder() const;
    int Port() const { return port_; }

    // A connection string over the socket: no password asked.
    std::string SocketConninfo(const std::string& dbname, const std::string& user = kAdmin) const;
    // A connection string over 127.0.0.1 and the port: the role's password is asked.
    std::string LoopbackConninfo(const std::string& dbname, const std::string& user) const;

    // A new empty database with the given text encoding, owned by `owner` (kAdmin when empty),
    // who may then create tables in its public schema.
    void CreateDatabase(const std::string& name, const std::string& encoding = "UTF8",
                        const std::string& owner = "");
    // A role that may log in with a password, which the server keeps as a SCRAM verifier.
    void CreateRole(const std::string& role, const std::string& password);

    // Stops the server (fast shutdown: open connections break); Start runs it again on the same
    // folder and port. Safe to call twice.
    void Stop();
    void Start();
    bool Running() const { return pid_ > 0; }

    std::string Log() const;

  private:
    struct ServerUser {
        uid_t uid;
        gid_t gid;
    };
    void MakeFolder();
    void InitDb();
    bool SpawnAndWait();  // false when the port was taken meanwhile
    pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) const;
    void Release();
    [[noreturn]] void Fail(const std::string& what) const;

    std::optional<ServerUser> user_;
    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
