/*
 * Puts one question to the hub links at once, keeps the first answer that fits, and turns it into
 * a day's totals or a list of orders. `ask` does the waiting for both public coroutines. For
 * takings, the answer's list is then moved to a worker thread, where `addUpTakings` sums it
 * without touching shared state. An empty optional means that no fitting answer came; a fitting
 * answer without a list gives an empty result instead.
 */
#include "lan/hub_book.h"

#include "core/platform/clock.h"
#include "lan/lan_wait.h"
#include "lan/master_client.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tavrin::lan {

using jr::ss;

namespace {

// Asks every distinct link and waits for the first answer that fits; none after the time-out.
QCoro::Task<std::optional<Json>> ask(std::vector<MasterClient*> clients, Json question, QString answerType,
                                     std::optional<QString> day, bool bank, const char* listKey, int timeoutMs) {
  // The caller may pass null links or the same link twice; each real one is kept once, so it is
  // asked once. The guarded pointers turn null if a client is destroyed.
  std::vector<QPointer<MasterClient>> distinct;
  for (MasterClient* c : clients) {
    if (!c) continue;
    if (std::none_of(distinct.begin(), distinct.end(), [c](const auto& d) { return d.data() == c; }))
      distinct.emplace_back(c);
  }
  if (distinct.empty()) co_return std::nullopt;
  OneShot<Json> answer;
  std::unique_ptr<QObject, DeleteLaterPtr> listening(new QObject());
  for (const auto& c : distinct) {
    // Listening starts before anything is sent, so that a quick answer is not missed. An answer
    // must name the day asked for, exactly as written. A bank answer must say `bank` or at least
    // carry a day, or it is passed over and the wait goes on.
    QObject::connect(c.data(), &MasterClient::event, listening.get(), [=](const Json& m) {
      if (jr::textOr(m, {"type"}) != answerType) return;
      if (day && jr::textOr(m, {"day"}) != *day) return;
      if (bank && !jr::trueOnly(m, {"bank"}) && !jr::field(m, "day")) return;
      const Json* list = jr::field(m, listKey);
      if (list && !list->is_array()) return;
      answer.give(m);
    });
  }
  for (const auto& c : distinct)
    if (c && c->isOpen()) c->send(question);
  auto got = co_await answer.wait(timeoutMs);
  listening.reset();
  co_return got;
}

Json question(const char* type, bool bank, const std::optional<QString>& day) {
  Json q = Json::object();
  q["type"] = type;
  if (day) q["day"] = ss(*day);
  if (bank) q["bank"] = true;
  return q;
}

}  // namespace

