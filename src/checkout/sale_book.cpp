/*
 * Books finished sales through a queue in memory. record() starts the one-off side effects, holds
 * the sale's pending payments, queues the sale and calls drain(), which writes the oldest sale
 * first and stops at the first failure, leaving that sale at the front for the retry timer. Once
 * written, a sale leaves the queue, its pending entries are dropped in a coroutine and written()
 * is emitted. holding_ covers the time from record() until each entry is dropped, which is what
 * holdsPending() answers from.
 */
#include "checkout/sale_book.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "core/storage/local_store.h"
#include "net/http_client.h"
#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "checkout/checkout_services.h"
#include "services/partner_passes.h"

#include <QUrl>

namespace tavrin::checkout {

namespace {
const QString kTill = QStringLiteral("till");
}

SaleBook::SaleBook(Services services, Options options, QObject* parent)
    : QObject(parent), s_(services), options_(options) {
  // Single shot, because drain() starts it again itself after a failed write; with nothing waiting
  // there are no ticks.
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] { drain(); });
}

SaleBook::~SaleBook() = default;

bool SaleBook::recorded(const QString& ref) const {
  // The queue is asked first, so a sale still waiting counts as not recorded. No store, or a
  // failed read, also answers false.
  for (const FinishedSale& s : queue_)
    if (s.ref == ref) return false;
  try {
    return s_.store && s_.store->hasSale(ref);
  } catch (const std::exception&) {
    return false;
  }
}

bool SaleBook::record(FinishedSale sale) {
  // Amounts of 0.004 or less round to no pennies and are skipped. A drawer failure is only logged,
  // so it cannot stop the sale from being booked.
  if (sale.cashTaken > 0.004 && drawer_) {
    try {
      drawer_->recordSale(sale.change, sale.cashTaken);
    } catch (const std::exception& e) {
      s_.log.add(kTill, QStringLiteral("The cash drawer did not take the sale"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
    }
  }
  if (sale.allowanceCode && s_.allowances)
    runDetached(s_.allowances->noteSpent(*sale.allowanceCode), QPointer<DevLog>(&s_.log), kTill,
                QStringLiteral("partner allowance"));
  if (sale.loyalty)
    runDetached(earnLoyalty(*sale.loyalty, sale.ref), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("loyalty earn"));
  // Both have been started, so they are cleared and a retry repeats only the write. earnLoyalty
  // takes its arguments by value and keeps its own copy.
  sale.loyalty.reset();
  sale.allowanceCode.reset();
  // Held until the sale is written and its entries are gone: the recovery must not book them beside it.
  for (const QString& id : sale.pendingIds) {
    s_.pending.hold(id);
    holding_.insert(id);
  }
  // Read before the move below, which leaves the sale unusable.
  const QString ref = sale.ref;
  const bool withRows = !sale.rows.empty();
  queue_.push_back(std::move(sale));
  drain();
  // Finding the ref here means it was not written, perhaps because an older sale blocked it: if A
  // fails again at the front, B behind it is not tried.
  for (FinishedSale& waiting : queue_)
    if (waiting.ref == ref) {
      // Not on disk yet: the opener was told, and keeps its rows itself; a later write of this sale must not bring
      // back a row that has left the queue meanwhile.
      waiting.rows.clear();
      return false;
    }
  // A sale that brought no rows answers false even when it was written, so false alone does not
  // mean that the write failed.
  return withRows && s_.store;
}

// Failure is signalled by an exception, which drain() catches to keep the sale queued.
bool SaleBook::write(const FinishedSale& sale) {
  // With no day book there is nothing to store, so the payments go straight to the hub.
  if (!s_.store) {
    for (const Json& p : sale.hubPayments) s_.hub.send(p);
    return true;
  }
  std::vector<std::pair<QString, Json>> queued;
  for (const Json& p : sale.hubPayments) queued.emplace_back(jr::textOr(p, {"id"}), p);
  std::vector<LocalStore::QueueRow> rows;
  for (const RowWithSale& r : sale.rows) rows.push_back(LocalStore::QueueRow{r.kind, r.ref, r.payload});
  // An exception here skips kept(), so the hub is not told about payments that were not stored.
  s_.store->recordSale(sale.ref, sale.atMs, sale.row, QString::fromLatin1(HubTakings::kQueueKind), queued, rows);
  s_.store->pruneSales();
  s_.hub.kept();
  return true;
}

void SaleBook::drain() {
  while (!queue_.empty()) {
    try {
      write(queue_.front());
    } catch (const std::exception& e) {
      s_.log.add(kTill, QStringLiteral("The sale could not be written to the day book — trying again"),
                 queue_.front().ref + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::error);
      // A running timer is left alone, so new sales arriving during an outage do not keep pushing
      // the retry back.
      if (!retry_.isActive()) retry_.start(options_.retryMs);
      return;
    }
    // Taken out of the queue before the signal, so a slot that calls recorded() or record() no
    // longer finds this sale waiting.
    FinishedSale done = std::move(queue_.front());
    queue_.pop_front();
    const QString ref = done.ref;
    runDetached(afterWrite(std::move(done)), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("sale booked"));
    Q_EMIT written(ref);
  }
}

QCoro::Task<> SaleBook::afterWrite(FinishedSale sale) {
  // The payments in flight are on disk with their sale now: the recovery must not book them again.
  PendingTakings& pending = s_.pending;
  for (const QString& id : sale.pendingIds) {
    // The id is released only after its drop has finished; if the await throws, this id and those
    // after it stay held.
    co_await scope_(pending.drop(id));
    holding_.remove(id);
  }
}

QCoro::Task<> SaleBook::earnLoyalty(LoyaltyEarn earn, QString ref) {
  // Written as a negated comparison so that a NaN amount is turned away too.
  if (earn.token.isEmpty() || !(earn.amount > 0.004)) co_return;
  DevLog& log = s_.log;
  try {
    Json body = Json::object();
    body["scan"] = jr::ss(earn.code);
    body["orderRef"] = jr::ss(ref);
    body["amount"] = std::round(earn.amount * 100.0) / 100.0;
    if (!earn.staff.isEmpty()) body["staff"] = jr::ss(earn.staff);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(earn.writeBase + QStringLiteral("/api/device/loyalty/earn"));
    request.headers = {{QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("x-device-token"), earn.token.toUtf8()}};
    request.body = QByteArray::fromStdString(body.dump());
    request.timeoutMs = options_.loyaltyTimeoutMs;
    // Sent once: the status is logged whatever it is, and an exception ends in the log as well.
    const HttpResponse response = co_await s_.http.send(std::move(request));
    log.add(kTill, QStringLiteral("loyalty earn %1 for ").arg(response.status) + format::money(earn.amount, earn.currency) +
                       QStringLiteral(" on ") + ref);
  } catch (const std::exception& e) {
    log.add(kTill, QStringLiteral("loyalty earn not sent for ") + ref + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace tavrin::checkout
