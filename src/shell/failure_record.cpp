/*
 * Reduces a failure to a text key and remembers when that key was last let through. `isNews` both
 * answers and records, so it is to be asked once per failure.
 */
#include "shell/failure_record.h"

#include "core/platform/clock.h"

#include <QStringView>

namespace tavrin {

QString FailureRecord::keyOf(const QString& error, const std::optional<QString>& stack) {
  QString key = error.section(QLatin1Char('\n'), 0, 0);
  if (key.endsWith(QLatin1Char('\r'))) key.chop(1);
  key += QLatin1Char('|');
  if (stack) {
    for (QStringView line : QStringView(*stack).split(QLatin1Char('\n'))) {
      const QStringView trimmed = line.trimmed();
      if (trimmed.isEmpty()) continue;
      // The line as it stands (only a line break's carriage return is dropped).
      QStringView kept = line;
      if (kept.endsWith(QLatin1Char('\r'))) kept.chop(1);
      key += kept;
      break;
    }
  }
  return key;
}

bool FailureRecord::isNews(const QString& error, const std::optional<QString>& stack) {
  const QString key = keyOf(error, stack);
  const QDateTime now = clock_.now();
  const auto it = toldAt_.constFind(key);
  // A refused repeat leaves the stored time alone, so the quiet span runs from the last telling:
  // after one at 0 s, 599 s is refused and 600 s passes.
  if (it != toldAt_.constEnd() && it->msecsTo(now) < kQuietSeconds * 1000) return false;
  if (toldAt_.size() > kMaxKeys) toldAt_.clear();
  toldAt_.insert(key, now);
  return true;
}

}  // namespace tavrin
