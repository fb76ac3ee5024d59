/*
 * Keeps at most one hub in line with the session: its change signal launches a detached sync,
 * which compares what is wanted with the hub held and starts or stops one. Passes do not overlap,
 * since a request made during one only sets a flag that the running loop reads. After shutdown no
 * pass wants a hub, whatever the session says.
 */
#include "lan/lan_hosting.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "lan/lan_session.h"

#include <QPointer>

namespace tavrin::lan {

LanHosting::LanHosting(LanSession& session, LanRegistry& registry, DevLog& log, const Clock& clock, LanCloud& cloud,
                       Setup setup, QObject* parent)
    : QObject(parent),
      session_(session),
      registry_(registry),
      log_(log),
      clock_(clock),
      cloud_(cloud),
      setup_(std::move(setup)) {
  connect(&session_, &LanSession::changed, this, &LanHosting::syncSoon);
}

LanHosting::~LanHosting() = default;

void LanHosting::syncSoon() {
  runDetached(sync(), QPointer<DevLog>(&log_), QStringLiteral("lan"), QStringLiteral("following the hub setting"));
}

QCoro::Task<> LanHosting::sync() {
  if (busy_) {
    again_ = true;
    co_return;
  }
  QPointer<LanHosting> self(this);
  busy_ = true;
  // The flag goes down however the pass ends, so that a failure does not stop hosting from following the session.
  struct Idle {
    QPointer<LanHosting> hosting;
    ~Idle() {
      if (hosting) hosting->busy_ = false;
    }
  } idle{self};
  do {
    // Cleared before the pass, not after, so a change that arrives while it waits is kept. Three
    // changes during one pass cost a single further pass.
    again_ = false;
    co_await syncOnce();
    // This object may have been destroyed during the wait, so its members are not read before this
    // check.
    if (!self) co_return;
  } while (again_);
}

QCoro::Task<> LanHosting::syncOnce() {
  QPointer<LanHosting> self(this);
  const bool wanted = !ended_ && session_.hostsHub();
  if (wanted && !hub_) {
    DevLog* log = &log_;
    auto say = [log](const QString& text) { log->add(QStringLiteral("lan"), text); };
    const QString branchId = session_.branchId();
    try {
      hub_ = std::make_unique<LanHub>(
          session_.branchName(), branchId.isEmpty() ? std::nullopt : std::optional<QString>(branchId),
          session_.branchKey(), setup_.storeDirectory, say,
          [this](const Json& payload, const QString& id, const QString& from) {
            // The hook is looked up for each order, so one set after the hub was made still gets
            // the orders that follow.
            if (orderHook_) orderHook_(payload, id, from);
          },
          setup_.ownRoll, setup_.printers ? setup_.printers() : std::vector<lan_printer::StationPrinter>{}, cloud_,
          clock_, &registry_, setup_.settings);
      co_await hub_->start();
    } catch (const std::exception& e) {
      if (!self) co_return;
      log_.add(QStringLiteral("lan"), QStringLiteral("the shop hub did not start"), QString::fromUtf8(e.what()),
               LogLevel::error);
    }
  } else if (!wanted && hub_) {
    // Moved out before the wait: hub() gives null at once, while the local keeps the hub alive
    // until its stop has ended.
    std::unique_ptr<LanHub> hub = std::move(hub_);
    co_await hub->stop();
  }
}

QCoro::Task<> LanHosting::shutdown() {
  ended_ = true;
  if (hub_) {
    std::unique_ptr<LanHub> hub = std::move(hub_);
    co_await hub->stop();
  }
}

}  // namespace tavrin::lan
