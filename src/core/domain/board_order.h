#pragma once
// The slim record that the customer-facing order-status board keeps for each order: the number it calls out, the
// status, and the times it sorts and drops orders by. Read from the same order JSON as `Order`; never fails.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrin {

struct BoardOrder {
  // As sent, trimmed.
  QString orderNumber;
  // Trimmed and lower-cased.
  QString status;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> readyAt;

  // A value of an unexpected kind is taken as text or ignored; the reader never throws.
  static BoardOrder fromJson(const Json& m);

  // The part of the order number after its last "-".
  QString callNumber() const;
  // When the order became ready, else when it was placed, else a time earlier than any real order. The board lists
  // ready orders by it, the most recent first.
  QDateTime readyOrder() const;
  bool isReady() const { return status == QLatin1String("ready"); }
  bool isPreparing() const;
};

}  // namespace tavrin
