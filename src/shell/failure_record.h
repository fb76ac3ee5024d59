#pragma once
// Which failures are worth telling: the same failure is logged and reported at most once in ten minutes.
//
// Two failures are the same when the first line of their error text and the first non-blank line of their stack
// are the same. The record keeps, for each failure, when it was last told; it is emptied when it holds more than
// 200 failures at the moment a new one is about to be stored, so it never grows without bound.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace tavrin {

class Clock;

class FailureRecord {
 public:
  static constexpr qint64 kQuietSeconds = 600;
  static constexpr int kMaxKeys = 200;

  explicit FailureRecord(const Clock& clock) : clock_(clock) {}

  // The error up to its first line break, "|", and the first line of the stack whose trimmed form is not empty.
  static QString keyOf(const QString& error, const std::optional<QString>& stack);

  // True (and the failure is noted as told now) when the failure was not told in the last ten minutes.
  bool isNews(const QString& error, const std::optional<QString>& stack);
  int size() const { return int(toldAt_.size()); }

 private:
  const Clock& clock_;
  QHash<QString, QDateTime> toldAt_;
};

}  // namespace tavrin
