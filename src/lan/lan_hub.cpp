#include "lan/lan_hub.h"

#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "lan/lan_callout.h"
#include "lan/lan_outbox.h"
#include "lan/lan_session.h"
#include "lan/lan_store.h"

#include <QNetworkInterface>
#include <QTimer>

#include <optional>
#include <utility>
#include <vector>

namespace tavrin::lan {

// The marks of which printers took an order's ticket, and that all of them did, wait here for the end of the pass
// of the event loop that made them and are then journalled in one transaction that is not synced on its own: it
// reaches the disk with the next order's sync. The orders of a turn, taken with one sync, cost no sync more for
// their marks (they cost one each when each was committed on its own). A hub killed keeps the marks; a loss of power
// before the next sync can take them back, and then the tickets are printed again when the hub starts, as when it is
// killed between a print and its mark. The rows are those each mark would have written on its own, in the order
// they were made.
class LanHub::TicketMarks : public std::enable_shared_from_this<TicketMarks> {
 public:
  TicketMarks(std::weak_ptr<LanStore> store, Log log) : store_(std::move(store)), log_(std::move(log)) {}

  void add(const QString& id, Json facts) {
    pending_.emplace_back(id, std::move(facts));
    if (due_) return;
    due_ = true;
    QTimer::singleShot(0, [self = weak_from_this()] {
      if (const std::shared_ptr<TicketMarks> marks = self.lock()) marks->flush();
    });
  }

  // Journals the marks waiting, each in a savepoint of its own: one that cannot be written is told alone.
  void flush() {
    due_ = false;
    if (pending_.empty()) return;
    const std::vector<std::pair<QString, Json>> marks = std::exchange(pending_, {});
    const std::shared_ptr<LanStore> store = store_.lock();
    if (!store) return;
    std::vector<std::function<void()>> writes;
    writes.reserve(marks.size());
    for (const auto& [id, facts] : marks) writes.emplace_back([&store, &id, &facts] { store->writeMeta(id, facts); });
    std::vector<std::optional<QString>> failures;
    try {
      store->inOneEachUnsynced(writes, failures);
    } catch (const std::exception& e) {
      failures.assign(writes.size(), QString::fromUtf8(e.what()));
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (failures[i] && log_)
        log_(QStringLiteral("could not journal the marks of ") + marks[i].first + QStringLiteral(" — ") +
             *failures[i]);
  }

 private:
  std::weak_ptr<LanStore> store_;
  Log log_;
  std::vector<std::pair<QString, Json>> pending_;
  bool due_ = false;  // a flush is on its way
};

LanHub::LanHub(QString branch, std::optional<QString> branchId, QString branchKey, QString storeDirectory, Log log,
               OrderHook onOrder, OwnRoll ownRoll, std::vector<lan_printer::StationPrinter> printers, LanCloud& cloud,
               const Clock& clock, LanRegistry* registry, Settings settings, QObject* parent)
    : QObject(parent),
      branch_(std::move(branch)),
      branchId_(std::move(branchId)),
      branchKey_(std::move(branchKey)),
      log_(std::move(log)),
      onOrder_(std::move(onOrder)),
      ownRoll_(std::move(ownRoll)),
      printers_(std::move(printers)),
      cloud_(cloud),
      clock_(clock),
      registry_(registry),
      settings_(std::move(settings)) {
  store_ = std::shared_ptr<LanStore>(LanStore::open(storeDirectory, clock_).release());
  marks_ = std::make_shared<TicketMarks>(store_, log_);
}

LanHub::~LanHub() {
  if (registry_) registry_->clearRunningHub(this);
  if (outbox_) outbox_->stop();
  marks_->flush();
}

void LanHub::say(const QString& text) const {
  if (log_) log_(QStringLiteral("LAN: ") + text);
}

QCoro::Task<> LanHub::start() {
  QStringList targets;
  if (ownRoll_) targets << QStringLiteral("this device's own roll");
  if (!printers_.empty()) {
    QStringList hosts;
    for (const auto& p : printers_) hosts << p.host + u':' + QString::number(p.port);
    targets << hosts.join(QStringLiteral(", "));
  }
  say(targets.isEmpty() ? QStringLiteral("no printer to reach from here — the screens that carry their own will print "
                                         "for themselves")
                        : QStringLiteral("printing to ") + targets.join(QStringLiteral(" and ")));
  outbox_ = LanOutbox::create(store_, clock_, log_, cloud_, settings_.outboxIntervalMs);
  outbox_->start();
  auto room = std::make_unique<LanRoom>(
      branch_, branchId_, branchKey_, log_,
      [this](const Json& payload, const QString& id, const QString& from) {
        took(payload, id, from, true, printers_);
        if (onOrder_) onOrder_(payload, id, from);
      },
      *store_, clock_, settings_.room);
  room->setAnswerHook(answerHook_);
  room->day().setHeldElsewhere(heldElsewhere_);
  room->setHandOn([this] { return standingBy_ && actingInReach_ && actingInReach_(); }, handOn_, passOn_);
  co_await scope_(room->start());
  room_ = std::move(room);
  if (registry_) registry_->setRunningHub(this);
  finishUnprinted();
}

void LanHub::finishUnprinted() {
  struct Owed {
    Json payload;
    QString from;
    bool due = false;
    bool printed = false;
    bool held = false;  // the owner said it holds it
    QSet<QString> on;   // the printers that took its ticket
  };
  std::vector<QString> order;
  QHash<QString, Owed> owed;
  try {
    for (const JournalRow& row : store_->since(LanCallout::tradingDayStart(clock_.now()))) {
      if (!owed.contains(row.cid)) order.push_back(row.cid);
      Owed& o = owed[row.cid];
      if (row.payload && row.payload->is_object() && o.payload.is_null()) o.payload = *row.payload;
      if (!row.meta || !row.meta->is_object()) continue;
      const QString ticket = jr::textOr(*row.meta, {"ticket"});
      if (ticket == QLatin1String("due")) {
        o.due = true;
        o.from = jr::textOr(*row.meta, {"from"});
      } else if (ticket == QLatin1String("printed")) {
        o.printed = true;
      }
      o.held = o.held || jr::trueOnly(*row.meta, {"held"});
      if (const Json* on = jr::field(*row.meta, "printedOn"); on && on->is_array())
        for (const Json& key : *on) o.on.insert(jr::textOf(key));
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("could not read which tickets are still owed: ") + QString::fromUtf8(e.what()));
    return;
  }
  for (const QString& id : order) {
    const Owed& o = owed[id];
    if (!o.payload.is_object()) continue;
    const bool print = o.due && !o.printed;
    if (!print && o.held) continue;
    if (print)
      say(QStringLiteral("order ") + id + QStringLiteral(" was taken before the hub stopped and its ticket is owed: ") +
          QStringLiteral("printing it now"));
    else
      say(QStringLiteral("order ") + id + QStringLiteral(" was taken before the hub stopped and this till may not ") +
          QStringLiteral("have kept it: handing it on again"));
    if (!o.held && onOrder_) {
      try {
        onOrder_(o.payload, id, o.from);
      } catch (const std::exception& e) {
        say(QStringLiteral("the owner could not take ") + id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
      }
    }
    if (!print) continue;
    std::vector<lan_printer::StationPrinter> left;
    for (const auto& p : lan_printer::kitchenTargets(printers_))
      if (!o.on.contains(lan_printer::printerKey(p.host, p.port))) left.push_back(p);
    took(o.payload, id, o.from, false, std::move(left));
  }
}

// Journalled with the ticket marks, without a sync of its own: a mark lost with the power means only that the next
// start hands the order on again, which the owner takes as one it has.
void LanHub::ownerHolds(const QString& id) {
  if (!store_ || !marks_ || id.isEmpty()) return;
  marks_->add(id, Json{{"held", true}});
}

QCoro::Task<> LanHub::stop() {
  if (stopped_) co_return;
  stopped_ = true;
  if (registry_) registry_->clearRunningHub(this);
  if (outbox_) {
    outbox_->stop();
    outbox_.reset();  // a pass under way keeps the outbox and the store until it ends
  }
  if (room_) {
    co_await scope_(room_->stop());
    room_.reset();
  }
  marks_->flush();
  store_.reset();
}

std::optional<QString> LanHub::lanAddress() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      const QHostAddress a = e.ip();
      if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal()) continue;
      return a.toString();
    }
  }
  return std::nullopt;
}

