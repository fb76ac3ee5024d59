/*
 * Pulls the session and intent ids out of terminal references by plain text search, and leaves the
 * character and key rules to the dojo namespace.
 */
#include "solin/local/dojo_local.h"

#include "solin/local/dojo_rules.h"

namespace tavrin {

QString DojoLocal::sessionOf(const QString& at) {
  const qsizetype hash = at.indexOf(QLatin1Char('#'));
  return hash < 0 ? QString() : at.mid(hash + 1);
}

QString DojoLocal::intentOf(const QString& text) {
  static const QLatin1StringView marker("/payment-intents/");
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return {};
  const qsizetype from = at + marker.size();
  // Stops at the first character no id may hold, so "…/payment-intents/pi_1#ts_2" gives "pi_1".
  qsizetype end = from;
  while (end < text.size() && dojo::isId(text.at(end))) ++end;
  return text.mid(from, end - from);
}

bool DojoLocal::isTerminalId(const QString& text) { return text.size() >= 4 && text.size() <= 64 && dojo::isId(text); }

std::optional<QString> DojoLocal::cleanKey(const QString& text) { return dojo::cleanKey(text); }

}  // namespace tavrin
