#include "support/held_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrin::test {

namespace {

sockaddr_in ipv4(quint32 address, quint16 port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

}  // namespace

HeldPort::HeldPort(Kind kind) {
  const bool udp = kind == Kind::udp;
  fd_ = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // With address reuse on both sides, a socket that is bound (and, for TCP, not listening) leaves another reusing
  // socket free to take the same port; a socket without it, and the kernel's choice of a free port, stay away.
  const int one = 1;
  sockaddr_in any = ipv4(INADDR_ANY, 0);
  socklen_t length = sizeof any;
  bool held = ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
              ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr*>(&any), &length) == 0;
  if (held && udp) {
    // A connected datagram socket is given only what its peer sends: the datagrams sent to the port go to the
    // test's own socket.
    sockaddr_in discard = ipv4(INADDR_LOOPBACK, 9);
    held = ::connect(fd_, reinterpret_cast<sockaddr*>(&discard), sizeof discard) == 0;
  }
  if (!held) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(any.sin_port);
}

HeldPort::~HeldPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tavrin::test