HubBookTotal addUpTakings(const Json& takings, const QDateTime& now, const HubBookQuestion& q) {
  const int hour = q.bank ? 0 : q.dayStartsAt;
  const QDateTime local = now.toLocalTime();
  // Before the opening hour the current day is still yesterday's: with `dayStartsAt` 4, 02:30 on
  // the 10th falls in the window from 04:00 on the 9th to 04:00 on the 10th, the end excluded. A
  // bank day starts at midnight.
  QDateTime start(local.date(), QTime(hour, 0));
  if (local < start) start = start.addSecs(-86400);
  if (q.day) {
    const QDate d = QDate::fromString(q.day->trimmed(), Qt::ISODate);
    if (d.isValid()) start = QDateTime(d, QTime(hour, 0));
  }
  const QDateTime end = start.addSecs(86400);
  // For a named trading day the hub's own selection stands, and even a payment without a readable
  // time counts. Otherwise such a payment is dropped, as it cannot be placed in the window.
  const bool windowed = !q.day || q.bank;
  HubBookTotal total;
  if (!takings.is_array()) return total;
  for (const Json& item : takings) {
    if (!item.is_object()) continue;
    try {
      if (const Json* kind = jr::field(item, "kind"); kind && jr::textOf(*kind) != QLatin1String("taken")) continue;
      auto at = jr::parseTime(jr::textOr(item, {"at"}));
      if (at) at = at->toLocalTime();
      if (windowed && (!at || *at < start || *at >= end)) continue;
      const double amount = jr::numberOr(item, {"amount"}, 0);
      double refunded = 0;
      if (const Json* refunds = jr::field(item, "refunds"); refunds && refunds->is_array())
        for (const Json& r : *refunds)
          if (r.is_object()) refunded += jr::numberOr(r, {"amount"}, 0);
      const double net = amount - refunded;
      // The 0.004 absorbs rounding in sums of doubles: 10.00 with 9.997 refunded is refunded in
      // full. Such a payment keeps its line but adds neither its tip nor to the counts.
      const bool full = amount > 0 && refunded >= amount - 0.004;
      const double tip = jr::numberOr(item, {"tip"}, 0);
      if (!full) total.tips += tip;
      // Every method without "card" in it, an empty one included, goes to cash.
      const bool card = jr::textOr(item, {"method"}).toLower().contains(QStringLiteral("card"));
      if (card)
        total.card += net;
      else
        total.cash += net;
      if (amount > 0 && !full) ++(card ? total.cardCount : total.cashCount);
      total.refunded += refunded;
      QString label = jr::textOr(item, {"label"});
      if (!jr::field(item, "label")) {
        const QString table = jr::textOr(item, {"table"});
        label = table.isEmpty() ? QStringLiteral("Sale") : QStringLiteral("Table ") + table;
      }
      Json line = Json::object();
      line["id"] = ss(jr::textOr(item, {"id"}));
      line["at"] = ss(jr::textOr(item, {"at"}));
      line["method"] = card ? "card" : "cash";
      line["amount"] = amount;
      line["refunded"] = refunded;
      line["net"] = net < 0 ? 0.0 : net;
      line["tip"] = tip;
      line["label"] = ss(label);
      for (const char* key : {"table", "card", "provider", "zettleRef", "staff", "device"})
        line[key] = ss(jr::textOr(item, {key}));
      total.lines.push_back(std::move(line));
    } catch (const JsonError&) {
      // A payment that cannot be read is left out.
    }
  }
  // Compares the times as text, which follows time only while they share one format and zone.
  // Equal times keep the hub's order.
  std::stable_sort(total.lines.begin(), total.lines.end(), [](const Json& a, const Json& b) {
    return a["at"].get_ref<const std::string&>() > b["at"].get_ref<const std::string&>();
  });
  return total;
}

namespace {

// A busy day's takings are added up on a worker: the answer's list is moved there, and the total comes back whole.
QFuture<std::shared_ptr<HubBookTotal>> addUpOnWorker(Json takings, QDateTime now, HubBookQuestion q) {
  return QtConcurrent::run([takings = std::move(takings), now, q] {
    return std::make_shared<HubBookTotal>(addUpTakings(takings, now, q));
  });
}

}  // namespace

// `clock` is read only after the hub has answered, so it must outlive the wait.
QCoro::Task<std::optional<HubBookTotal>> hubBookToday(std::vector<MasterClient*> clients, const Clock& clock,
                                                      HubBookQuestion q) {
  auto answer = co_await ask(std::move(clients), question("takingsGet", q.bank, q.day), QStringLiteral("takings"),
                             q.day, q.bank, "takings", q.timeoutMs);
  if (!answer) co_return std::nullopt;
  Json takings = Json::array();
  if (auto it = answer->find("takings"); it != answer->end() && !it->is_null()) takings = std::move(*it);
  QFuture<std::shared_ptr<HubBookTotal>> adding = addUpOnWorker(std::move(takings), clock.now(), q);
  std::shared_ptr<HubBookTotal> total = co_await adding;
  std::optional<HubBookTotal> out(std::move(*total));
  co_return out;
}

// Entries that are not objects are dropped; the rest keep the hub's order.
QCoro::Task<std::optional<std::vector<Json>>> hubDayOrders(std::vector<MasterClient*> clients, bool bank,
                                                           std::optional<QString> day, int timeoutMs) {
  auto answer = co_await ask(std::move(clients), question("dayOrdersGet", bank, day), QStringLiteral("dayOrders"), day,
                             bank, "orders", timeoutMs);
  if (!answer) co_return std::nullopt;
  std::vector<Json> orders;
  if (auto list = answer->find("orders"); list != answer->end() && list->is_array())
    for (Json& o : *list)
      if (o.is_object()) orders.push_back(std::move(o));
  co_return orders;
}

}  // namespace tavrin::lan
