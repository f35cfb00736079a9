/*
 * Feeds cards one by one through a writer into an open job and turns a std::exception from either
 * into a report.
 */
#include "print/JobPrintout.h"

#include <exception>

namespace print {

JobReport sendAsOneJob(CardSource& cards, CardWriter& writer, Destination& job) {
    JobReport report;
    while (!cards.AtEnd()) {
        const calc::CardRow card = cards.Current();
        try {
            writer.AddCard(card);
        } catch (const std::exception& e) {
            report.failure = e.what();
            break;
        }
        // This is the writer's running total, so a writer that already held cards would count
        // those too.
        report.cardsSent = writer.CardsWritten();
        cards.Next();
    }
    if (!report.failure) {
        try {
            writer.Finish();
            job.Close();
        } catch (const std::exception& e) {
            report.failure = e.what();
        }
    }
    return report;
}

}  // namespace print
