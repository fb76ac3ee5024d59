/*
 * Pure lookups and text building for the log screen, with no state beyond the fixed chip list.
 * That list is the single source of channel looks: lookOf searches it, and badgeColour asks lookOf
 * once the level has not already decided the colour. The other functions work from their arguments
 * alone, so results can be recomputed at any time and in any order.
 */
#include "roles/terminal/diagnostics/log_rules.h"

#include <QStringList>

namespace tavrin::log_rules {

const std::vector<ChannelLook>& chips() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<ChannelLook> kChips{
      {QStringLiteral("all"), QStringLiteral("Everything"), QString(), QStringLiteral("plain")},
      {QStringLiteral("till"), QStringLiteral("Money"), QStringLiteral("£"), QStringLiteral("green")},
      {QStringLiteral("net"), QStringLiteral("Cloud"), QStringLiteral("☁"), QStringLiteral("primary")},
      {QStringLiteral("lan"), QStringLiteral("Devices"), QStringLiteral("⇄"), QStringLiteral("blue")},
      {QStringLiteral("order"), QStringLiteral("Orders"), QStringLiteral("☰"), QStringLiteral("primary")},
      {QStringLiteral("sync"), QStringLiteral("Sync"), QStringLiteral("↻"), QStringLiteral("primary")},
      {QStringLiteral("print"), QStringLiteral("Printing"), QStringLiteral("▤"), QStringLiteral("primary")},
      {QStringLiteral("device"), QStringLiteral("Device"), QStringLiteral("▭"), QStringLiteral("primary")},
  };
  return kChips;
}

ChannelLook lookOf(const QString& channel) {
  // "all" is a filter and not a channel of its own, so its row is skipped: asking for it gives the
  // fallback look with the label "all", not "Everything".
  for (const ChannelLook& look : chips())
    if (look.channel == channel && channel != QLatin1String("all")) return look;
  return ChannelLook{channel, channel, QString(), QStringLiteral("plain")};
}

bool shown(const LogLine& line, const QString& channel, const QString& lowerQuery) {
  if (channel != QLatin1String("all") && line.tag != channel) return false;
  if (lowerQuery.isEmpty()) return true;
  // Only the message is lowered here, so a query that still holds a capital, such as "Paid", would
  // match nothing.
  return line.message.toLower().contains(lowerQuery);
}

QString badgeColour(const QString& channel, LogLevel level) {
  if (level == LogLevel::warn) return QStringLiteral("amber");
  if (level == LogLevel::error) return QStringLiteral("red");
  return lookOf(channel).colour;
}

QString messageColour(LogLevel level) {
  switch (level) {
    case LogLevel::warn:
      return QStringLiteral("lightAmber");
    case LogLevel::error:
      return QStringLiteral("lightRed");
    case LogLevel::info:
      break;
  }
  return QStringLiteral("white");
}

QString counter(int shown, int total) { return QString::number(shown) + QStringLiteral(" / ") + QString::number(total); }

QString hubText(bool running, int attached) {
  if (!running) return QStringLiteral("Not the hub on this network");
  return QStringLiteral("Hub running · ") + QString::number(attached) + QStringLiteral(" attached");
}

QString peerName(const QString& name, const QString& address) { return name.isEmpty() ? address : name; }

QString peerDetail(const QString& role, const QString& station, const QString& address) {
  QStringList parts;
  for (const QString& p : {role, station, address})
    if (!p.isEmpty()) parts << p;
  return parts.join(QStringLiteral(" · "));
}

bool isOrderLine(const QString& line) { return line.startsWith(QLatin1String("    ")); }

QString drawn(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  // The note is filled in before it is joined on, so a "%1" inside the text itself is left alone.
  // With a limit of 4000, a text of 4010 ends in "(10 more characters)".
  return text.left(limit) + QStringLiteral(" … (%1 more characters)").arg(text.size() - limit);
}

}  // namespace tavrin::log_rules
