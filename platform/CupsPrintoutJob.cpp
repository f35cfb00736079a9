/*
 * Decides what a queue gets before creating a job there: the description is asked first, over a
 * connection of its own, and the kind drawn from it fixes both the document format and what Kind()
 * tells the caller.
 */
#include "platform/CupsPrintoutJob.h"

#include <stdexcept>

#include "platform/CupsQueueDescription.h"

namespace platform {

std::unique_ptr<CupsPrintoutJob> CupsPrintoutJob::Start(const CupsServerAddress& server,
                                                        const std::string& queue,
                                                        const std::string& label) {
    const QueueDescription description = cupsQueueDescription(server, queue, label);
    const QueueKind kind = queueKind(description);
    // Checked before CupsJob::Start, so a refusal leaves no job behind on the server.
    if (kind == QueueKind::Pdf && !acceptsPdf(description)) {
        throw std::runtime_error(label +
                                 ": a impressora não aceita documentos PDF; instale os filtros "
                                 "de impressão do CUPS (pacote cups-filters)");
    }
    auto job = CupsJob::Start(server, queue, label,
                              kind == QueueKind::Raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF);
    return std::unique_ptr<CupsPrintoutJob>(new CupsPrintoutJob(kind, std::move(job)));
}

}  // namespace platform
