/*
 * Makes peer verification the process-wide TLS default when the first https address comes by;
 * other addresses and later calls change nothing, nor do builds without TLS support.
 */
#include "net/tls_settings.h"

#include <QUrl>
#include <QtNetwork/qtnetwork-config.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

namespace tavrin::tls {

void applyBefore(const QUrl& url) {
#if QT_CONFIG(ssl)
  static bool applied = false;
  if (applied || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return;
  applied = true;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QSslConfiguration::setDefaultConfiguration(tls);
#else
  Q_UNUSED(url);
#endif
}

}  // namespace tavrin::tls
