// The day report of the whole shop: the day's orders, payments, takings, refunds and tables closed with money
// owed, added up by the day adder, with the keys only a server adds (currency, day start, refunds, unpaid tables,
// the bank reconciliation and the list of payments).

#include "core/domain/day_adder.h"
#include "core/platform/dev_log.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <algorithm>

namespace tavrin::local::report {

namespace {

struct Window {
  QDateTime from;
  QDateTime to;
  // Compared in milliseconds since the epoch: a local time would look up the time zone at every comparison.
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
  bool has(const std::optional<QDateTime>& t) const {
    if (!t) return false;
    const std::int64_t ms = t->toMSecsSinceEpoch();
    return ms >= fromMs && ms < toMs;
  }
};

}  // namespace

Res day(Core& c, Req& req) {
  const int shopHour = c.dayStartHour();
  const int hour = req.q("mode") == QLatin1String("bank") ? 0 : shopHour;

  Window w;
  const auto from = req.hasQ("from") ? Core::date(text(req.q("from"))) : std::nullopt;
  const auto to = req.hasQ("to") ? Core::date(text(req.q("to"))) : std::nullopt;
  if (from && to) {
    w = Window{*from, *to};
  } else {
    const QString dayText = req.q("day");
    if (!dayText.isEmpty()) {
      const auto day = jr::parseTime(dayText);
      if (!day) return Res::bad(QStringLiteral("day must be YYYY-MM-DD."));
      w.from = QDateTime(day->date(), QTime(hour, 0));
    } else {
      w.from = Core::dayStart(c.now(), hour);
    }
    // To the start hour of the next calendar date: a day is 23 or 25 hours long on the nights the clocks change.
    w.to = Core::dayEndAfter(w.from, hour);
  }
  w.fromMs = w.from.toMSecsSinceEpoch();
  w.toMs = w.to.toMSecsSinceEpoch();

  QList<Order> rung;
  Json sales = Json::array();
  Json payments = Json::array();
  std::int64_t refundCount = 0, cashCount = 0, cardCount = 0;
  double refundAmount = 0, cardRefunds = 0, cashGross = 0, cardGross = 0, cardTips = 0;

  for (const Json& o : c.db().touchedSince(QStringLiteral("orders"), w.from.toMSecsSinceEpoch())) {
    if (w.has(Core::instant(at(o, "createdAt")))) {
      try {
        rung.append(Order::fromJson(o));
      } catch (const std::exception& e) {
        c.log().add(QStringLiteral("solin"), QStringLiteral("an order of the day could not be read for the report"),
                    s(o, "_id") + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
      }
    }
    const bool refunded = s(o, "status") == QLatin1String("refunded") && w.has(Core::instant(at(o, "updatedAt")));
    if (refunded) {
      ++refundCount;
      refundAmount += n(o, "totalAmount");
    }
    std::vector<Json> dayPayments;
    for (const Json& p : mapsOf(at(o, "payments"))) {
      if (!Core::live(p) || !w.has(Core::instant(at(p, "at")))) continue;
      if (s(p, "method") == QLatin1String("refund")) {
        const double back = std::abs(n(p, "amount"));
        if (!refunded) {
          ++refundCount;
          refundAmount += back;
        }
        cardRefunds += back;
      } else {
        dayPayments.push_back(p);
      }
    }
    if (dayPayments.empty()) continue;

    QDateTime latest;
    double total = 0, tips = 0;
    Json tenders = Json::array();
    for (const Json& p : dayPayments) {
      const double amount = n(p, "amount");
      const double tip = n(p, "tip");
      const bool card = s(p, "method").toLower().contains(QLatin1String("card"));
      if (card) {
        ++cardCount;
        cardGross += amount;
        cardTips += tip;
      } else {
        ++cashCount;
        cashGross += amount;
      }
      payments.push_back(Json{{"at", at(p, "at")},
                              {"method", card ? "card" : "cash"},
                              {"amount", amount},
                              {"tip", tip},
                              {"orderNumber", at(o, "orderNumber")},
                              {"tableNumber", at(o, "tableNumber")}});
      const QDateTime when = *Core::instant(at(p, "at"));  // in the window, so readable
      if (!latest.isValid() || when > latest) latest = when;
      total += amount;
      tips += tip;
      tenders.push_back(Json{{"method", at(p, "method")}, {"amount", amount}});
    }
    Json items = Json::array();
    for (const Json& l : mapsOf(at(o, "items"))) {
      const Json& qty = at(l, "quantity");
      items.push_back(Json{{"name", at(l, "name")}, {"qty", qty.is_number() ? qty : Json()}, {"subtotal", n(l, "subtotal")}});
    }
    sales.push_back(Json{{"at", u8(latest.toLocalTime().toString(Qt::ISODateWithMs))},
                         {"total", money(total)},
                         {"tip", money(tips)},
                         {"service", n(o, "serviceCharge")},
                         {"discount", n(o, "discountAmount")},
                         {"discountReason", at(o, "discountReason")},
                         {"staff", at(o, "takenBy")},
                         {"items", std::move(items)},
                         {"payments", std::move(tenders)}});
  }

  for (const Json& t : c.db().all(QStringLiteral("takings"))) {
    if (!w.has(Core::instant(at(t, "at")))) continue;
    const double amount = n(t, "amount");
    const bool card = s(t, "method") == QLatin1String("card");
    if (card) {
      ++cardCount;
      cardGross += amount;
    } else {
      ++cashCount;
      cashGross += amount;
    }
    const QString table = s(t, "table");
    payments.push_back(Json{{"at", at(t, "at")},
                            {"method", card ? "card" : "cash"},
                            {"amount", amount},
                            {"tip", 0.0},
                            {"orderNumber", nullptr},
                            {"tableNumber", table.isEmpty() ? Json() : text(table)},
                            {"label", at(t, "label")}});
  }

  Json unpaidTables = Json::array();
  for (const Json& session : c.db().touchedSince(QStringLiteral("tablesessions"), w.from.toMSecsSinceEpoch())) {
    if (s(session, "status") != QLatin1String("closed") || at(session, "forcedBy").is_null() ||
        !w.has(Core::instant(at(session, "closedAt"))))
      continue;
    double owed = 0;
    for (const Json& o : c.db().where(QStringLiteral("orders"), QStringLiteral("sessionId"), s(session, "_id"))) {
      if (Core::dead(o)) continue;
      const double left = money(n(o, "totalAmount") - Core::paidOf(o));
      if (left > 0) owed += left;
    }
    unpaidTables.push_back(Json{{"table", at(session, "tableNumber")},
                                {"owed", money(owed)},
                                {"reason", at(session, "forcedReason")},
                                {"by", at(session, "forcedBy")}});
  }

  std::vector<Json> sorted(payments.begin(), payments.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Json& a, const Json& b) { return s(a, "at") < s(b, "at"); });

  Json map = addUpDay(sales, w.from, hour, rung);
  map["currency"] = "GBP";
  map["dayStartsAt"] = hour;
  map["tradingDayStartHour"] = shopHour;
  map["refunds"] = Json{{"count", refundCount}, {"amount", money(refundAmount)}};
  map["unpaidTables"] = std::move(unpaidTables);
  map["bank"] = Json{{"cashGross", money(cashGross)},
                     {"cashNet", money(cashGross)},
                     {"cashCount", cashCount},
                     {"cashRefunds", 0.0},
                     {"cardGross", money(cardGross)},
                     {"cardNet", money(cardGross - cardRefunds)},
                     {"cardCount", cardCount},
                     {"cardRefunds", money(cardRefunds)},
                     {"cardTips", money(cardTips)},
                     {"totalNet", money(cashGross + cardGross - cardRefunds)}};
  Json list = Json::array();
  for (Json& p : sorted) list.push_back(std::move(p));
  map["payments"] = std::move(list);
  return Res::json(200, map);
}

}  // namespace tavrin::local::report
