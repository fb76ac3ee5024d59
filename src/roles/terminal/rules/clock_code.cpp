// The clock-in code: the service's answer, the signed fallback address and the QR modules.
#include "roles/terminal/rules/clock_code.h"

#include <QMessageAuthenticationCode>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavrin::clock_code {

int ttlOf(const Json* v) {
  // A whole number of seconds, sent as a number or as text; anything else (and an absurd size) is the default.
  constexpr double kMost = 1e9;
  std::optional<double> n;
  if (v && v->is_number() && !v->is_boolean()) {
    n = v->get<double>();
  } else if (v && v->is_string()) {
    bool ok = false;
    const qlonglong whole = QString::fromStdString(v->get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) n = double(whole);
  }
  if (!n || !std::isfinite(*n) || *n != std::floor(*n) || std::abs(*n) > kMost) return kDefaultTtl;
  return int(*n);
}

std::optional<Code> readAnswer(const QByteArray& body) {
  const std::optional<Json> json = jr::parse(std::string_view(body.constData(), std::size_t(body.size())));
  if (!json || !json->is_object()) return std::nullopt;
  const Json* url = jr::field(*json, "url");
  if (!url || !url->is_string()) return std::nullopt;
  Code code;
  code.url = QString::fromStdString(url->get<std::string>());
  if (code.url.isEmpty()) return std::nullopt;
  code.ttl = ttlOf(jr::field(*json, "ttlSeconds"));
  return code;
}

QString signatureOf(const QString& token, std::int64_t ts) {
  const QByteArray mac = QMessageAuthenticationCode::hash(QByteArray::number(qlonglong(ts)), token.toUtf8(),
                                                          QCryptographicHash::Sha256);
  return QString::fromLatin1(mac.toHex().left(16));
}

QString fallbackUrl(const QString& host, const QString& token, std::int64_t ts) {
  const QString key = token.trimmed();
  // As a URI component: everything but letters, digits and - _ . ! ~ * ' ( ) is percent-encoded.
  const QByteArray encoded = QUrl::toPercentEncoding(key, QByteArrayLiteral("!~*'()"));
  return QStringLiteral("https://") + host + QStringLiteral("/nfc/clock?token=") + QString::fromLatin1(encoded) +
         QStringLiteral("&ts=") + QString::number(qlonglong(ts)) + QStringLiteral("&sig=") + signatureOf(key, ts);
}

}  // namespace tavrin::clock_code
