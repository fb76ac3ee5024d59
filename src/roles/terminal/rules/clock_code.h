#pragma once
// The staff clock-in code's rules: reading the attendance service's answer and the signed address the till makes
// itself when the service gives none. The code is drawn with the application's one QR encoder (printing/qr_code.h).

#include "core/domain/json.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::clock_code {

inline constexpr int kDefaultTtl = 60;
inline constexpr const char* kHostKey = "attendance.host";  // the attendance web app's host (a setting)
inline constexpr const char* kDefaultHost = "app.brisqa.com";
inline constexpr const char* kNoToken =
    "Attendance token not configured for this branch yet. Please contact a manager.";

// What the service's answer gives: an address and its life in seconds.
struct Code {
  QString url;
  int ttl = kDefaultTtl;
};
// The answer's body read: none unless it is a JSON object with a non-empty "url". "ttlSeconds" as a whole number
// (number or text); anything else is 60.
std::optional<Code> readAnswer(const QByteArray& body);
int ttlOf(const Json* value);

// The first 16 hexadecimal digits of HMAC-SHA256(key: token, message: the decimal text of `ts`).
QString signatureOf(const QString& token, std::int64_t ts);
// https://{host}/nfc/clock?token=…&ts=…&sig=… (the token trimmed and percent-encoded as a URI component).
QString fallbackUrl(const QString& host, const QString& token, std::int64_t ts);

}  // namespace tavrin::clock_code
