#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/CupsConnection.h"
#include "platform/CupsHandles.h"
#include "print/Destination.h"

namespace platform {

// One CUPS job with one document, sent as it is written: raw by default (CUPS_FORMAT_RAW, no
// filters), or of another MIME type that the scheduler's filters convert for the printer.
// The job has a connection of its own, so a job that breaks off never disturbs the next.
class CupsJob final : public print::Destination {
public:
    // Creates the job on queue of server and starts its document of documentFormat; label
    // names the destination in failure texts.
    // Throws std::runtime_error with label and CUPS's text when the server cannot be reached,
    // the queue does not exist or does not accept jobs.
    static std::unique_ptr<CupsJob> Start(const CupsServerAddress& server, const std::string& queue,
                                          const std::string& label,
                                          const char* documentFormat = CUPS_FORMAT_RAW);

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
