/*
 * Sorts a print queue into raw or PDF from its reported model and formats. Both public functions
 * compare texts trimmed and without regard to case, so stray blanks or capitals do not change the
 * result.
 */
#include "platform/QueueKind.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {
namespace {

std::string_view trimmed(std::string_view text) {
    // isspace() is undefined for most negative values, which a plain char can hold; the cast
    // prevents them.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameText(std::string_view a, std::string_view b) {
    // Sizes are compared first, since std::equal would otherwise read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isRawFormat(std::string_view format) {
    return sameText(format, "application/octet-stream") ||
           sameText(format, "application/vnd.cups-raw");
}

}  // namespace

QueueKind queueKind(const QueueDescription& queue) {
    const std::string_view model = trimmed(queue.makeAndModel);
    if (model.empty() || sameText(model, "Local Raw Printer")) {
        return QueueKind::Raw;
    }
    const auto& formats = queue.documentFormats;
    // all_of() is true for an empty list, so the empty() test is what sends a queue with a
    // driver's model but no formats to Pdf. One format beyond the raw ones, such as
    // application/pdf beside application/octet-stream, also gives Pdf.
    if (!formats.empty() && std::all_of(formats.begin(), formats.end(), [](const std::string& f) {
            return isRawFormat(trimmed(f));
        })) {
        return QueueKind::Raw;
    }
    return QueueKind::Pdf;
}

bool acceptsPdf(const QueueDescription& queue) {
    const auto& formats = queue.documentFormats;
    // Independent of queueKind(): a queue with neither model nor formats is Raw there, yet true
    // here.
    return formats.empty() || std::any_of(formats.begin(), formats.end(), [](const std::string& f) {
               return sameText(trimmed(f), "application/pdf");
           });
}

}  // namespace platform
