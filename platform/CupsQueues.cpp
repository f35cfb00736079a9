/*
 * Reads the queues of the default CUPS server and works out how each is shown. The device URI
 * decides between the two forms: parallelPortNumber finds a port number in it or nothing, and
 * cupsDisplayName builds a port name or a network path from that. cupsServerHost supplies the host
 * for such a path.
 */
#include "platform/CupsQueues.h"

#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/CupsHandles.h"

namespace platform {

std::vector<CupsQueue> cupsQueues() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Takes ownership at once, so the array is freed even if filling queues throws.
    const cups::DestList list(count, dests);

    std::vector<CupsQueue> queues;
    for (int i = 0; i < list.size(); ++i) {
        const cups_dest_t& dest = list[i];
        if (dest.instance != nullptr || dest.name == nullptr) {
            continue;
        }
        const char* uri = cupsGetOption("device-uri", dest.num_options, dest.options);
        queues.push_back({dest.name, uri != nullptr ? uri : ""});
    }
    return queues;
}

std::optional<unsigned> parallelPortNumber(std::string_view deviceUri) {
    constexpr std::string_view kScheme = "parallel:";
    if (deviceUri.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), deviceUri.begin(), [](char a, char b) {
            // kScheme is in lower case already, so folding b alone ignores case.
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        return std::nullopt;
    }
    std::string_view path = deviceUri.substr(kScheme.size());
    // Options are cut off before the trailing digits are sought: parallel:/dev/lp1?x leaves
    // /dev/lp1, whose tail 1 gives port 1, shown as LPT2.
    path = path.substr(0, path.find_first_of("?#"));
    std::size_t digits = path.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(path[digits - 1]))) {
        --digits;
    }
    unsigned number = 0;
    const auto tail = path.substr(digits);
    const auto result = std::from_chars(tail.data(), tail.data() + tail.size(), number);
    if (result.ec != std::errc{}) {
        return 0u;  // no digits, or more than a port number can be: the first port
    }
    return number;
}

std::string cupsServerHost() {
    const char* server = cupsServer();
    // A leading slash means a socket path.
    if (server == nullptr || server[0] == '\0' || server[0] == '/') {
        return "localhost";
    }
    std::string_view host = server;
    if (host.front() == '[') {
        // [address]:port
        const auto close = host.find(']');
        return std::string(
            host.substr(0, close == std::string_view::npos ? host.size() : close + 1));
    }
    // Only a lone colon is taken as a port separator: print:631 becomes print, while ::1 stays
    // whole.
    if (const auto colon = host.find(':');
        colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return std::string(host);
}

std::string cupsDisplayName(const CupsQueue& queue, std::string_view host) {
    if (const auto port = parallelPortNumber(queue.deviceUri)) {
        // Widened before adding, so the largest unsigned value does not wrap to 0.
        return queue.name + " em LPT" + std::to_string(static_cast<unsigned long long>(*port) + 1) +
               ":";
    }
    std::string path = "\\\\";
    path += host;
    path += '\\';
    path += queue.name;
    return path;
}

}  // namespace platform
