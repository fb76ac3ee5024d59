#include "lan/lan_outbox.h"

#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "lan/lan_callout.h"
#include "lan/lan_store.h"

#include <QTimer>

namespace tavrin::lan {

SendOutcome SendOutcome::delivered(std::optional<QString> cloudId, int status) {
  return {Kind::delivered, std::move(cloudId), status, {}};
}
SendOutcome SendOutcome::refused(int status, QString error) { return {Kind::refused, std::nullopt, status, error}; }
SendOutcome SendOutcome::unreachable(QString error, int status) {
  return {Kind::unreachable, std::nullopt, status, std::move(error)};
}
SendOutcome SendOutcome::ofStatus(int status) {
  if (status >= 200 && status < 300) return delivered(std::nullopt, status);
  if (status == 401 || status == 403 || status == 408 || status == 429 || status >= 500 || status < 100)
    return unreachable(QStringLiteral("HTTP %1").arg(status), status);
  return refused(status, QStringLiteral("HTTP %1").arg(status));
}

std::shared_ptr<LanOutbox> LanOutbox::create(std::shared_ptr<LanStore> store, const Clock& clock, Log log,
                                             LanCloud& cloud, int intervalMs) {
  return std::shared_ptr<LanOutbox>(new LanOutbox(std::move(store), clock, std::move(log), cloud, intervalMs));
}

LanOutbox::LanOutbox(std::shared_ptr<LanStore> store, const Clock& clock, Log log, LanCloud& cloud, int intervalMs)
    : store_(std::move(store)), clock_(clock), log_(std::move(log)), cloud_(cloud) {
  timer_ = new QTimer(this);
  timer_->setInterval(intervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { drainSoon(); });
  after_ = new QTimer(this);
  after_->setSingleShot(true);
  connect(after_, &QTimer::timeout, this, [this] { drainSoon(); });
}

void LanOutbox::drainAfter(int ms) {
  if (!after_->isActive()) after_->start(ms);
}

LanOutbox::~LanOutbox() = default;

void LanOutbox::say(const QString& text) const {
  if (log_) log_(text);
}

bool LanOutbox::running() const { return timer_->isActive(); }

void LanOutbox::start() {
  cloudIds_.clear();
  try {
    const auto rows = store_->since(LanCallout::tradingDayStart(clock_.now()));
    for (const JournalRow& row : rows) {
      if (!row.meta || !row.meta->is_object()) continue;
      if (const Json* id = jr::field(*row.meta, "cloudId")) cloudIds_.insert(row.cid, jr::textOf(*id));
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("outbox: could not read today's records (%1)").arg(QString::fromUtf8(e.what())));
  }
  if (!timer_->isActive()) timer_->start();
  drainSoon();
}

void LanOutbox::stop() {
  timer_->stop();
  after_->stop();
}

void LanOutbox::drainSoon() {
  // The report holds the outbox (and its store) until the pass is over.
  runDetached(drain(), [self = shared_from_this()](const QString& failure) {
    self->say(QStringLiteral("outbox: the pass stopped (%1)").arg(failure));
  });
}

QCoro::Task<> LanOutbox::drain() {
  if (busy_) co_return;
  auto self = shared_from_this();  // keeps the outbox and its store for the whole pass
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  if (co_await drainOrders()) {
    co_await drainStatuses();
    co_await drainDisabled();
  }
}

std::optional<QString> LanOutbox::cloudIdOf(const QString& cid) {
  if (auto it = cloudIds_.constFind(cid); it != cloudIds_.cend()) return it.value();
  // An order of an earlier trading day still waiting: its id is in the journal under its own name.
  if (auto id = store_->cloudIdOf(cid)) {
    cloudIds_.insert(cid, *id);
    return id;
  }
  return std::nullopt;
}

bool LanOutbox::firstSilence() {
  if (silent_) return false;
  silent_ = true;
  return true;
}

bool LanOutbox::refusedOnce(QHash<QString, int>& counts, const QString& key) {
  const int n = ++counts[key];
  if (n < kMaxRefusals) return false;
  counts.remove(key);
  return true;
}

QCoro::Task<bool> LanOutbox::drainOrders() {
  // Page by page, so that a long queue (the cloud away for hours) is not read whole on every pass; an entry that
  // stays open (refused) is stepped over by the offset.
  constexpr int kPage = 50;
  int skipped = 0;
  for (;;) {
    const std::vector<QString> page = store_->openCreates(kPage, skipped);
    if (page.empty()) co_return true;
    for (const QString& cid : page) {
      const auto outcome = co_await drainOrder(cid);
      if (outcome == Step::stop) co_return false;
      if (outcome == Step::stays) ++skipped;
    }
  }
}

QCoro::Task<LanOutbox::Step> LanOutbox::drainOrder(QString cid) {
  if (cloudIdOf(cid)) {
    store_->markCreateDone(cid);
    co_return Step::done;
  }
  std::optional<Json> payload = store_->payloadOf(cid);
  if (!payload) {
    store_->markCreateDone(cid);
    co_return Step::done;
  }
  // It goes up under the number the hub gave it, as journalled with it: a till's own number in the payload (drawn
  // while it could not reach the hub) is not the one on the ticket and the boards.
  if (const std::optional<QString> callout = store_->calloutOf(cid); callout && !callout->isEmpty() && payload->is_object())
    (*payload)["callout"] = jr::ss(*callout);
  SendOutcome out;
  try {
    out = co_await cloud_.sendOrder(cid, std::move(*payload));
  } catch (const std::exception& e) {
    out = SendOutcome::unreachable(QString::fromUtf8(e.what()));
  }
  if (out.kind == SendOutcome::Kind::delivered && out.cloudId && !out.cloudId->isEmpty()) {
    createRefusals_.remove(cid);
    silent_ = false;
    // Both in one transaction: one sync, not two.
    store_->inOne([&] {
      store_->writeMeta(cid, Json{{"cloudId", jr::ss(*out.cloudId)}});
      store_->markCreateDone(cid);
    });
    cloudIds_.insert(cid, *out.cloudId);
    say(QStringLiteral("outbox: ") + cid + QStringLiteral(" reached the records as ") + *out.cloudId);
    co_return Step::done;
  }
  if (out.kind == SendOutcome::Kind::unreachable) {
    if (!out.error.isEmpty() && firstSilence())
      say(QStringLiteral("outbox: ") + cid + QStringLiteral(" could not go up (") + out.error +
          QStringLiteral(") — it keeps its place"));
    co_return Step::stop;
  }
  // The cloud answered and did not take it (or took it without saying as what): the next order still goes.
  const QString why = out.error.isEmpty() ? QStringLiteral("HTTP %1").arg(out.status) : out.error;
  if (refusedOnce(createRefusals_, cid)) {
    store_->setAsideCreate(cid, QStringLiteral("refused %1 times, last: %2").arg(kMaxRefusals).arg(why));
    say(QStringLiteral("outbox: ") + cid +
        QStringLiteral(" set aside — the records refused it %1 times (").arg(kMaxRefusals) + why + u')');
    co_return Step::done;
  }
  say(QStringLiteral("outbox: ") + cid + QStringLiteral(" was refused by the records (") + why +
      QStringLiteral(") — the next one goes on"));
  co_return Step::stays;
}

QCoro::Task<> LanOutbox::drainStatuses() {
  for (const auto& listed : store_->openStatuses()) {
    const QString& cid = listed.first;
    const auto cloudId = cloudIdOf(cid);
    if (!cloudId) continue;
    // The order may have moved on since the list was read (each send before this one waited for its answer): the
    // status that goes is the one it holds now, never the older one, which would take it back in the records.
    const std::optional<QString> now = store_->openStatus(cid);
    if (!now) continue;
    const QString status = *now;
    SendOutcome out;
    try {
      out = co_await cloud_.sendStatus(cid, *cloudId, status);
    } catch (const std::exception& e) {
      out = SendOutcome::unreachable(QString::fromUtf8(e.what()));
    }
    if (out.kind == SendOutcome::Kind::delivered) {
      statusRefusals_.remove(cid);
      silent_ = false;
      // A status written while this one was on the way stays open for the next pass.
      store_->markStatusDone(cid, status);
      continue;
    }
    if (out.kind == SendOutcome::Kind::unreachable) {
      if (!out.error.isEmpty() && firstSilence())
        say(QStringLiteral("outbox: status for ") + cid + QStringLiteral(" could not go up (") + out.error + u')');
      co_return;
    }
    if (refusedOnce(statusRefusals_, cid)) {
      store_->setAsideStatus(cid);
      say(QStringLiteral("outbox: status %1 for %2 set aside — the records refused it %3 times")
              .arg(status, cid)
              .arg(kMaxRefusals));
    }
  }
}

QCoro::Task<> LanOutbox::drainDisabled() {
  for (const auto& [id, off] : store_->openDisabled()) {
    SendOutcome out;
    try {
      out = co_await cloud_.sendDisabled(id, off);
    } catch (const std::exception& e) {
      out = SendOutcome::unreachable(QString::fromUtf8(e.what()));
    }
    if (out.kind == SendOutcome::Kind::delivered) {
      disabledRefusals_.remove(id);
      silent_ = false;
      store_->markDisabledDone(id);
      continue;
    }
    if (out.kind == SendOutcome::Kind::unreachable) {
      if (!out.error.isEmpty() && firstSilence())
        say(QStringLiteral("outbox: ") + id + QStringLiteral(" could not be marked ") +
            (off ? QStringLiteral("off") : QStringLiteral("on")) + QStringLiteral(" (") + out.error + u')');
      co_return;
    }
    if (refusedOnce(disabledRefusals_, id)) {
      store_->setAsideDisabled(id);
      say(QStringLiteral("outbox: the mark for %1 set aside — the records refused it %2 times")
              .arg(id)
              .arg(kMaxRefusals));
    }
  }
}

}  // namespace tavrin::lan
