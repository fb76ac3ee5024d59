/*
 * Keeps the list of card refunds in the preferences and offers the made ones to the hub until the
 * hub's book shows them. An entry comes in through `start` as started and goes on through `made`
 * or `notMade`, or comes in through `add` already made. `flush` sends the offers, and `heard`
 * moves what the hub confirms from `kept_` to `recent_`. A single-shot timer, armed again by
 * `flush` while made entries are left, drives the repeats. `running_` holds the id of the one
 * refund in progress, and `unshownFor` adds up both lists.
 */
#include "roles/terminal/refunds/refund_book.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tavrin::refunds {

using jr::ss;

namespace {

const QString kHub = QStringLiteral("hub");
const QString kStarted = QStringLiteral("started");
const QString kMade = QStringLiteral("made");
// The hub's day turns at 04:00 whatever the shop's own start hour.
constexpr int kHubDayHour = 4;

Json toJson(const RefundBook::Entry& e) {
  Json j = Json::object();
  j["refundId"] = ss(e.note.refundId);
  j["state"] = ss(e.state);
  j["paymentId"] = ss(e.note.paymentId);
  j["providerRef"] = ss(e.note.providerRef);
  j["zettleRef"] = ss(e.note.zettleRef);
  j["amount"] = e.note.amount;
  j["reason"] = ss(e.note.reason);
  j["by"] = ss(e.note.by);
  j["orderId"] = ss(e.orderId);
  j["day"] = ss(e.day);
  j["atMs"] = e.atMs;
  return j;
}

// Answers none for an entry that cannot be used: no id, a state other than the two known, or an
// amount that is negative or not finite. A JSON error is caught here, so one bad entry does not
// stop `load` from reading the rest.
std::optional<RefundBook::Entry> fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    RefundBook::Entry e;
    e.note.refundId = jr::textOr(j, {"refundId"});
    e.state = jr::textOr(j, {"state"});
    e.note.paymentId = jr::textOr(j, {"paymentId"});
    e.note.providerRef = jr::textOr(j, {"providerRef"});
    e.note.zettleRef = jr::textOr(j, {"zettleRef"});
    e.note.amount = jr::numberOr(j, {"amount"}, 0);
    e.note.reason = jr::textOr(j, {"reason"});
    e.note.by = jr::textOr(j, {"by"});
    e.orderId = jr::textOr(j, {"orderId"});
    e.day = jr::textOr(j, {"day"});
    e.atMs = jr::integerOr(j, {"atMs"}, 0);
    // A refund gives money back: an amount below nothing would raise what its payment still offers.
    if (e.note.refundId.isEmpty() || (e.state != kStarted && e.state != kMade) || !std::isfinite(e.note.amount) ||
        e.note.amount < 0)
      return std::nullopt;
    return e;
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

// Either reference is enough, but an empty one never matches. Otherwise two hub payments without a
// `zettleRef` would pass for the same payment and share their refunds.
bool samePayment(const RefundBook::Entry& e, const QString& paymentId, const QString& zettleRef) {
  if (!e.note.paymentId.isEmpty() && e.note.paymentId == paymentId) return true;
  return !e.note.zettleRef.isEmpty() && e.note.zettleRef == zettleRef;
}

QString moneyText(double amount) { return QStringLiteral("£") + QString::number(amount, 'f', 2); }

}  // namespace

RefundBook::RefundBook(Preferences& prefs, DevLog& log, const Clock& clock, Clients clients, Options options,
                       QObject* parent)
    : QObject(parent), prefs_(prefs), log_(log), clock_(clock), clients_(std::move(clients)), options_(options) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] {
    try {
      flush();
    } catch (const std::exception& e) {
      log_.add(kHub, QStringLiteral("Could not offer the kept refunds to the hub"), QString::fromUtf8(e.what()),
               LogLevel::warn);
      // The timer fires only once, so after an error it has to be armed again here, or the offers
      // would stop until something else started them.
      arm();
    }
  });
  load();
  if (!kept_.empty()) arm();
}

