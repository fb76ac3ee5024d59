#pragma once
// One open table's tab as every screen receives it, and the payments made towards it. Immutable values: a
// screen that holds one holds a snapshot.

#include "core/domain/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

struct TablePayment {
  double amount = 0;
  QString method = QStringLiteral("cash");
  std::optional<QDateTime> at{};

  // "amount" (0), "method" ("cash"), "at" (ISO-8601; none when missing or unreadable).
  static TablePayment fromJson(const Json& json);
  // Exactly "amount", "method", "at" (null when none), in this order.
  Json toJson() const;
  bool operator==(const TablePayment&) const = default;
};

struct TableTab {
  // The records' id when known, else the session id made on the till.
  QString id;
  // Set only for a tab read from the records' JSON.
  std::optional<QString> clientSessionId{};
  QString tableNumber;
  QString status = QStringLiteral("open");
  // What is still due, after payments (the records' "totalAmount" for a tab read from their JSON).
  double total = 0;
  double paidAmount = 0;
  QString currency = QStringLiteral("GBP");
  std::optional<QDateTime> openedAt{};
  bool isLocal = false;
  bool pendingSync = false;
  QList<TablePayment> payments{};
  std::optional<QString> lockedByStaff{};

  // A tab object of the device API. Throws JsonError for a value of the wrong kind where a number or list is
  // required.
  static TableTab fromJson(const Json& json);
  bool isOpen() const { return status == QLatin1String("open"); }
  bool operator==(const TableTab&) const = default;
};

}  // namespace tavrin
