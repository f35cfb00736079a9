/*
 * Turns a destination name into an open print destination. Open tries the name as LPT1 first, then
 * splits it as a network path, and throws for any other text. The host of a path picks the server,
 * and exceptions from CupsPrintoutJob::Start pass through unchanged.
 */
#include "platform/CupsDestinationOpener.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "platform/CupsPrintoutJob.h"
#include "platform/CupsQueues.h"
#include "platform/DeviceDestination.h"

namespace platform {
namespace {

bool sameHost(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because std::tolower is undefined for negative char values.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isDefaultServer(std::string_view host) {
    if (sameHost(host, "localhost") || sameHost(host, cupsServerHost())) {
        return true;
    }
    // One byte is held back from gethostname so that a name cut short still ends in a zero.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && sameHost(host, name);
}

struct NetworkPath {
    std::string host;
    std::string queue;
};

// "\\host\queue"; a queue name never holds a backslash.
std::optional<NetworkPath> parseNetworkPath(std::string_view name) {
    if (!name.starts_with("\\\\")) {
        return std::nullopt;
    }
    name.remove_prefix(2);
    // Needs a non-empty host and exactly one separator after it: \\srv\laser gives srv and laser,
    // while \\srv, \\\laser and \\srv\a\b give nothing.
    const auto separator = name.find('\\');
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    const auto queue = name.substr(separator + 1);
    if (queue.empty() || queue.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    return NetworkPath{std::string(name.substr(0, separator)), std::string(queue)};
}

}  // namespace

CupsDestinationOpener::CupsDestinationOpener(std::string parallelDevice)
    : parallelDevice_(std::move(parallelDevice)) {}

std::unique_ptr<print::Destination> CupsDestinationOpener::Open(const std::string& name) {
    if (name == "LPT1") {
        for (const auto& queue : cupsQueues()) {
            // Tests for a value, not for a non-zero number, so port 0 counts like any other. If
            // Start throws, the device is not tried.
            if (parallelPortNumber(queue.deviceUri)) {
                return CupsPrintoutJob::Start(CupsServerAddress::Default(), queue.name,
                                      name + " (" + queue.name + ")");
            }
        }
        return DeviceDestination::Open(parallelDevice_);
    }
    const auto path = parseNetworkPath(name);
    if (!path) {
        throw std::runtime_error("Destino de impressão desconhecido: \"" + name + "\"");
    }
    if (isDefaultServer(path->host)) {
        return CupsPrintoutJob::Start(CupsServerAddress::Default(), path->queue, name);
    }
    return CupsPrintoutJob::Start({path->host, ippPort()}, path->queue, name);
}

}  // namespace platform
