/*
 * Listens on a loopback port but never calls accept: the kernel completes each handshake from the
 * backlog, so a client sees a connection on which no byte ever arrives.
 */
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

// A peer that takes the TCP connection and never answers: a host that hangs.
class SilentPeer {
  public:
    SilentPeer() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Port 0 lets the kernel choose, and getsockname must follow bind to learn which port that
        // was.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentPeer() { close(fd_); }
    int Port() const { return port_; }

  private:
    int fd_;
    int port_ = 0;
};

}  // namespace testsupport
