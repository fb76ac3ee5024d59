#include "ui/pad_rules.h"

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
