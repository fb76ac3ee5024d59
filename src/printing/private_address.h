#pragma once
// The shop's own network: which addresses are private.

#include <QHostAddress>

namespace tavrin {

// Whether the address lies in a private IPv4 range (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16). An IPv4 address
// written as IPv6 (::ffff:192.168.1.5) counts as the IPv4 address it carries.
bool isPrivateIPv4(const QHostAddress& address);

}  // namespace tavrin
