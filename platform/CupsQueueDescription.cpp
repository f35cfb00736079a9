/*
 * Asks a server about one queue with a single IPP request and copies the answer into a
 * QueueDescription. A failed connection or request throws, while an attribute the server leaves
 * out just leaves its field as it was initialised.
 */
#include "platform/CupsQueueDescription.h"

#include <stdexcept>

namespace platform {

QueueDescription cupsQueueDescription(const CupsServerAddress& server, const std::string& queue,
                                      const std::string& label) {
    const cups::HttpPtr http = cups::connectTo(server);
    if (!http) {
        throw std::runtime_error(cups::failure(label));
    }
    // Naming the wanted attributes spares the server from sending all the others.
    static const char* const kWanted[] = {"printer-make-and-model", "document-format-supported"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = cups::printerUri(queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const std::string resource = "/printers/" + queue;
    // The call frees request; the response is owned here and outlives the reads below.
    const cups::IppPtr response(cupsDoRequest(http.get(), request, resource.c_str()));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        throw std::runtime_error(cups::failure(label));
    }

    QueueDescription description;
    // IPP_TAG_ZERO matches the attribute whatever its value type.
    if (ipp_attribute_t* model =
            ippFindAttribute(response.get(), "printer-make-and-model", IPP_TAG_ZERO)) {
        // Text from ippGetString belongs to the response, so it is copied before that is freed.
        if (const char* text = ippGetString(model, 0, nullptr)) {
            description.makeAndModel = text;
        }
    }
    if (ipp_attribute_t* formats =
            ippFindAttribute(response.get(), "document-format-supported", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(formats); ++i) {
            if (const char* format = ippGetString(formats, i, nullptr)) {
                description.documentFormats.emplace_back(format);
            }
        }
    }
    return description;
}

}  // namespace platform
