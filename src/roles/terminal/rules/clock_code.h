#pragma once
// The staff clock-in code's rules: reading the attendance service's answer, the signed address the till makes
// itself when the service gives none, and the QR code of an address (byte mode, error correction M, the smallest
// version that holds it).

#include "core/domain/json.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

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

// A QR code: `width` modules a side, row by row, true for a dark module.
struct QrModules {
  int width = 0;
  std::vector<bool> dark;
  bool at(int row, int col) const { return dark[std::size_t(row) * std::size_t(width) + std::size_t(col)]; }
};
// None when the text cannot be encoded (too long, or empty).
std::optional<QrModules> encode(const QString& text);

}  // namespace tavrin::clock_code
