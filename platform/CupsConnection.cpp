#include "platform/CupsConnection.h"

#include <cstring>

namespace platform {

CupsServerAddress CupsServerAddress::Default() {
    return {cupsServer(), ippPort()};
}

namespace cups {

HttpPtr connectTo(const CupsServerAddress& server, int timeoutMs) {
    return HttpPtr(httpConnect2(server.host.c_str(), server.port, nullptr, AF_UNSPEC,
                                cupsEncryption(), 1, timeoutMs, nullptr));
}

std::string printerUri(const std::string& queue) {
    // The scheduler finds the queue by the resource; the host part is not looked at (libcups
    // itself writes "localhost" there).
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    return uri;
}

std::string failure(const std::string& what, http_t* http) {
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        return what + ": " + cupsLastErrorString();
    }
    if (http != nullptr && httpError(http) != 0) {
        return what + ": " + std::strerror(httpError(http));
    }
    return what + ": a conexão com o serviço de impressão foi interrompida";
}

}  // namespace cups
}  // namespace platform
