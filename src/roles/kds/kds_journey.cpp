// The order journey over the kitchen's own feed.

#include "roles/kds/kds_journey.h"

#include "core/platform/clock.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <stdexcept>

namespace tavrin {

namespace {

// Thrown inside coroutines, so the task keeps it and the caller meets it on awaiting, with the
// text saying where the action is done instead.
struct NotOnThePass : std::runtime_error {
  explicit NotOnThePass(const char* what) : std::runtime_error(what) {}
};
struct NoFeed : std::runtime_error {
  NoFeed() : std::runtime_error("The order feed is not running on this kitchen display.") {}
};

}  // namespace

KdsJourney::KdsJourney(KdsJourneyServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)), feed_(&s_.feed) {
  // Made last, once the members it reaches through `*this` exist. `host_` is also declared last,
  // so it is destroyed first and its lookup never outlives the feed guard.
  host_ = std::make_unique<journey::JourneyHost>(*this, [this](const QString& id) { return find(id); });
}

KdsJourney::~KdsJourney() = default;

// Searches the feed's present orders and returns a copy. Once the feed has gone the guard is null
// and every id finds nothing.
std::optional<Order> KdsJourney::find(const QString& id) const {
  if (!feed_ || id.isEmpty()) return std::nullopt;
  for (const Order& o : feed_->orders())
    if (o.id == id) return o;
  return std::nullopt;
}

QDateTime KdsJourney::now() { return s_.clock.now(); }
bool KdsJourney::tablesEnabled() { return s_.session.tablesEnabled(); }
QString KdsJourney::deviceName() { return s_.session.deviceName(); }

std::optional<QString> KdsJourney::staff() {
  // Calling an empty `std::function` throws, so a missing `staff` counts as nobody signed in.
  const QString name = s_.staff ? s_.staff() : QString();
  return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void KdsJourney::notice(const QString& text, const QString& colour, int ms) { host_->showNotice(text, colour, ms); }

QList<QList<Order>> KdsJourney::groupAddOns(const QList<Order>& orders) {
  QList<QList<Order>> out;
  // Each order stands alone: three orders give three groups of one, in the same order.
  for (const Order& o : orders) out.push_back(QList<Order>{o});
  return out;
}

QCoro::Task<std::optional<checkout::CheckoutResult>> KdsJourney::checkout(checkout::CheckoutInputs) {
  throw NotOnThePass("Payments are taken at the till.");
  // The `co_return` makes this a coroutine; without it the exception would leave the call itself
  // instead of arriving through the task.
  co_return std::nullopt;
}

QCoro::Task<> KdsJourney::queueSettlements(QList<journey::Settlement>) {
  throw NotOnThePass("Payments are taken at the till.");
  co_return;
}

QCoro::Task<> KdsJourney::setStatus(Order order, QString status, StatusChange change) {
  if (!feed_) throw NoFeed();
  co_await feed_->setStatus(std::move(order), std::move(status), std::move(change));
}

QCoro::Task<std::optional<Order>> KdsJourney::changeService(Order order, std::optional<QString> by, bool toTable,
                                                            QString table, std::optional<QString> reason) {
  if (!feed_) throw NoFeed();
  // The feed is not touched again after this await, so the guard needs checking only before it.
  std::optional<Order> updated =
      co_await feed_->changeService(std::move(order), std::move(by), toTable, std::move(table), std::move(reason));
  co_return updated;
}

QCoro::Task<> KdsJourney::seatOrder(Order, QString) {
  throw NotOnThePass("Tables are seated at the till.");
  co_return;
}

// Answers "no table chosen" rather than throwing, unlike `seatOrder`.
QCoro::Task<std::optional<QString>> KdsJourney::pickTable(QString, QString) { co_return std::nullopt; }

QCoro::Task<> KdsJourney::markCollected(Order, std::optional<QString>) {
  throw NotOnThePass("Collections are handed over at the till.");
  co_return;
}

QCoro::Task<bool> KdsJourney::refundCard(Order, QString, QString, double) {
  throw NotOnThePass("Refunds are taken at the till.");
  co_return false;
}

QCoro::Task<PrintResult> KdsJourney::ownRoll(Order) {
  co_return PrintResult(PrintOutcome::notSent, QStringLiteral("no receipt roll here"), true);
}

QCoro::Task<PrintResult> KdsJourney::kitchenTicket(Order order) {
  // A missing feed is reported as a print outcome here, not as `NoFeed`, so the caller gets a
  // `PrintResult` to show.
  if (!feed_) co_return PrintResult(PrintOutcome::notSent, QStringLiteral("no order feed here"));
  const PrintResult r = co_await feed_->printKitchen(std::move(order));
  co_return r;
}

}  // namespace tavrin
