#pragma once
// The text a screen shows for a failure: its message without a leading "Exception: ".

#include <QString>
#include <exception>

namespace tavrin {

inline QString screenTextOf(const QString& message) {
  static const QLatin1String prefix("Exception: ");
  return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

inline QString screenTextOf(const std::exception& e) { return screenTextOf(QString::fromUtf8(e.what())); }

}  // namespace tavrin
