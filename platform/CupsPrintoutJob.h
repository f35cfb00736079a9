#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/CupsJob.h"
#include "print/Destination.h"
#include "platform/QueueKind.h"

namespace platform {

// A whole printout as one CUPS job, so that a printout of any length needs one place in the
// scheduler's queue and prints whole or not at all. What the job carries follows from what the
// queue says of itself (queueKind): the dot-matrix bytes for a raw queue, a PDF document
// (application/pdf, converted by the scheduler's filters) for every other.
class CupsPrintoutJob final : public print::Destination {
public:
    // Asks queue of server what it takes and creates the job; label names the destination in
    // failure texts.
    // Throws std::runtime_error with label and CUPS's text when the server cannot be reached,
    // the queue does not exist or does not accept jobs, and with a Portuguese text when a queue
    // with a driver takes no PDF (the scheduler lacks its filters).
    static std::unique_ptr<CupsPrintoutJob> Start(const CupsServerAddress& server,
                                                  const std::string& queue,
                                                  const std::string& label);

    // What the job is to carry.
    QueueKind Kind() const override { return kind_; }

    // Throws std::runtime_error with CUPS's text when the bytes cannot be sent.
    void Write(std::string_view bytes) override { job_->Write(bytes); }
    // Ends the document, which lets the job print. Throws std::runtime_error with CUPS's text
    // when the server does not take it.
    void Close() override { job_->Close(); }
    // A job that was not closed is cancelled: nothing of it prints.
    ~CupsPrintoutJob() override = default;

    int JobId() const { return job_->JobId(); }

private:
    CupsPrintoutJob(QueueKind kind, std::unique_ptr<CupsJob> job)
        : kind_(kind), job_(std::move(job)) {}

    QueueKind kind_;
    std::unique_ptr<CupsJob> job_;
};

}  // namespace platform
