/*
 * Delivers this till's payments to the shop hub's day book and keeps each one until the hub has
 * it. A payment goes into the device database or memory, then `flush` either books it directly in
 * the hub this till runs or sends it over the link. In the linked case the hub's "takings" lists
 * come back through `heard`, which lets go of the payments they show. While payments are left
 * waiting, a single-shot timer brings `flush` round again.
 */
#include "payments/hub_takings.h"

#include "core/platform/dev_log.h"
#include "core/storage/local_store.h"
#include "lan/hub_day.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"

#include <QSet>

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}

HubTakings::HubTakings(LocalStore* store, lan::LanRegistry& registry, DevLog& log, Options options, QObject* parent)
    : QObject(parent), store_(store), registry_(registry), log_(&log), options_(options) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] {
    try {
      flush();
    } catch (const std::exception& e) {
      if (log_) log_->add(kTill, QStringLiteral("Could not offer the kept payments to the hub"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
      // The timer fires once per start, so a flush that threw before arming it again would
      // otherwise end the retries.
      arm();
    }
  });
  // What an earlier run kept is offered at the first retry; the device database is not read before that (it opens
  // at its first use, not while the application starts).
  arm();
}

HubTakings::~HubTakings() = default;

lan::HubDay* HubTakings::ownDay() const {
  lan::LanHub* hub = registry_.runningHub();
  // A hub standing by is not the shop's: this till's takings go to the acting hub through its link.
  return hub && hub->room() && !hub->standingBy() ? &hub->room()->day() : nullptr;
}

