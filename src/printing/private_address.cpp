/*
 * Reduces an address to its IPv4 value and tests that against three fixed subnets; an address with
 * no IPv4 form, such as fe80::1, is not private.
 */
#include "printing/private_address.h"

namespace tavrin {

bool isPrivateIPv4(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);  // also unwraps an IPv4-mapped IPv6 address
  if (!isV4) return false;
  const QHostAddress a(v4);
  static const QHostAddress ten(QStringLiteral("10.0.0.0"));
  static const QHostAddress oneSevenTwo(QStringLiteral("172.16.0.0"));
  static const QHostAddress oneNineTwo(QStringLiteral("192.168.0.0"));
  return a.isInSubnet(ten, 8) || a.isInSubnet(oneSevenTwo, 12) || a.isInSubnet(oneNineTwo, 16);
}

}  // namespace tavrin
