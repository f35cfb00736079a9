#pragma once

#include <string>

#include "platform/CupsHandles.h"

namespace platform {

// Where a CUPS server answers: a host name or the path of its local socket, and a port.
struct CupsServerAddress {
    std::string host;
    int port = 0;

    // The server the default connection uses: cupsServer() (which honours CUPS_SERVER) on
    // ippPort().
    static CupsServerAddress Default();
};

namespace cups {

// A connection of its own to server, or null (with cupsLastErrorString() saying why) when the
// server cannot be reached within timeoutMs.
HttpPtr connectTo(const CupsServerAddress& server, int timeoutMs = 30000);

// The IPP address of a queue, as requests name it.
std::string printerUri(const std::string& queue);

// what, ": " and CUPS's text of the last failure. A failure of the connection itself (the
// scheduler gone while a document was being sent) leaves no IPP status behind, and CUPS's text
// would then read "successful-ok": the connection's own error (from http, when given) is told
// instead, or that the connection broke off.
std::string failure(const std::string& what, http_t* http = nullptr);

}  // namespace cups
}  // namespace platform
