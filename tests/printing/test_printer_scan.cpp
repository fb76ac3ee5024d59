// Finding network printers: the device's own address among its interfaces, and the sweep of its /24, which the
// tests run on 127.0.0.x only.

#include "core/platform/dev_log.h"
#include "printing/printer_scan.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace tavrin;
using tavrin::test::FakeTcpPrinter;
using tavrin::test::HeldPort;

namespace {

NetInterface nic(const char* name, std::initializer_list<const char*> addresses) {
  NetInterface i{QString::fromUtf8(name), {}};
  for (const char* a : addresses) i.addresses.push_back(QHostAddress(QString::fromUtf8(a)));
  return i;
}

struct OwnAddressCase {
  const char* name;
  QList<NetInterface> interfaces;
  std::optional<const char*> expected;
};

class OwnAddress : public ::testing::TestWithParam<OwnAddressCase> {};

class PrinterScanTest : public tavrin::test::DataTest {};

}  // namespace

TEST_P(OwnAddress, IsTheFirstPrivateAddressPreferringRealAdapters) {
  const auto& c = GetParam();
  const auto own = PrinterScan::pickOwnAddress(c.interfaces);
  if (c.expected) {
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, QString::fromUtf8(*c.expected));
  } else {
    EXPECT_FALSE(own.has_value()) << own->toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, OwnAddress,
    ::testing::Values(
        OwnAddressCase{"OnlyAVirtualAdapterHasOne", {nic("vEthernet (WSL)", {"172.20.64.1"}), nic("Ethernet", {"8.8.4.4"})},
                       "172.20.64.1"},
        OwnAddressCase{"ARealAdapterWins",
                       {nic("VirtualBox Host-Only", {"192.168.56.1"}), nic("Wi-Fi", {"fe80::1", "192.168.1.23"})},
                       "192.168.1.23"},
        OwnAddressCase{"SystemOrderWithinAPass", {nic("eth0", {"10.0.0.7", "192.168.1.9"}), nic("eth1", {"192.168.2.2"})},
                       "10.0.0.7"},
        OwnAddressCase{"LoopbackAndLinkLocalAreLeftOut", {nic("lo", {"127.0.0.1", "::1"}), nic("eth0", {"169.254.3.4"})},
                       std::nullopt},
        OwnAddressCase{"PublicAndIpv6Only", {nic("eth0", {"81.2.69.160", "2001:db8::5"})}, std::nullopt},
        OwnAddressCase{"TheEdgesOf172", {nic("eth0", {"172.15.0.1", "172.32.0.1", "172.31.255.1"})}, "172.31.255.1"},
        OwnAddressCase{"DockerIsVirtual", {nic("docker0", {"172.17.0.1"}), nic("enp3s0", {"10.1.1.4"})}, "10.1.1.4"},
        OwnAddressCase{"NoInterfaces", {}, std::nullopt},
        // An IPv4 address written as IPv6 is no own IPv4 address to sweep around.
        OwnAddressCase{"MappedIsNotOwn", {nic("eth0", {"::ffff:192.168.1.7"}), nic("eth1", {"10.9.8.7"})}, "10.9.8.7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterScanPatterns, VirtualAdapterNamesAreRecognisedInAnyCase) {
  for (const char* name : {"vEthernet (Default Switch)", "VMware Network Adapter VMnet8", "Hyper-V Virtual", "HYPERV",
                           "tap-windows", "tun0", "Docker", "WSL", "Loopback Pseudo-Interface 1", "veth12ab"})
    EXPECT_TRUE(PrinterScan::looksVirtual(QString::fromUtf8(name))) << name;
  for (const char* name : {"Ethernet", "Wi-Fi", "eth0", "wlan0", "enp3s0"})
    EXPECT_FALSE(PrinterScan::looksVirtual(QString::fromUtf8(name))) << name;
}

TEST_F(PrinterScanTest, SweepListsTheAddressesThatTookTheConnectionByTheirLastNumber) {
  // Printers on three loopback addresses with one port; one more on the device's own address, which is skipped.
  // The port is held on every address for the whole test: a port found free on one address may be another
  // program's on the next.
  const HeldPort held;
  ASSERT_TRUE(held.held());
  const quint16 port = held.port();
  FakeTcpPrinter p200(QHostAddress(QStringLiteral("127.0.0.200")), port);
  FakeTcpPrinter p5(QHostAddress(QStringLiteral("127.0.0.5")), port);
  FakeTcpPrinter p40(QHostAddress(QStringLiteral("127.0.0.40")), port);
  FakeTcpPrinter own(QHostAddress(QStringLiteral("127.0.0.1")), port);
  ASSERT_TRUE(p200.listening() && p5.listening() && p40.listening() && own.listening());

  // Every loopback address answers at once, taking the knock or refusing it: the time-out only bounds an address
  // that stays silent, and a loaded machine must not turn a slow answer into a missing printer.
  const PrinterScan scan(log(), {.ownAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); },
                                 .knockTimeoutMs = 10000});
  const QStringList found = QCoro::waitFor(scan.sweep(port));
  EXPECT_EQ(found, (QStringList{QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.40"), QStringLiteral("127.0.0.200")}));
  EXPECT_TRUE(own.connections().isEmpty());
  // A knock is a bare connection: no bytes reach a printer.
  ASSERT_TRUE(p5.waitForFinished(1, 2000));
  EXPECT_EQ(p5.connections(), QList<QByteArray>{QByteArray()});
}

TEST_F(PrinterScanTest, SweepWithoutAPrivateAddressFindsNothing) {
  int listed = 0;
  const PrinterScan scan(log(), {.interfaces = [&listed] {
                                   ++listed;
                                   return QList<NetInterface>{nic("eth0", {"81.2.69.160", "2001:db8::5"})};
                                 }});
  EXPECT_TRUE(QCoro::waitFor(scan.sweep()).isEmpty());
  EXPECT_EQ(listed, 1);
}

TEST_F(PrinterScanTest, AFailingInterfaceListCountsAsNoAddressAndIsLogged) {
  const PrinterScan scan(log(), {.interfaces = []() -> QList<NetInterface> { throw std::runtime_error("no list"); }});
  EXPECT_FALSE(scan.ownAddress().has_value());
  EXPECT_TRUE(QCoro::waitFor(scan.sweep()).isEmpty());
  int logged = 0;
  for (const auto& line : log().lines())
    if (line.message == QLatin1String("network interfaces could not be listed") && line.detail == "no list" &&
        line.level == LogLevel::warn)
      ++logged;
  EXPECT_EQ(logged, 2);
}

TEST_F(PrinterScanTest, NamedAddressesAreTheOnlyOnesKnockedAt) {
  FakeTcpPrinter named(QHostAddress(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(named.listening());
  FakeTcpPrinter neighbour(QHostAddress(QStringLiteral("127.0.0.7")), named.port());
  ASSERT_TRUE(neighbour.listening());
  int asked = 0;
  const PrinterScan scan(log(), {.interfaces = [&asked] {
                                   ++asked;
                                   return QList<NetInterface>{};
                                 },
                                 .addresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; }});
  EXPECT_EQ(QCoro::waitFor(scan.sweep(named.port())), QStringList{QStringLiteral("127.0.0.1")});
  ASSERT_TRUE(named.waitForFinished(1, 2000));
  EXPECT_TRUE(neighbour.connections().isEmpty());
  // The device's own address is not asked for: the named list stands on its own.
  EXPECT_EQ(asked, 0);
}
