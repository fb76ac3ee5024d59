#pragma once
// The in-app card reader's record of its payments, as the remote jobs list them. Card payments fill it in; a device
// without one lists no payments.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

struct CardReaderPayment {
  QString reference;
  std::int64_t amountMinor = 0;
  QDateTime takenAt;
  QString label;
  QString card;
  std::int64_t refundedMinor = 0;
  QMap<QString, QString> slip;  // may hold "authCode" and "reference"
};

class CardReaderLedger {
 public:
  virtual ~CardReaderLedger() = default;
  virtual QCoro::Task<std::vector<CardReaderPayment>> all() = 0;
};

}  // namespace tavrin