// The connections are cut while the members their handlers use still exist; QObject's own
// destructor would cut them only after those are gone.
RefundBook::~RefundBook() {
  for (Heard& h : heard_) {
    disconnect(h.events);
    disconnect(h.link);
  }
}

QString RefundBook::newRefundId() {
  const quint64 a = QRandomGenerator::system()->generate64();
  return QStringLiteral("refund-") + QStringLiteral("%1").arg(a, 16, 16, QLatin1Char('0'));
}

void RefundBook::load() {
  kept_.clear();
  const std::optional<Json> stored = prefs_.getJson(kPrefsKey);
  if (!stored || !stored->is_array()) return;
  int refused = 0;
  for (const Json& j : *stored) {
    std::optional<Entry> e = fromJson(j);
    // A refund id is kept once: a second entry under it would count its money against the payment twice.
    if (!e || find(e->note.refundId)) {
      ++refused;
      continue;
    }
    kept_.push_back(std::move(*e));
  }
  if (refused > 0)
    log_.add(kHub, QStringLiteral("kept refunds for the hub that could not be read were left out"),
             QString::number(refused), LogLevel::warn);
}

QCoro::Task<bool> RefundBook::save() {
  Json list = Json::array();
  for (const Entry& e : kept_) list.push_back(toJson(e));
  prefs_.setJson(kPrefsKey, std::move(list));
  const bool written = co_await scope_(prefs_.written());
  if (!written)
    log_.add(kHub, QStringLiteral("the refunds kept for the hub could not be written down"), std::nullopt,
             LogLevel::warn);
  co_return written;
}

QCoro::Task<> RefundBook::saveLater() { co_await scope_(save()); }

// The pointer goes into the `kept_` vector and is good only until an entry is added or removed, so
// it must not be held across a wait.
RefundBook::Entry* RefundBook::find(const QString& refundId) {
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.note.refundId == refundId; });
  return it == kept_.end() ? nullptr : &*it;
}

QCoro::Task<std::optional<QString>> RefundBook::start(RefundNote note, QString orderId,
                                                      std::optional<QDateTime> paidAt) {
  if (busy()) co_return std::nullopt;
  if (note.refundId.isEmpty()) note.refundId = newRefundId();
  const QString id = note.refundId;
  // Set before the wait below, so that a second `start` during the write finds the till busy and
  // answers none.
  running_ = id;
  Entry e;
  e.note = std::move(note);
  e.state = kStarted;
  e.orderId = std::move(orderId);
  // A payment taken at 02:30 on 5 March belongs to the hub's day of 4 March. Without a payment
  // time the day stays empty, and `flush` asks for the current one.
  if (paidAt) e.day = trading_day::dayKey(paidAt->toLocalTime(), kHubDayHour);
  e.atMs = clock_.nowMs();
  kept_.push_back(std::move(e));
  Q_EMIT changed();
  const bool written = co_await scope_(save());
  // Without a written entry a restart could not find this refund, so it is taken back and the
  // caller gets none, the same as when busy. The entry is looked up by id because the list may
  // have changed during the wait.
  if (!written) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const Entry& k) { return k.note.refundId == id; }),
                kept_.end());
    running_.clear();
    Q_EMIT changed();
    co_return std::nullopt;
  }
  co_return id;
}

QCoro::Task<> RefundBook::made(QString refundId) {
  if (running_ == refundId) running_.clear();
  Entry* e = find(refundId);
  if (!e) {
    Q_EMIT changed();
    co_return;
  }
  // Changed before the save, so that the stored entry already says made. An entry still stored as
  // started would have to be settled by `recover` after a restart.
  e->state = kMade;
  Q_EMIT changed();
  co_await scope_(save());
  flush();
}