// Takes the result of `keptPayments`, which is a copy, so clearing `memory_` below does not
// disturb the list being booked. Booking comes first and letting go second; the reverse order
// could lose a payment if the booking threw.
bool HubTakings::bookHere(const std::vector<Json>& payments) {
  lan::HubDay* day = ownDay();
  if (!day) return false;
  QStringList done;
  for (const Json& payment : payments) {
    bool known = false;
    day->handle(QStringLiteral("taken"), message(payment), registry_.deviceId, known);
    done << jr::textOr(payment, {"id"});
  }
  memory_.clear();
  if (store_) {
    const QString kind = QString::fromLatin1(kQueueKind);
    try {
      for (const QString& id : done) store_->dequeue(kind, id);
    } catch (const std::exception& e) {
      // Still kept: booked again at the next offer, which the hub counts once (one taking per id).
      if (log_) log_->add(kTill, QStringLiteral("Could not mark a payment the hub has as sent"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
      return true;
    }
  }
  for (const QString& id : done) offered_.remove(id);
  if (!done.isEmpty()) Q_EMIT confirmed(done);
  return true;
}

bool HubTakings::connected() const {
  if (ownDay()) return true;
  lan::MasterClient* client = registry_.currentClient();
  return client && client->greeted();
}

bool HubTakings::sendNow(const Json& payment) {
  // A till that runs the hub books in its own day: a link it may hold to itself is not where its takings go.
  if (ownDay()) {
    bool known = false;
    ownDay()->handle(QStringLiteral("taken"), message(payment), registry_.deviceId, known);
    return true;
  }
  if (!connected()) return false;
  registry_.currentClient()->send(message(payment));
  return true;
}

void HubTakings::send(const Json& payment) {
  const QString id = jr::textOr(payment, {"id"});
  bool kept = false;
  if (store_) {
    try {
      store_->enqueue(QString::fromLatin1(kQueueKind), id, payment);
      kept = true;
    } catch (const std::exception& e) {
      if (log_) log_->add(kTill, QStringLiteral("A payment for the hub could not be kept on disk"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
    }
  }
  // A payment waits in one place only: in memory just when there is no database or the write to it
  // failed.
  if (!kept) memory_.push_back(payment);
  flush();
}

void HubTakings::kept() { flush(); }

std::vector<Json> HubTakings::keptPayments() const {
  std::vector<Json> out(memory_.begin(), memory_.end());
  if (store_) {
    try {
      for (Json& p : store_->pending(QString::fromLatin1(kQueueKind))) out.push_back(std::move(p));
    } catch (const std::exception& e) {
      if (log_)
        log_->addLimited(QStringLiteral("pay"), QStringLiteral("the payments kept for the hub could not be read"),
                         QString::fromUtf8(e.what()));
    }
  }
  return out;
}

int HubTakings::waiting() const { return int(keptPayments().size()); }

void HubTakings::watch(lan::MasterClient* client) {
  // Connecting again for the same client would run `heard` twice for each message.
  if (watched_ == client) return;
  if (watching_) disconnect(watching_);
  watched_ = client;
  watching_ = connect(client, &lan::MasterClient::event, this, [this](const Json& m) { heard(m); });
}

void HubTakings::heard(const Json& m) {
  if (jr::textOr(m, {"type"}) != QLatin1String("takings")) return;
  const Json* list = jr::field(m, "takings");
  // Without a list nothing is shown as booked, so every payment stays kept.
  if (!list || !list->is_array()) return;
  QSet<QString> shown;
  for (const Json& t : *list)
    if (t.is_object()) shown.insert(jr::textOr(t, {"id"}));
  QStringList done;
  for (auto it = memory_.begin(); it != memory_.end();) {
    const QString id = jr::textOr(*it, {"id"});
    if (shown.contains(id)) {
      done << id;
      it = memory_.erase(it);
    } else {
      ++it;
    }
  }
  if (store_) {
    const QString kind = QString::fromLatin1(kQueueKind);
    try {
      for (const Json& p : store_->pending(kind)) {
        const QString id = jr::textOr(p, {"id"});
        if (!shown.contains(id)) continue;
        store_->dequeue(kind, id);
        // Added only after the dequeue succeeded, so if a later one throws, the ids already let go
        // are still confirmed below.
        done << id;
      }
    } catch (const std::exception& e) {
      if (log_) log_->add(kTill, QStringLiteral("Could not mark a payment the hub has as sent"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
    }
  }
  for (const QString& id : done) offered_.remove(id);
  if (!done.isEmpty()) Q_EMIT confirmed(done);
}

// Tries the till's own hub first, then the link. Payments that find neither stay kept and the
// timer is armed. The result counts those kept when the flush began, except after booking here,
// when it is counted afresh.
int HubTakings::flush() {
  if (!monotonic_.isValid()) monotonic_.start();
  const std::vector<Json> payments = keptPayments();
  if (!payments.empty() && bookHere(payments)) {
    const int left = waiting();
    if (left > 0) arm();
    return left;
  }
  if (connected() && !payments.empty()) {
    // Not null here: `bookHere` has just found no own day, so `connected` was true because of a
    // greeted client.
    lan::MasterClient* client = registry_.currentClient();
    watch(client);
    const qint64 now = monotonic_.elapsed();
    QSet<QString> seen;
    QStringList days;
    for (const Json& payment : payments) {
      const QString id = jr::textOr(payment, {"id"});
      seen.insert(id);
      const auto last = offered_.constFind(id);
      // With `retryMs` 5000, a payment offered at 12000 is skipped at 15000 and sent again at
      // 17000. A different link sends it at once, since an answer to the old one may never arrive.
      if (last != offered_.cend() && last->link == client && now - last->atMs < options_.retryMs) continue;
      client->send(message(payment));
      offered_.insert(id, Offered{client, now});
      // The hub's list of a day runs from an early hour to the same hour the next day: the payment is in the list
      // of its own date or of the day before.
      const std::optional<QDateTime> at = jr::time(payment, {"at"});
      const QDate date = (at ? at->toLocalTime() : QDateTime::currentDateTime()).date();
      // A payment at 01:30 on the 10th asks for the 9th and the 10th; more payments of that date
      // add no further requests.
      for (const QDate& d : {date.addDays(-1), date}) {
        const QString key = d.toString(Qt::ISODate);
        if (!days.contains(key)) days << key;
      }
    }
    for (const QString& day : days) client->send(Json{{"type", "takingsGet"}, {"day", jr::ss(day)}});
    // Forgets the offer times of payments that are no longer kept, so the table does not grow.
    for (auto it = offered_.begin(); it != offered_.end();) {
      if (seen.contains(it.key()))
        ++it;
      else
        it = offered_.erase(it);
    }
  }
  const int left = int(payments.size());
  if (left > 0) arm();
  return left;
}

void HubTakings::arm() {
  // A countdown already running is left alone; restarting it at each new payment could put the
  // retry off again and again on a busy till.
  if (!retry_.isActive()) retry_.start(options_.retryMs);
}

}  // namespace tavrin
