// The table store's hub link: its own or the lent one, and the return from the background.

#include "tables/tables_link.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "lan/lan_session.h"
#include "session/device_session.h"
#include "tables/tables_context.h"

#include <QGuiApplication>

#include <utility>

namespace tavrin {

// Carries the store's hub traffic over one of two links, chosen by whether `lanOwner` is set: a
// lent link that is merely followed, or a MasterClient built, dialled and owned here. `join` sets
// up either path and can be called again; both feed the same hooks, with connection changes
// passing through `connectivity` first. Outgoing messages go through `sender`, which is resolved
// on each call. `dispose` ends the subscriptions and hands the owned link to a coroutine that
// stops it.
TablesLink::TablesLink(TablesContext& context, TablesLinkHooks hooks)
    : TablesPart(context), hooks_(std::move(hooks)), startedAtMs_(context.s.clock.monotonicMs()) {}

lan::MasterClient* TablesLink::sender() const {
  if (ownLink_) return ownLink_.get();
  return c_.lanOwner ? c_.lanOwner() : nullptr;
}

bool TablesLink::senderUp() const {
  lan::MasterClient* link = sender();
  return link && link->greeted();
}

void TablesLink::send(const Json& message) {
  // Nothing is queued here: a message sent before the greeting or after a drop is gone, so a
  // caller that needs it delivered must keep it.
  if (lan::MasterClient* link = sender(); link && link->greeted()) link->send(message);
}

void TablesLink::connectivity(bool up) {
  if (c_.disposed) return;
  up_ = up;
  // Latched before the hook runs, so a hook that asks `waitsForHub` already gets false.
  if (up && senderUp()) greetedOnce_ = true;
  if (hooks_.connectivity) hooks_.connectivity(up);
}

bool TablesLink::wokeRecently() const { return wokeAtMs_ && c_.s.clock.monotonicMs() - *wokeAtMs_ < 20'000; }

bool TablesLink::waitsForHub() const {
  // The latch is never cleared, so a link that drops after its first greeting does not make the
  // queue wait again.
  if (greetedOnce_) return false;
  if (senderUp()) {
    greetedOnce_ = true;
    return false;
  }
  if (!c_.s.session.shouldHostMaster() && !c_.s.session.masterUrl()) return false;
  // Counted from construction, not from `join`, so a late join does not lengthen the wait.
  return c_.s.clock.monotonicMs() - startedAtMs_ < c_.options.hubFirstChanceMs;
}

QCoro::Task<> TablesLink::join() {
  if (c_.disposed || !c_.s.session.fields().deviceToken) co_return;
  if (!c_.lanOwner) {
    const bool hosts = c_.s.session.shouldHostMaster();
    // A hosting till to which a master is named stands by and follows the acting hub, its own hub its fallback.
    const std::optional<QString> master = c_.s.session.masterUrl();
    const std::optional<QString> address = hosts && !master ? std::optional<QString>(c_.options.loopbackHub) : master;
    if (ownLink_) {
      // With no address the existing link keeps its present target.
      if (address) co_await ownLink_->retarget(*address);
      co_return;
    }
    if (!c_.s.lan) co_return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !lifecycleConnection_)
      lifecycleConnection_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                                     [this](Qt::ApplicationState state) { onLifecycleChange(state); });
    const Json identity{{"name", jr::ss(c_.s.session.deviceName())},
                        {"role", jr::ss(c_.s.session.role())},
                        {"station", jr::ss(c_.s.session.station())}};
    // The callbacks can outlive this object, because `dispose` leaves the link running until it
    // has stopped; hence the weak pointer.
    QPointer<TablesLink> weak(this);
    ownLink_ = std::make_unique<lan::MasterClient>(
        identity,
        [weak](const Json& m) {
          if (weak && weak->hooks_.event) weak->hooks_.event(m, weak->ownLink_.get());
        },
        [weak](bool up) {
          if (weak) weak->connectivity(up);
        },
        c_.s.log, c_.s.clock, *c_.s.lan, c_.s.channels,
        [weak]() -> std::optional<QString> {
          if (!weak || !weak->hooks_.stillToSend) return std::nullopt;
          return weak->hooks_.stillToSend();
        },
        c_.options.hubTimings);
    ownLink_->setBranch(c_.s.session.fields().branchKey, c_.s.session.branchSubdomain());
    lan::MasterClient* link = ownLink_.get();
    std::optional<QString> fallback = c_.s.session.standbyUrl();
    if (hosts) fallback = c_.options.loopbackHub;
    co_await link->start(address, fallback, !hosts);
    co_return;
  }
  lan::MasterClient* link = c_.lanOwner();
  // `lentLink_` turns null when the lent link is destroyed, so a new link is taken as changed even
  // if it lands at the same address.
  if (!link || link == lentLink_) co_return;
  // Without this the former link would go on feeding the hooks beside the new one.
  if (lentEvents_) disconnect(lentEvents_);
  if (lentConn_) disconnect(lentConn_);
  lentLink_ = link;
  QPointer<lan::MasterClient> weakLink(link);
  lentEvents_ = connect(link, &lan::MasterClient::event, this, [this, weakLink](const Json& m) {
    if (!c_.disposed && weakLink && hooks_.event) hooks_.event(m, weakLink.data());
  });
  lentConn_ = connect(link, &lan::MasterClient::connectivity, this, [this](bool up) {
    if (!c_.disposed) connectivity(up);
  });
  if (link->greeted()) {
    connectivity(true);
    // A link already in the room heard the room's tabs before this store followed it: they are taken now, or the
    // floor would wait for the room's next change (and a till standing by would not know the shop's tables).
    if (const std::optional<Json>& tabs = link->lastTabs(); tabs && hooks_.event) hooks_.event(*tabs, link);
  }
}

void TablesLink::onLifecycleChange(Qt::ApplicationState state) {
  if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden || state == Qt::ApplicationInactive) {
    // Inactive, hidden and suspended can follow one another; the first one's time is kept so the
    // whole absence is measured.
    if (!pausedAtMs_) pausedAtMs_ = c_.s.clock.monotonicMs();
    return;
  }
  if (state != Qt::ApplicationActive) return;
  const std::optional<std::int64_t> paused = std::exchange(pausedAtMs_, std::nullopt);
  if (!paused) return;
  const std::int64_t away = c_.s.clock.monotonicMs() - *paused;
  // 4,999 ms away changes nothing; 7,400 ms redials and is logged as 7s.
  if (away < 5000) return;
  wokeAtMs_ = c_.s.clock.monotonicMs();
  c_.s.log.add(QStringLiteral("lan"),
               QStringLiteral("the app woke after ") + QString::number(away / 1000) +
                   QStringLiteral("s — dialling the hub again"));
  if (ownLink_) c_.spawn(ownLink_->redialNow(), "dialling the hub again");
}

void TablesLink::dispose() {
  if (lifecycleConnection_) disconnect(lifecycleConnection_);
  if (lentEvents_) disconnect(lentEvents_);
  if (lentConn_) disconnect(lentConn_);
  if (ownLink_) {
    // The link goes once it has stopped.
    [](std::unique_ptr<lan::MasterClient> link) -> QCoro::Task<> {
      // The coroutine's own parameter owns the link, so it lives until `stop` finishes; the lambda
      // captures nothing because the closure itself is gone by then.
      lan::MasterClient* l = link.get();
      co_await l->stop();
    }(std::move(ownLink_));
  }
}

}  // namespace tavrin