QCoro::Task<> RefundBook::notMade(QString refundId) {
  if (running_ == refundId) running_.clear();
  const auto before = kept_.size();
  // Only a started entry is removed; a refund already made keeps its place, since its money has
  // gone.
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                             [&](const Entry& k) { return k.note.refundId == refundId && k.state == kStarted; }),
              kept_.end());
  Q_EMIT changed();
  if (kept_.size() != before) co_await scope_(save());
}

QCoro::Task<> RefundBook::add(RefundNote note, std::optional<QDateTime> paidAt) {
  if (note.refundId.isEmpty()) note.refundId = newRefundId();
  Entry e;
  e.note = std::move(note);
  e.state = kMade;
  if (paidAt) e.day = trading_day::dayKey(paidAt->toLocalTime(), kHubDayHour);
  e.atMs = clock_.nowMs();
  kept_.push_back(std::move(e));
  Q_EMIT changed();
  co_await scope_(save());
  flush();
}

QCoro::Task<> RefundBook::recover(FollowUp followUp) {
  // Copied out first, because `made` and `notMade` change `kept_` while the loop below waits. The
  // refund running now is left out, as its own flow ends it.
  std::vector<Entry> started;
  for (const Entry& e : kept_)
    if (e.state == kStarted && e.note.refundId != running_) started.push_back(e);
  for (const Entry& e : started) {
    const QString id = e.note.refundId;
    std::optional<bool> went;
    if (followUp) went = co_await scope_(followUp(e.orderId));
    // Unknown differs from not made only by the warning: both end in `notMade`, after which
    // `unshownFor` no longer counts the money. Without a `followUp` each entry is unknown.
    if (went.value_or(false)) {
      log_.add(kHub, QStringLiteral("a card refund a restart interrupted went through"),
               moneyText(e.note.amount) + QStringLiteral(" · ") + e.orderId);
      co_await scope_(made(id));
    } else {
      if (!went)
        log_.add(kHub, QStringLiteral("a card refund a restart interrupted could not be confirmed — check the card machine"),
                 moneyText(e.note.amount) + QStringLiteral(" · ") + e.orderId, LogLevel::warn);
      co_await scope_(notMade(id));
    }
  }
}

double RefundBook::unshownFor(const QString& paymentId, const QString& zettleRef,
                              const QStringList& shownRefundIds) const {
  double sum = 0;
  // Started refunds count too, so money on its way back is not offered again. With £2.50 under
  // refund-a in `kept_`, £1.00 under refund-b in `recent_` and only refund-b shown, the sum is
  // 2.50.
  auto count = [&](const Entry& e) {
    if (samePayment(e, paymentId, zettleRef) && !shownRefundIds.contains(e.note.refundId)) sum += e.note.amount;
  };
  for (const Entry& e : kept_) count(e);
  for (const Entry& e : recent_) count(e);
  return sum;
}

lan::MasterClient* RefundBook::openLink() const {
  if (!clients_) return nullptr;
  for (lan::MasterClient* c : clients_())
    if (c && c->greeted()) return c;
  return nullptr;
}

void RefundBook::listen() {
  // This runs at each flush, so it has to bear repeating: links that are gone are dropped, and a
  // client already heard is skipped. A second connection would handle each message twice.
  heard_.erase(std::remove_if(heard_.begin(), heard_.end(), [](const Heard& h) { return h.client.isNull(); }),
               heard_.end());
  if (!clients_) return;
  for (lan::MasterClient* c : clients_()) {
    if (!c) continue;
    if (std::any_of(heard_.begin(), heard_.end(), [c](const Heard& h) { return h.client.data() == c; })) continue;
    Heard h;
    h.client = c;
    h.events = connect(c, &lan::MasterClient::event, this, [this](const Json& m) {
      try {
        heard(m);
      } catch (const std::exception& e) {
        log_.add(kHub, QStringLiteral("the hub's book could not be read for the kept refunds"),
                 QString::fromUtf8(e.what()), LogLevel::warn);
      }
    });
    // A link that comes up is offered what waits as soon as it has said hello.
    h.link = connect(c, &lan::MasterClient::connectivity, this, [this](bool up) {
      // Waits 300 ms at most instead of the full retry time; this restarts the timer even if it is
      // already running.
      if (up && !kept_.empty()) retry_.start(std::min(options_.retryMs, 300));
    });
    heard_.push_back(std::move(h));
  }
}

