/*
 * Applies key presses to a text and supplies the layout of the on-screen keys. `keyFor` translates
 * a physical key into the same key names that `rows` lays out, and `tap` turns such a name into
 * the next text, so both ways of typing edit alike. The functions hold no state; the caller keeps
 * the text.
 */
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

// Any key but ⌫ starts from an empty text and so replaces what was there: 12.5 followed by 7 gives
// 7, and 12.5 followed by a point gives "0.".
QString tapChosen(const QString& text, const QString& key) {
  return key == QStringLiteral("⌫") ? tap(text, key) : tap(QString(), key);
}

bool startsSentence(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  if (end == 0) return true;
  // Without a space after it the mark does not count yet: "Hi." gives false, "Hi. " gives true,
  // and "Hi " gives false further down.
  if (end == text.size()) return false;
  const QChar last = text[end - 1];
  return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?');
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
  if (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) return QString(c);
  return std::nullopt;
}

QList<QStringList> rows(PadMode mode, bool shift) {
  if (mode == PadMode::number) {
    return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {".", "0", QStringLiteral("⌫")}};
  }
  const auto letters = [shift](const char* row) {
    QStringList out;
    for (const QChar c : QString::fromLatin1(row)) out << QString(shift ? c : c.toLower());
    return out;
  };
  // `tap` has no case for `kShift` and would append it as text, so the caller must handle that key
  // and ask for the rows again.
  return {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
          letters("QWERTYUIOP"),
          letters("ASDFGHJKL"),
          QStringList{kShift} + letters("ZXCVBNM"),
          {"SPACE", QStringLiteral("⌫")}};
}

}  // namespace tavrin::pad_rules
