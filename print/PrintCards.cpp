#include "print/PrintCards.h"

#include <exception>
#include <memory>

#include "print/CardLayout.h"

namespace print {

PrintoutReport printCards(CardSource& cards, const std::optional<std::string>& nomeEmpresa,
                          DestinationOpener& opener, const std::string& destination) {
    PrintoutReport report;
    // A 64-bit count: the group of three never slips, however many cards there are.
    std::uint64_t counter = 0;
    std::string bytes;
    while (!cards.AtEnd()) {
        ++counter;

        std::unique_ptr<Destination> stream;
        try {
            stream = opener.Open(destination);
        } catch (const std::exception& e) {
            report.openFailedAtCard = counter;
            report.openFailure = e.what();
            return report;
        }
        if (!stream) {
            report.openFailedAtCard = counter;
            report.openFailure = "o destino \"" + destination + "\" não foi aberto";
            return report;
        }

        bytes.clear();
        appendCardLayout(bytes, cards.Current(), nomeEmpresa);
        if (counter % 3 == 0) {
            for (int i = 0; i < 3; ++i) {
                bytes += kLineEnd;
            }
        }
        stream->Write(bytes);
        stream->Close();
        ++report.cardsPrinted;

        cards.Next();
    }
    return report;
}

}  // namespace print