void RefundBook::heard(const Json& m) {
  if (jr::textOr(m, {"type"}) != QLatin1String("takings") || kept_.empty()) return;
  const Json* list = jr::field(m, "takings");
  if (!list || !list->is_array()) return;
  QStringList done;
  for (const Json& t : *list) {
    if (!t.is_object()) continue;
    const Json* refunds = jr::field(t, "refunds");
    if (!refunds || !refunds->is_array()) continue;
    QStringList ids;
    for (const Json& r : *refunds)
      if (r.is_object()) ids << jr::textOr(r, {"refundId"});
    const QString id = jr::textOr(t, {"id"});
    const QString zettleRef = jr::textOr(t, {"zettleRef"});
    for (const Entry& e : kept_)
      if (e.state == kMade && ids.contains(e.note.refundId) && samePayment(e, id, zettleRef)) done << e.note.refundId;
  }
  if (done.isEmpty()) return;
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (done.contains(it->note.refundId)) {
      recent_.push_back(*it);
      offered_.remove(it->note.refundId);
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
  while (int(recent_.size()) > options_.recentLimit) recent_.pop_front();
  runDetached(saveLater(), QPointer<DevLog>(&log_), kHub, QStringLiteral("writing down the refunds the hub showed"),
              LogLevel::warn);
  // Signalled after the entries have moved, so that a receiver asking `waiting` or `unshownFor`
  // gets the new state.
  Q_EMIT changed();
  Q_EMIT confirmed(done);
}

int RefundBook::flush() {
  listen();
  const std::int64_t now = clock_.nowMs();
  // A refund the hub never shows (its payment is older than the hub looks back) is given up, with a word.
  bool dropped = false;
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->state == kMade && it->note.refundId != running_ && now - it->atMs > options_.keepMs) {
      log_.add(kHub, QStringLiteral("the hub never showed a card refund; it is no longer offered"),
               moneyText(it->note.amount) + QStringLiteral(" · ") + it->note.paymentId + it->note.zettleRef,
               LogLevel::warn);
      it = kept_.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (dropped) {
    runDetached(saveLater(), QPointer<DevLog>(&log_), kHub, QStringLiteral("writing down the kept refunds"), LogLevel::warn);
    Q_EMIT changed();
  }
  lan::MasterClient* link = openLink();
  if (link) {
    QStringList days;
    bool today = false;
    for (const Entry& e : kept_) {
      if (e.state != kMade) continue;
      const auto last = offered_.constFind(e.note.refundId);
      // With a retry time of 5000 ms, a refund offered at 10,000 is skipped at 12,000 and sent
      // again at 15,000. A link other than the last one used gets it at once.
      if (last != offered_.cend() && last->link == link && now - last->atMs < options_.retryMs) continue;
      link->send(takingRefundedMessage(e.note));
      offered_.insert(e.note.refundId, Offered{link, now});
      if (e.day.isEmpty())
        today = true;
      else if (!days.contains(e.day))
        days << e.day;
    }
    // The hub answers each with its book; a day of the past is asked for by its key.
    for (const QString& day : days) link->send(Json{{"type", "takingsGet"}, {"day", ss(day)}});
    if (today) link->send(Json{{"type", "takingsGet"}});
  }
  // Started entries are not counted and do not keep the timer going.
  const int left = int(std::count_if(kept_.begin(), kept_.end(), [](const Entry& e) { return e.state == kMade; }));
  if (left > 0) arm();
  return left;
}

void RefundBook::arm() {
  // A running timer is left alone; starting it again at each flush would keep pushing the next
  // offer back.
  if (!retry_.isActive()) retry_.start(options_.retryMs);
}

}  // namespace tavrin::refunds