void LanHub::broadcastOrders(const std::vector<std::shared_ptr<Json>>& orders) {
  if (room_) room_->publishOrders(orders);
}

void LanHub::pushTab(const Json& tab) {
  if (room_) room_->pushTab(tab);
}

void LanHub::setStatus(const QString& id, const QString& status, const QString& station, bool undo) {
  if (!room_) return;
  StatusAsk ask;
  ask.id = id;
  ask.status = status;
  ask.station = station;
  ask.undo = undo;
  room_->setStatus(ask);
}

void LanHub::setBranchKey(const QString& key) {
  if (key.isEmpty() || key == branchKey_) return;
  branchKey_ = key;
  if (room_) room_->server().setBranchKey(key);
  say(QStringLiteral("the shop's key arrived: the screens' hellos are proved with it from now on"));
}

bool LanHub::markSoldOut(const QString& itemId, bool off) {
  if (!room_) return false;
  bool changed = false;
  try {
    changed = room_->markSoldOut(itemId, off);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write down that ") + itemId + QStringLiteral(" is ") +
        (off ? QStringLiteral("off") : QStringLiteral("back on")) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return false;
  }
  if (changed && outbox_) outbox_->drainSoon();
  return changed;
}

int LanHub::handMenu(const Json& message) {
  if (!room_) return 0;
  try {
    return room_->handMenu(message);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not keep the menu: ") + QString::fromUtf8(e.what()));
    return 0;
  }
}

bool LanHub::submitLocal(const Json& payload, const QString& id) {
  if (!room_ || id.isEmpty()) return false;
  return room_->takeLocal(payload, id);
}

