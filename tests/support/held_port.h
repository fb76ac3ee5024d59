#pragma once
// A port a test holds for as long as it lives, so that no other program is given it: neither a socket asking for
// any free port nor the own end of a connection.
//
// A TCP port is bound on every IPv4 address, with address reuse, and never listens: connections to it are refused,
// while a listener of this process that reuses addresses, as Qt's QTcpServer does, can still listen on it, on any one
// address, and let it go again. A UDP port is bound the same way and connected to the discard port, so that it takes
// none of the datagrams sent to the port, while a socket of this process that shares the address
// (QAbstractSocket::ShareAddress) can bind it and receives them all.
//
// A port let go by closing a listener may be given to anybody a moment later (the suite runs many programs side by
// side). A test that needs a port nothing answers on, or a port that the code under test takes after another
// listener let it go, holds it with this instead.

#include <QtGlobal>

namespace tavrin::test {

class HeldPort {
 public:
  enum class Kind { tcp, udp };
  // Any free port.
  explicit HeldPort(Kind kind = Kind::tcp);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // 0 when no port could be had.
  quint16 port() const { return port_; }
  bool held() const { return port_ != 0; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace tavrin::test
