// What the Hub tab prints: the day list, one order's receipt again, one receipt for several orders (a sitting, a
// payment of the hub's book). Each busy mark is set before the first wait and cleared whatever happens; a print
// counts only when a printer took it.
#include "roles/terminal/hubday/hub_day_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/station_printers.h"
#include "roles/terminal/hubday/hub_slips.h"

namespace tavrin::hubday {

namespace {

// Passed to runDetached with each detached print.
const QString kHub = QStringLiteral("hub");
// The target passed to printFor for the day list and for receipts alike.
const QString kCounter = QStringLiteral("counter");

// Thrown inside the print coroutines so that "nothing to print" and "no printer took it" end in
// the same catch, and the same notice, as an error raised by a call they wait for.
class PrintFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strips a leading "Exception: " (11 characters), so "Exception: paper out" is shown as "paper
// out".
QString failureText(const std::exception& e) {
  QString text = QString::fromUtf8(e.what());
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  return text;
}

// An unset callback yields the fallback instead of being invoked, so each text source in s_ may be
// left out.
QString call(const std::function<QString()>& f, const QString& fallback = {}) { return f ? f() : fallback; }

// Needs at least one order, because first() is taken; reprintBillNow checks for an empty list
// before calling. A single order goes through unchanged, without asking combine.
Order billOf(const QList<Order>& orders, const std::function<Order(const QList<Order>&)>& combine) {
  return orders.size() == 1 || !combine ? orders.first() : combine(orders);
}

// Two entries per order, the client order id (empty when absent) and then the id, so two orders
// give four entries.
QStringList marksOf(const QList<Order>& orders) {
  QStringList ids;
  for (const Order& o : orders) {
    ids << o.clientOrderId.value_or(QString());
    ids << o.id;
  }
  return ids;
}

}  // namespace

void HubDayState::printDay() {
  if (printing_) return;
  // Set before the wait for the hub's money, so a second press cannot start a second list.
  printing_ = true;
  Q_EMIT changed();
  runDetached(printDayNow(), QPointer<DevLog>(&s_.log), kHub, QStringLiteral("printing the day list"), LogLevel::warn);
}

// Builds the slip from the orders held at the start and the book the hub returns, then offers it
// to the printers in turn. An exception at any wait lands in the catch, which only records the
// text, so the code after it runs on success and on failure.
QCoro::Task<> HubDayState::printDayNow() {
  printing_ = true;
  Q_EMIT changed();
  QString failure;
  try {
    DayListFacts facts;
    facts.branchName = call(s_.branchName);
    facts.deviceName = call(s_.deviceName);
    facts.currency = call(s_.currency, QStringLiteral("GBP"));
    // The orders are copied before the wait for the hub, and the totals are computed from that
    // copy, so the list and its totals agree even if day_ changes meanwhile.
    facts.orders = earliestFirst(day_);
    facts.totals = dayTotals(facts.orders);
    // The money of the listed day, counted from the tab's own 04:00.
    lan::HubBookQuestion q;
    // The day is named only when one was picked; otherwise q.day stays unset and the question
    // carries just the hour at which the day starts.
    if (day_picked_) q.day = wantKey();
    q.dayStartsAt = kTabDayHour;
    q.timeoutMs = options_.hubTimeoutMs;
    facts.book = co_await scope_(lan::hubBookToday(clients(), s_.clock, q));
    // Read after the wait, so the slip carries the time of printing and not the time of the press.
    facts.now = s_.clock.now();
    const Receipt receipt = dayListSlip(facts);
    bool printed = false;
    // printStar is tried first; the counter printers are asked only when it is unset or answers
    // false, so the list does not come out twice.
    if (s_.printStar) printed = co_await scope_(s_.printStar(receipt));
    if (!printed && s_.printers) printed = co_await scope_(s_.printers->printFor(kCounter, receipt));
    if (!printed) throw PrintFailure("no printer took the day list");
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  // Cleared after the try block rather than inside it, so a failed print also lets printDay start
  // again.
  printing_ = false;
  Q_EMIT changed();
  const QString said = QStringLiteral("Could not print: ") + failure;
  if (!failure.isEmpty()) Q_EMIT notice(said);
}

void HubDayState::reprint(const QString& key) {
  const Order* found = byKey(key);
  if (!found || busyPrints_.contains(key)) return;
  // Marked before the first wait: the row's button is off until this print ends.
  busyPrints_.insert(key);
  rebuild(true);
  runDetached(reprintNow(key), QPointer<DevLog>(&s_.log), kHub, QStringLiteral("printing a receipt again"),
              LogLevel::warn);
}

// The key is taken by value because the coroutine still needs it after its waits, when the
// caller's string may be gone.
QCoro::Task<> HubDayState::reprintNow(QString key) {
  const Order* found = byKey(key);
  if (!found) {
    // reprint has already set the mark, and this path never reaches reprintBillNow, which normally
    // removes it.
    busyPrints_.remove(key);
    rebuild(true);
    co_return;
  }
  QList<Order> one;
  // The order is copied, so the print no longer depends on the pointer from byKey once it starts
  // waiting.
  one.push_back(*found);
  co_await scope_(reprintBillNow(std::move(one), key));
}

void HubDayState::reprintSitting(const QString& sittingKey) {
  // The prefixes "bill:" and "pay:" keep the marks of sittings and payments apart from those of
  // single orders, which use the bare order key. sittingRow looks up this same "bill:" key.
  const QString busyKey = QStringLiteral("bill:") + sittingKey;
  if (busyPrints_.contains(busyKey)) return;
  for (const QList<Order>& group : bySitting(shown_)) {
    const Order& first = group.first();
    // Must derive the key exactly as sittingRow does, since the key passed in is compared with it.
    if ((first.details->sitting ? *first.details->sitting : orderKey(first)) != sittingKey) continue;
    busyPrints_.insert(busyKey);
    rebuild(true);
    runDetached(reprintBillNow(group, busyKey), QPointer<DevLog>(&s_.log), kHub,
                QStringLiteral("printing a sitting's receipt"), LogLevel::warn);
    return;
  }
}

QCoro::Task<> HubDayState::printPayment(Taking taking) {
  const QString currency = call(s_.currency, QStringLiteral("GBP"));
  const QList<Order> orders = paymentReceiptOrders(taking, day_, currency, s_.clock.now());
  const QString busyKey = QStringLiteral("pay:") + taking.id;
  busyPrints_.insert(busyKey);
  co_await scope_(reprintBillNow(orders, busyKey));
}

// The common end of all receipt prints. It sets the mark itself as well; busyPrints_ holds a key
// once, so a caller having set it already does no harm, and the single remove below clears it.
QCoro::Task<> HubDayState::reprintBillNow(QList<Order> orders, QString busyKey) {
  busyPrints_.insert(busyKey);
  QString failure;
  try {
    if (orders.isEmpty() || !s_.receiptFor) throw PrintFailure("there is nothing to print");
    const Order bill = billOf(orders, s_.billOf);
    const Receipt receipt = co_await scope_(s_.receiptFor(bill));
    bool printed = false;
    if (s_.printers) printed = co_await scope_(s_.printers->printFor(kCounter, receipt));
    if (!printed) throw PrintFailure("no printer took the receipt");
    // Reached only after a printer took the receipt. The original orders are marked, not the
    // combined bill.
    if (s_.markPrinted) s_.markPrinted(marksOf(orders));
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  busyPrints_.remove(busyKey);
  rebuild(true);
  const QString said = QStringLiteral("Could not print: ") + failure;
  if (!failure.isEmpty()) Q_EMIT notice(said);
}

}  // namespace tavrin::hubday