const std::vector<Json>& LanHub::orders() const {
  static const std::vector<Json> none;
  return room_ ? room_->orders() : none;
}

std::vector<Json> LanHub::roomTabs() const { return room_ ? room_->roomTabs() : std::vector<Json>{}; }

std::vector<RoomPeer> LanHub::clients() const { return room_ ? room_->peers() : std::vector<RoomPeer>{}; }

QList<QWebSocket*> LanHub::displaySockets() const { return room_ ? room_->sockets() : QList<QWebSocket*>{}; }

void LanHub::ask(QWebSocket* socket, const Json& message) {
  if (room_) room_->send(socket, message);
}

void LanHub::tellPeerHubs(const Json& message) {
  if (room_) room_->sendToRole(QStringLiteral("hub"), message);
}

QString LanHub::calloutOf(const QString& id) const { return room_ ? room_->calloutOf(id) : QString(); }

void LanHub::took(const Json& payload, const QString& id, const QString& from, bool ownRoll,
                  std::vector<lan_printer::StationPrinter> printers) {
  // The order as the tickets show it, made only when a ticket is to be drawn here.
  Json order;
  if ((ownRoll && ownRoll_) || (!printers_.empty() && !printers.empty())) {
    order = payload.is_object() ? payload : Json::object();
    order["clientOrderId"] = jr::ss(id);
    order["callout"] = jr::ss(calloutOf(id));
  }
  const Log log = log_;
  const QDateTime now = clock_.now();
  if (ownRoll && ownRoll_) {
    QByteArray bytes;
    try {
      const Json* items = jr::field(order, "items");
      bytes = lan_printer::ticket(branch_, items && items->is_array() ? *items : Json::array(), order, from, now);
    } catch (const std::exception& e) {
      if (log)
        log(QStringLiteral("print: this device's own printer failed on ") + id + QStringLiteral(" — ") +
            QString::fromUtf8(e.what()));
    }
    if (!bytes.isEmpty()) {
      runDetached(
          [](OwnRoll roll, QByteArray bytes, QString id, Log log) -> QCoro::Task<> {
            const bool ok = co_await roll(std::move(bytes));
            if (!ok && log) log(QStringLiteral("print: this device's own printer refused order ") + id);
          }(ownRoll_, std::move(bytes), id, log),
          [log, id](const QString& failure) {
            if (log)
              log(QStringLiteral("print: this device's own printer failed on ") + id + QStringLiteral(" — ") + failure);
          });
    }
  }
  // The printers that took the ticket are journalled, so that a hub stopped before its tickets were all printed
  // prints them when it starts again, on those that did not.
  const auto journal = [marks = std::weak_ptr<TicketMarks>(marks_), store = std::weak_ptr<LanStore>(store_), log,
                        id](const Json& facts) {
    if (const std::shared_ptr<TicketMarks> waiting = marks.lock()) {
      waiting->add(id, facts);
      return;
    }
    // A print that ends after its hub has gone journals its mark at once, while the store is still there.
    const std::shared_ptr<LanStore> kept = store.lock();
    if (!kept) return;
    try {
      kept->writeMeta(id, facts);
    } catch (const std::exception& e) {
      if (log) log(QStringLiteral("print: could not journal the ticket of ") + id + QStringLiteral(" — ") + QString::fromUtf8(e.what()));
    }
  };
  if (printers_.empty()) {
    journal(Json{{"ticket", "printed"}});
  } else if (!printers.empty()) {
    // One printer at a time, each journalled as it takes the ticket: a hub killed between two is owed only the rest.
    runDetached(
        [](Json order, QString branch, Log log, std::vector<lan_printer::StationPrinter> printers, QString from,
           QDateTime now, QString id, int timeoutMs, std::function<void(const Json&)> journal) -> QCoro::Task<> {
          bool all = true;
          for (std::size_t i = 0; i < printers.size(); ++i) {
            std::vector<lan_printer::StationPrinter> one(1, printers[i]);
            const std::vector<lan_printer::PrintResult> results =
                co_await lan_printer::printOrder(order, branch, log, std::move(one), from, now, timeoutMs);
            for (const auto& r : results) {
              all = all && r.ok;
              if (r.ok) {
                journal(Json{{"printedOn", Json::array({jr::ss(lan_printer::printerKey(r.host, r.port))})}});
              } else if (log) {
                log(QStringLiteral("print: ") + r.host + QStringLiteral(" would not take order ") + id +
                    QStringLiteral(" — ") + r.error.value_or(QString()));
              }
            }
            all = all && !results.empty();
          }
          if (all) journal(Json{{"ticket", "printed"}});
        }(order, branch_, log, lan_printer::kitchenTargets(printers), from, now, id, settings_.printTimeoutMs, journal),
        [log, id](const QString& failure) {
          if (log) log(QStringLiteral("print: could not draw order ") + id + QStringLiteral(" — ") + failure);
        });
  }
  if (outbox_) outbox_->drainAfter(settings_.outboxAfterOrderMs);
}

}  // namespace tavrin::lan
