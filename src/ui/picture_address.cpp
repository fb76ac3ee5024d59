/*
 * Turns picture addresses into the ones to load, from the arguments alone and with no state kept.
 * `sizedImage` sends the address through `localImage` first and looks for the resizing domain in
 * the result, so the hub rewrite comes before the size parameters. An address that fails a check
 * goes on as it came.
 */
#include "ui/picture_address.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace tavrin::pictures {

QString localImage(const QString& url, const HubServer& hub) {
  if (url.isEmpty() || !hub.live || hub.host.isEmpty()) return url;
  const QUrl parsed(url);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) return url;
  if (!parsed.path().endsWith(QLatin1String("/api/menu/img"))) return url;
  const QString p = QUrlQuery(parsed).queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded);
  if (!p.startsWith(QLatin1String("/tavrin/menu/"))) return url;

  // Built from nothing, so the cloud address's scheme, port and other query parameters do not
  // carry over.
  QUrl out;
  out.setScheme(QStringLiteral("http"));
  out.setHost(hub.host);
  if (out.host().isEmpty()) return url;  // not a host name or address
  out.setPort(std::clamp(hub.port, 1, 65535));
  out.setPath(QStringLiteral("/api/menu/img"));
  // `p` was decoded above, so it is encoded again; otherwise a "&" or "#" within it would end the
  // parameter early.
  out.setQuery(QStringLiteral("p=") + QString::fromLatin1(QUrl::toPercentEncoding(p)), QUrl::StrictMode);
  return out.toString(QUrl::FullyEncoded);
}

QString sizedImage(const QString& url, int width, std::optional<int> height, const QString& resizeDomain,
                   const HubServer& hub) {
  const QString local = localImage(url, hub);
  if (local.isEmpty()) return local;
  if (resizeDomain.isEmpty() || !local.contains(resizeDomain)) return local;
  // An address that already has a query is extended with "&". Width 300 without a height asks for
  // 300 by 300.
  return local + (local.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
         QStringLiteral("width=%1&height=%2&fit=crop&format=webp&auto=webp").arg(width).arg(height.value_or(width));
}

double dialogWidth(double screenWidth, double wanted) { return std::min(wanted, screenWidth - 88); }

}  // namespace tavrin::pictures
