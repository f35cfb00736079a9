/*
 * Runs a printout from the opened destination to the final report. An empty source ends it early
 * with the default report; otherwise the writer made for the job's kind gets the cards through
 * sendAsOneJob, whose result is copied into the report.
 */
#include "print/PrintCards.h"

#include <exception>
#include <memory>

#include "print/JobPrintout.h"

namespace print {

PrintoutReport printCards(CardSource& cards, const std::optional<std::string>& nomeEmpresa,
                          DestinationOpener& opener, const std::string& destination,
                          const CardWriterFactory& writers) {
    PrintoutReport report;
    if (cards.AtEnd()) {
        return report;
    }

    std::unique_ptr<Destination> job;
    try {
        job = opener.Open(destination);
    } catch (const std::exception& e) {
        report.failure = e.what();
    }
    // Covers an opener that throws and one that returns null; the standard sentence fills in only
    // when no exception text is there.
    if (!job) {
        report.outcome = PrintoutReport::Outcome::NotOpened;
        if (report.failure.empty()) {
            report.failure = "o destino \"" + destination + "\" não foi aberto";
        }
        return report;
    }

    // Declared after the job, so that the writer ends before the job it writes into.
    const std::unique_ptr<CardWriter> writer =
        writers(job->Kind(), [&job](std::string_view bytes) { job->Write(bytes); }, nomeEmpresa);
    const JobReport sent = sendAsOneJob(cards, *writer, *job);
    report.cardsSent = sent.cardsSent;
    if (!sent.Complete()) {
        report.outcome = PrintoutReport::Outcome::FailedPartWay;
        report.failure = *sent.failure;
    }
    return report;
}

}  // namespace print
