/*
 * Carries one document to a CUPS queue over one HTTP connection: Start creates the job and opens
 * its document, Write streams bytes into that open request, and Close ends it. An object exists
 * only once its document has been opened, so the other methods rely on http_ and jobId_ being set.
 * closed_ turns true only after the server accepts the end of the document, so a failed Write or
 * Close leaves the job to be cancelled by the destructor.
 */
#include "platform/CupsJob.h"

#include <stdexcept>

namespace platform {
namespace {

constexpr const char* kJobName = "Ficha";
// Cancelling runs while a failure is on its way to the operator: it must not hold it long.
constexpr int kCancelConnectTimeoutMs = 5000;

using cups::connectTo;
using cups::printerUri;

// Needs a connection of its own, because the job's may be stuck in the middle of a document. The
// result is ignored: if the server cannot be reached, the job stays there.
void cancelJob(const CupsServerAddress& server, const std::string& queue, int jobId) {
    const cups::HttpPtr http = connectTo(server, kCancelConnectTimeoutMs);
    if (http) {
        cupsCancelJob2(http.get(), queue.c_str(), jobId, 0);
    }
}

}  // namespace

CupsJob::CupsJob(CupsServerAddress server, std::string queue, std::string label, cups::HttpPtr http,
                 int jobId)
    : server_(std::move(server)),
      queue_(std::move(queue)),
      label_(std::move(label)),
      http_(std::move(http)),
      jobId_(jobId) {}

std::unique_ptr<CupsJob> CupsJob::Start(const CupsServerAddress& server, const std::string& queue,
                                        const std::string& label, const char* documentFormat) {
    cups::HttpPtr http = connectTo(server);
    if (!http) {
        throw std::runtime_error(cups::failure(label));
    }

    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    const std::string uri = printerUri(queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    const std::string resource = "/printers/" + queue;
    // cupsDoRequest frees the request itself, so only the response needs an owner.
    const cups::IppPtr response(cupsDoRequest(http.get(), request, resource.c_str()));
    // Success codes 0 to 2 pass, so a job created with some attributes ignored or substituted
    // still counts.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        throw std::runtime_error(cups::failure(label));
    }
    ipp_attribute_t* id =
        response ? ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    if (id == nullptr) {
        throw std::runtime_error(label + ": o servidor não informou o número do trabalho");
    }
    const int jobId = ippGetInteger(id, 0);

    if (cupsStartDocument(http.get(), queue.c_str(), jobId, kJobName, documentFormat, 1) !=
        HTTP_STATUS_CONTINUE) {
        // The text is taken first: dropping the connection loses its error, and cancelling
        // overwrites CUPS's last one.
        const std::string failure = cups::failure(label, http.get());
        http.reset();
        cancelJob(server, queue, jobId);
        throw std::runtime_error(failure);
    }
    return std::unique_ptr<CupsJob>(new CupsJob(server, queue, label, std::move(http), jobId));
}

void CupsJob::Write(std::string_view bytes) {
    if (closed_) {
        throw std::logic_error("CupsJob::Write after Close");
    }
    // In a chunked HTTP body a zero-length chunk marks the end, so an empty write must not reach
    // the connection.
    if (bytes.empty()) {
        return;
    }
    if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        throw std::runtime_error(cups::failure(label_, http_.get()));
    }
}

void CupsJob::Close() {
    if (closed_) {
        return;
    }
    if (cupsFinishDocument(http_.get(), queue_.c_str()) > IPP_STATUS_OK_CONFLICTING) {
        throw std::runtime_error(cups::failure(label_, http_.get()));
    }
    closed_ = true;
}

CupsJob::~CupsJob() {
    if (!closed_) {
        // Dropping the connection breaks the document off; then the job goes.
        http_.reset();
        cancelJob(server_, queue_, jobId_);
    }
}

}  // namespace platform
