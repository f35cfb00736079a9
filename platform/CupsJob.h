#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/CupsHandles.h"
#include "print/Destination.h"

namespace platform {

// Where a CUPS server answers: a host name or the path of its local socket, and a port.
struct CupsServerAddress {
    std::string host;
    int port = 0;

    // The server the default connection uses: cupsServer() (which honours CUPS_SERVER) on
    // ippPort().
    static CupsServerAddress Default();
};

// One raw CUPS job (CUPS_FORMAT_RAW, no filters) with one document, sent as it is written.
// The job has a connection of its own, so a job that breaks off never disturbs the next.
class CupsJob final : public print::Destination {
public:
    // Creates the job on queue of server and starts its document; label names the destination
    // in failure texts.
    // Throws std::runtime_error with label and CUPS's text when the server cannot be reached,
    // the queue does not exist or does not accept jobs.
    static std::unique_ptr<CupsJob> Start(const CupsServerAddress& server, const std::string& queue,
                                          const std::string& label);

    // Throws std::runtime_error with CUPS's text when the bytes cannot be sent.
    void Write(std::string_view bytes) override;
    // Ends the document, which lets the job print. Throws std::runtime_error with CUPS's text
    // when the server does not take it.
    void Close() override;
    // A job that was not closed is cancelled: nothing of it prints.
    ~CupsJob() override;

    int JobId() const { return jobId_; }

private:
    CupsJob(CupsServerAddress server, std::string queue, std::string label, cups::HttpPtr http,
            int jobId);

    CupsServerAddress server_;
    std::string queue_;
    std::string label_;
    cups::HttpPtr http_;
    int jobId_ = 0;
    bool closed_ = false;
};

}  // namespace platform
