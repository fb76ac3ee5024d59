#include "lan/lan_room.h"

#include "lan/lan_callout.h"
#include "lan/lan_menu.h"
#include "lan/lan_store.h"

#include <QSet>

#include <utility>

namespace tavrin::lan {

LanRoom::LanRoom(QString branch, std::optional<QString> branchId, QString branchKey, Log log, OrderHook onTook,
                 LanStore& store, const Clock& clock, Settings settings, QObject* parent)
    : QObject(parent), log_(log) {
  day_ = std::make_unique<HubDay>(log, std::move(onTook), store, clock);
  server_ = std::make_unique<LanServer>(std::move(branch), std::move(branchId), std::move(branchKey), std::move(log),
                                        static_cast<LanServerHost&>(*this), clock, std::move(settings));
  HubDay::Outlets outlets;
  outlets.broadcast = [this](const Json& message) { server_->broadcast(message); };
  outlets.ordersChanged = [this] { server_->scheduleOrders(); };
  outlets.statusSet = [this](const QString& id, const QString& status) { emit statusSet(id, status); };
  outlets.attached = [this] { return server_->attached(); };
  day_->setOutlets(std::move(outlets));
}

LanRoom::~LanRoom() {
  // The links go before the day they were served from.
  server_.reset();
  day_.reset();
}

void LanRoom::say(const QString& sentence) const {
  if (log_) log_(QStringLiteral("LAN: ") + sentence);
}

QCoro::Task<> LanRoom::start() {
  day_->restore();
  server_->start();
  say(QStringLiteral("room open on %1, %2 order(s) restored").arg(port()).arg(day_->orders().size()));
  try {
    day_->linkUpTakings();
  } catch (...) {
    // The link-up of the day's takings is a convenience; the room runs without it.
  }
  co_return;
}

QCoro::Task<> LanRoom::stop() {
  server_->stop();
  co_return;
}

bool LanRoom::takeLocal(Json payload, const QString& id) {
  if (id.isEmpty()) return false;
  // An order of this id from a link waits for the end of the turn: it is taken there.
  if (!day_->took(id) && server_->holdsOrder(id)) return true;
  return day_->takeLocal(std::move(payload), id);
}

int LanRoom::handMenu(const Json& message) {
  HubDay& day = *day_;
  if (!day.menu().take(message)) return 0;
  const int sent = server_->sendToAdmitted(day.menu().asMessage());
  say(QStringLiteral("menu ") + day.menu().menuVersion() + QStringLiteral(" handed to %1 screen(s)").arg(sent));
  return sent;
}

QString LanRoom::menuVersion() const { return day_->menu().menuVersion(); }

QStringList LanRoom::soldOut() const { return day_->menu().disabled(); }

StatusCounts LanRoom::counts() const {
  StatusCounts counts;
  counts.orders = static_cast<int>(day_->orders().size());
  counts.tables = day_->tabCount();
  counts.menuVersion = day_->menu().menuVersion();
  counts.soldOut = day_->menu().soldOutCount();
  return counts;
}

bool LanRoom::message(QWebSocket* socket, const QString& type, const Json& message, const QString& from) {
  static const QSet<QString> kChanges{QStringLiteral("status"),          QStringLiteral("tab"),
                                      QStringLiteral("taken"),           QStringLiteral("takingRefunded"),
                                      QStringLiteral("receiptPrinted"),  QStringLiteral("disableItem"),
                                      QStringLiteral("enableItem")};
  if (passOn_ && kChanges.contains(type) && server_->roleOf(socket) != QLatin1String("hub") && handsOrdersOn()) {
    passOn_(message);
    return true;
  }
  bool known = false;
  if (std::optional<Json> reply = day_->handle(type, message, from, known)) server_->send(socket, *reply);
  return known;
}

void LanRoom::joined(QWebSocket* socket) {
  // A hub standing by keeps the room's tabs and the day book as its own, so that it can take over: it hears them
  // as it joins, the tabs even when none are open (its own journal may still seat tables closed meanwhile).
  const bool hub = server_->roleOf(socket) == QLatin1String("hub");
  if (day_->tabCount() > 0 || hub) server_->send(socket, day_->tabsMessage());
  if (hub) server_->send(socket, day_->takingsAnswer(std::nullopt));
}

}  // namespace tavrin::lan
