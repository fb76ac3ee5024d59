// The port a test holds: nothing answers on it, nobody else can bind it, and a listener of the test's own can take
// it and let it go again as often as it likes.
#include "support/held_port.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using tavrin::test::HeldPort;

namespace {

// Whether a connection to the port on 127.0.0.1 is taken (false when it is refused).
bool answers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(5000);
}

// errno of a plain bind (no address reuse) to the port on 127.0.0.1, or 0 when it succeeded.
int plainBind(quint16 port, int type = SOCK_STREAM) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

}  // namespace

TEST(HeldPort, RefusesConnectionsKeepsOthersOutAndLetsOwnListenersInAgainAndAgain) {
  HeldPort held;
  ASSERT_TRUE(held.held());
  EXPECT_FALSE(answers(held.port()));
  EXPECT_EQ(plainBind(held.port()), EADDRINUSE);
  for (int round = 0; round < 2; ++round) {
    QTcpServer own;
    ASSERT_TRUE(own.listen(QHostAddress::LocalHost, held.port())) << own.errorString().toStdString();
    // While it listens, a second listener cannot.
    QTcpServer second;
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, held.port()));
    EXPECT_TRUE(answers(held.port()));
    own.close();
    EXPECT_FALSE(answers(held.port()));
    EXPECT_EQ(plainBind(held.port()), EADDRINUSE);
  }
}

TEST(HeldPort, AUdpPortIsKeptFromOthersAndEveryDatagramReachesTheTestsOwnSocket) {
  HeldPort held(HeldPort::Kind::udp);
  ASSERT_TRUE(held.held());
  EXPECT_EQ(plainBind(held.port(), SOCK_DGRAM), EADDRINUSE);
  QUdpSocket own;
  ASSERT_TRUE(own.bind(QHostAddress::AnyIPv4, held.port(), QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
      << own.errorString().toStdString();
  QUdpSocket shout;
  constexpr int kSent = 20;
  for (int i = 0; i < kSent; ++i) shout.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, held.port());
  int got = 0;
  while (got < kSent && own.waitForReadyRead(5000))
    while (own.hasPendingDatagrams()) {
      EXPECT_EQ(own.receiveDatagram().data(), QByteArray::number(got));
      ++got;
    }
  EXPECT_EQ(got, kSent);
}
