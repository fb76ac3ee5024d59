#pragma once
// Hosts that the cloud names (the hub server, the hub till and its standby) are joined into addresses such as
// "http://{host}:{port}/healthz" and "ws://{host}:{port}". Only a plain host name or an IP address is taken, so a
// value such as "evil.example/x?" or "user@host" can never change the path, the scheme or the peer of a request.

#include <QString>
#include <optional>

namespace tavrin {

// The host, trimmed (an IPv6 address without its brackets), when it is a DNS host name (labels of letters, digits,
// "-" and "_", at most 63 characters each and 253 in all, not beginning or ending with "-"), an IPv4 address or an
// IPv6 address without a zone; nullopt otherwise.
std::optional<QString> plainHost(const QString& text);

// The host as it stands in an address: an IPv6 address in brackets, any other host as it is.
QString hostInAddress(const QString& host);

}  // namespace tavrin
