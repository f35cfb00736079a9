#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A real CUPS scheduler (/usr/sbin/cupsd from Debian's cups-daemon) of the test's own, in a
// temporary folder: its own configuration, spool, cache, state, programs, data and logs, and
// nothing read from /etc/cups or a system scheduler. It listens on a socket in that folder
// (and, when asked, on a free loopback TCP port), and libcups of this process is pointed at
// it (cupsSetServer, and CUPS_SERVER for child processes) until it is stopped.
//
// Its queues are raw queues, so nothing is filtered: every job reaches the backend as it was
// sent; with Options::filters, a queue added with a PPD (AddQueueWithPpd) gets the
// conversions and filters of the machine's cups-filters, as on an office PC. The two backends,
// "capture" and "parallel" (so a queue can sit on "parallel:/dev/lpN"), are one small script that
// appends each job's bytes to capture/<queue> and keeps each job apart in capture/<queue>.job<id>.
// The scripts are private to their owner (mode 0700), which makes cupsd run them as root when it
// runs as root, and as the test's user otherwise; either way they can write to the capture folder.
//
// The folder is made under TMPDIR (else /tmp), which must allow running programs: the backends
// live there. Works as root (as CI runs) and as an ordinary user. Every method throws
// std::runtime_error, with the scheduler's error log appended where it helps, when the scheduler
// fails.
class CupsScheduler {
public:
    struct Options {
        bool listenOnLoopback = false;  // also listen on 127.0.0.1 at a free port
        // Also the document types, conversions and filters of /usr/share/cups/mime and
        // /usr/lib/cups/filter (Debian's cups-filters), for queues with a driver.
        bool filters = false;
        // How long the backends take over each job before they keep it, as a slow printer.
        std::chrono::milliseconds backendDelay{0};
    };

    // Starts the scheduler and waits until it answers requests.
    CupsScheduler();
    explicit CupsScheduler(Options options);
    // Stops the scheduler, points libcups back at its default server and removes the folder
    // (kept when the environment variable DALVEK_KEEP_CUPS_FOLDER is set).
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::string SocketPath() const;
    // The loopback TCP port, or 0 when the scheduler listens only on its socket.
    int LoopbackPort() const { return port_; }

    // Adds a raw queue that accepts jobs: deviceUri "capture:/<anything>" for a network-style
    // queue, "parallel:/dev/lpN" for a queue on a parallel port.
    void AddQueue(const std::string& name, const std::string& deviceUri);
    // Adds a queue with a driver, the PPD file ppd (see genericPostScriptPpd), that accepts jobs.
    void AddQueueWithPpd(const std::string& name, const std::string& deviceUri,
                         const std::filesystem::path& ppd);
    // Makes the queue refuse new jobs, as cupsreject does.
    void RejectJobs(const std::string& queue);
    // Waits until no job is pending or printing.
    void WaitUntilIdle(std::chrono::seconds timeout = std::chrono::seconds(30));

    // Every byte that reached the queue's backend, jobs one after another.
    std::string Captured(const std::string& queue) const;
    // Each job's bytes as its backend got them, in job order.
    std::vector<std::string> CapturedJobs(const std::string& queue) const;

    struct Job {
        int id = 0;
        int state = 0;  // ipp_jstate_t
    };
    // Every job of the queue the scheduler remembers (completed and cancelled ones included).
    std::vector<Job> Jobs(const std::string& queue) const;

    // Stops the scheduler now; later calls to the scheduler fail. Safe to call twice.
    void Stop();

    std::string ErrorLog() const;

private:
    void Release();
    void WriteFiles();
    void Spawn();
    void WaitUntilAnswering();
    void IppAdmin(int operation, const std::string& queue, const std::string& deviceUri,
                  const std::filesystem::path& ppd = {});
    [[noreturn]] void Fail(const std::string& what) const;
    void LinkFilters();

    Options options_;
    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::optional<std::string> previousCupsServer_;
};

}  // namespace testsupport
