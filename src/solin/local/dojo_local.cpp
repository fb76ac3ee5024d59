#include "solin/local/dojo_local.h"

namespace tavrin {

namespace {

bool idChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

}  // namespace

QString DojoLocal::sessionOf(const QString& at) {
  const qsizetype hash = at.indexOf(QLatin1Char('#'));
  return hash < 0 ? QString() : at.mid(hash + 1);
}

QString DojoLocal::intentOf(const QString& text) {
  static const QLatin1StringView marker("/payment-intents/");
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return {};
  qsizetype end = at + marker.size();
  const qsizetype from = end;
  while (end < text.size() && idChar(text.at(end))) ++end;
  return text.mid(from, end - from);
}

bool DojoLocal::isTerminalId(const QString& text) {
  if (text.size() < 4 || text.size() > 64) return false;
  for (QChar c : text)
    if (!idChar(c)) return false;
  return true;
}

}  // namespace tavrin
