/*
 * Finds a port by binding a throwaway socket, reading back the number it got and closing it again,
 * so nothing is held for the caller.
 */
#include "net/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The zeroed sin_port asks for any port; getsockname then overwrites address with the real
    // one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    // close may change errno, so the cause is kept first for the message.
    const int err = errno;
    close(fd);
    if (port == 0) {
        throw std::runtime_error(std::string("no free loopback port: ") + std::strerror(err));
    }
    return port;
}

}  // namespace testsupport
