#pragma once
// The summary that travels at the head of a backup: what the account service can read of a shop's recent sales
// without opening its export. Made on a worker while the export is read, one document at a time, so a shop of a
// hundred thousand orders is never held decoded at once.
//
//   BackupSummary s(startedAt);
//   s.addOrder(order); s.addTaking(taking); s.noteDojoMeta(metaDojoText);
//   Json summary = s.toJson(itemCount, orderCount);
//
// A payment counts when it is live: not failed ("isSuccess" false), not voided ("voidedAt"), not a "refund". An
// order's live payments make one sale, a live taking another; a sale counts once in each window (the last day,
// 7 days, 30 days) that one of its payments falls in, with each of those payments' amounts in that window's sums.

#include "core/domain/json.h"

#include <QDateTime>
#include <array>
#include <optional>

namespace tavrin {

class BackupSummary {
 public:
  explicit BackupSummary(QDateTime startedAt);

  void addOrder(const Json& order);
  void addTaking(const Json& taking);
  // The shop's meta "dojo" (an object, or a text that decodes to one): its "lastPaymentAt" and "midCheck".
  void noteDojoMeta(const Json& dojo);

  // The summary object, keys in the file's order.
  Json toJson(std::int64_t itemCount, std::int64_t orderCount) const;

  // The summary of a whole shop export map.
  static Json fromExport(const Json& exportMap, const QDateTime& startedAt);

 private:
  struct Window {
    std::int64_t startMs = 0;
    std::int64_t sales = 0;
    double total = 0, card = 0, cash = 0, dojo = 0;
  };
  void addSale(const Json& payments);
  static bool live(const Json& payment);

  QDateTime startedAt_;
  std::array<Window, 3> windows_;
  std::optional<std::int64_t> firstSaleMs_, lastSaleMs_, lastDojoMs_;
  std::optional<QString> midCheck_;
};

}  // namespace tavrin
