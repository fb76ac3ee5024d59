#pragma once
// The card payments taken on the in-app card reader in the last three days, with what a customer slip needs to
// print their card block and how much of each has been refunded, kept in the preference "zettle.payments".
//
// Every change reads the ledger, changes it and saves it in one step on the UI thread, with no wait in between, so
// two changes never interleave. A stored value that cannot be read is kept aside under "zettle.payments.unreadable"
// and reported before anything is saved over it.

#include "core/domain/json.h"
#include "printing/tickets/customer_slip.h"
#include "services/card_reader_ledger.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

// One reader payment: reference, pence taken, time, label (the bill's title), card label, pence refunded and the
// slip's card block ("brand", "last4", "entry", "aid", "tvr", "authCode", "reference").
using ZettlePayment = CardReaderPayment;

namespace zettle_payment {
// {"ref", "amount", "at" (local, no zone), "label", "card", "refunded"[, "slip"]}
Json toJson(const ZettlePayment& p);
// None for an entry without a reference or with an unreadable time.
std::optional<ZettlePayment> fromJson(const Json& m);
QMap<QString, QString> slipOf(const SlipCard& card);
SlipCard slipCard(const ZettlePayment& p);
}  // namespace zettle_payment

class ZettleLedger : public CardReaderLedger {
 public:
  static constexpr const char* kPrefsKey = "zettle.payments";
  static constexpr const char* kAsideKey = "zettle.payments.unreadable";
  static constexpr std::int64_t kKeepSeconds = 259200;  // three days

  ZettleLedger(Preferences& prefs, const Clock& clock, DevLog* log = nullptr);

  // The payments of the last three days, newest first; never fails.
  QCoro::Task<std::vector<CardReaderPayment>> all() override;
  // Puts the payment first unless one with the same reference is there.
  QCoro::Task<> record(ZettlePayment payment);
  // Adds a refund to every entry with that reference.
  QCoro::Task<> markRefunded(QString ref, std::int64_t amountMinor);

  // The card type, then "•• " and the last four digits of the masked number when it has any.
  static QString cardLabel(const std::optional<QString>& brand, const std::optional<QString>& maskedPan);

 private:
  std::vector<ZettlePayment> read();
  void save(const std::vector<ZettlePayment>& list);
  // Waits for the saved list to be on disk; a failed write is logged.
  QCoro::Task<> kept();

  Preferences& prefs_;
  const Clock& clock_;
  QPointer<DevLog> log_;
};

}  // namespace tavrin
