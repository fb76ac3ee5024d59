/*
 * Finds hosts on the device's own /24 that accept a TCP connection on a given port. A sweep asks
 * candidates() for the addresses, which builds them from ownAddress(), which in turn falls back to
 * pickOwnAddress() over the interface list. The functions in Network can replace the address list,
 * the own address or the interface list. An interface list that throws is logged and ends as an
 * empty sweep, not as a failure.
 */
#include "printing/printer_scan.h"

#include "core/platform/dev_log.h"
#include "printing/private_address.h"
#include "printing/tcp_wait.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <exception>
#include <vector>

namespace tavrin {

namespace {

QList<NetInterface> systemInterfaces() {
  QList<NetInterface> out;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    NetInterface i{nic.name(), {}};
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) i.addresses.push_back(entry.ip());
    out.push_back(std::move(i));
  }
  return out;
}

// Whether host:port takes a connection within the time-out; the connection is dropped at once.
QCoro::Task<bool> knock(QString host, int port, int timeoutMs) {
  tcp::Owned<QTcpSocket> socket(new QTcpSocket);
  socket->connectToHost(QHostAddress(host), quint16(port));
  // The state is checked first because a connection that is already up gives no later connected
  // event to wait for.
  bool took = socket->state() == QAbstractSocket::ConnectedState;
  if (!took) took = co_await tcp::wait(socket.get(), {.connected = true}, timeoutMs) == tcp::Event::connected;
  socket->abort();
  co_return took;
}

// Sorting on this number puts a host ending in .9 before one ending in .10, which plain text order
// would reverse. A last part that is no number counts as 0.
int lastNumber(const QString& address) { return address.section(QLatin1Char('.'), -1).toInt(); }

}  // namespace

PrinterScan::PrinterScan(DevLog& log, Network network) : log_(log), network_(std::move(network)) {
  // Filled in once here, so ownAddress() can call it without checking for an empty function.
  if (!network_.interfaces) network_.interfaces = systemInterfaces;
}

bool PrinterScan::looksVirtual(const QString& interfaceName) {
  // The pattern matches anywhere in the name and in either case: "vEthernet" is caught by "veth",
  // "docker0" by "docker".
  static const QRegularExpression pattern(
      QStringLiteral("v(eth|irtual)|hyper-?v|vmware|vbox|loopback|tap|tun|docker|wsl"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern.match(interfaceName).hasMatch();
}

std::optional<QString> PrinterScan::pickOwnAddress(const QList<NetInterface>& interfaces) {
  for (const bool virtualPass : {false, true}) {
    for (const NetInterface& nic : interfaces) {
      if (looksVirtual(nic.name) != virtualPass) continue;
      for (const QHostAddress& address : nic.addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        if (address.isLoopback() || address.isLinkLocal()) continue;
        if (isPrivateIPv4(address)) return address.toString();
      }
    }
  }
  return std::nullopt;
}

std::optional<QString> PrinterScan::ownAddress() const {
  try {
    if (network_.ownAddress) return network_.ownAddress();
    return pickOwnAddress(network_.interfaces());
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("print"), QStringLiteral("network interfaces could not be listed"),
             QString::fromUtf8(e.what()), LogLevel::warn);
  }
  return std::nullopt;
}

QStringList PrinterScan::candidates() const {
  if (network_.addresses) return network_.addresses();
  const auto own = ownAddress();
  if (!own) return {};
  const QString prefix = own->left(own->lastIndexOf(QLatin1Char('.')));
  QStringList out;
  out.reserve(253);
  // Numbers 0 and 255 are the network and broadcast addresses of a /24. Without the own address,
  // 253 of the 254 hosts remain.
  for (int n = 1; n <= 254; ++n) {
    const QString address = prefix + QLatin1Char('.') + QString::number(n);
    if (address != *own) out.push_back(address);
  }
  return out;
}

QCoro::Task<QStringList> PrinterScan::sweep(int port) const {
  const QStringList addresses = candidates();
  if (addresses.isEmpty()) co_return QStringList{};

  // Every knock starts at once; they run together, so a sweep takes little more than one time-out.
  std::vector<std::pair<QString, QCoro::Task<bool>>> knocks;
  knocks.reserve(std::size_t(addresses.size()));
  for (const QString& address : addresses) knocks.emplace_back(address, knock(address, port, network_.knockTimeoutMs));
  // The knocks hold everything they need: nothing of this object is used from here on.
  QStringList found;
  // Waiting in list order costs no extra time: a knock that ended earlier just hands over its
  // result.
  for (auto& [address, task] : knocks)
    if (co_await std::move(task)) found.push_back(address);
  std::sort(found.begin(), found.end(),
            [](const QString& a, const QString& b) { return lastNumber(a) < lastNumber(b); });
  co_return found;
}

}  // namespace tavrin
