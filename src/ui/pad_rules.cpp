#include "ui/pad_rules.h"

#include <Qt>

namespace tavrin::pad_rules {

QString tap(const QString& text, const QString& key) {
  if (key == QStringLiteral("⌫")) {
    // A character outside the basic plane is one key press too.
    if (text.isEmpty()) return text;
    const int cut = text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate() ? 2 : 1;
    return text.left(text.size() - cut);
  }
  if (key == QLatin1String(".")) {
    if (text.contains(QLatin1Char('.'))) return text;
    return text.isEmpty() ? QStringLiteral("0.") : text + QLatin1Char('.');
  }
  if (key == QLatin1String("SPACE")) return text + QLatin1Char(' ');
  return text + key;
}

std::optional<QString> keyFor(PadMode mode, int qtKey, const QString& text) {
  if (qtKey == Qt::Key_Backspace) return QStringLiteral("⌫");
  if (text.size() != 1) return std::nullopt;
  const QChar c = text.front();
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return QString(c);
  if (mode == PadMode::number) {
    if (c == QLatin1Char('.') || c == QLatin1Char(',')) return QStringLiteral(".");
    return std::nullopt;
  }
  if (c == QLatin1Char(' ')) return QStringLiteral("SPACE");
  const QChar upper = c.toUpper();
  if (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) return QString(upper);
  return std::nullopt;
}

QList<QStringList> rows(PadMode mode) {
  if (mode == PadMode::number) {
    return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {".", "0", QStringLiteral("⌫")}};
  }
  return {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
          {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"},
          {"A", "S", "D", "F", "G", "H", "J", "K", "L"},
          {"Z", "X", "C", "V", "B", "N", "M"},
          {"SPACE", QStringLiteral("⌫")}};
}

}  // namespace tavrin::pad_rules
