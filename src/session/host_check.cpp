/*
 * Decides whether a text can stand as the host of an address, by trying it against one accepted
 * form at a time. A colon sends it to the IPv6 test; without one it is split at the dots and
 * checked label by label, and a text whose labels are all digits must also pass as IPv4. The
 * bracket helper at the end undoes the stripping of brackets for hosts that go into an address.
 */
#include "session/host_check.h"

#include <QHostAddress>
#include <QStringList>

namespace tavrin {

namespace {

bool labelChar(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

bool allDigits(const QString& s) {
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return !s.isEmpty();
}

}  // namespace

std::optional<QString> plainHost(const QString& text) {
  QString host = text.trimmed();
  if (host.isEmpty()) return std::nullopt;

  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  if (host.contains(QLatin1Char(':'))) {
    // Only an IPv6 address may hold a colon; a zone ("%eth0") is refused.
    if (host.contains(QLatin1Char('%'))) return std::nullopt;
    QHostAddress a;
    if (!a.setAddress(host) || a.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    return host;
  }

  if (host.size() > 253) return std::nullopt;
  // The split keeps empty parts, so "shop..lan" and "shop." both yield an empty label and are
  // refused.
  const QStringList labels = host.split(QLatin1Char('.'));
  bool numeric = true;
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63) return std::nullopt;
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return std::nullopt;
    for (QChar c : label)
      if (!labelChar(c)) return std::nullopt;
    if (!allDigits(label)) numeric = false;
  }
  // "10.1" ends at the count of four labels; "10.0.0.x" never gets here, since its last label
  // cleared the flag.
  if (numeric) {
    // Digits and dots only: it must be a whole IPv4 address.
    QHostAddress a;
    if (labels.size() != 4 || !a.setAddress(host) || a.protocol() != QAbstractSocket::IPv4Protocol)
      return std::nullopt;
    for (const QString& label : labels)
      if (label.toInt() > 255) return std::nullopt;
  }
  return host;
}

QString hostInAddress(const QString& host) {
  return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

}  // namespace tavrin
