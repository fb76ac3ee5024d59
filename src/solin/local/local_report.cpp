// The day report of the whole shop: the day's orders, payments, takings, refunds and tables closed with money
// owed, added up by the day adder, with the keys only a server adds (currency, day start, refunds, unpaid tables,
// the bank reconciliation and the list of payments).

#include "core/domain/day_adder.h"
#include "core/platform/dev_log.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <QCoroFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace tavrin::local::report {

namespace {

// The longest sitting the day adder counts (eight hours).
constexpr std::int64_t kLongestSittingMs = 480LL * 60 * 1000;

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

// What the day is added up from, read from the store on the UI thread; decoding and adding up happen on a worker
// (a busy day is a few megabytes of orders) and only the finished map comes back.
struct DayInputs {
  Window w;
  int hour = 4;
  int shopHour = 4;
  QString folder;  // the store's: the orders are read there, on the worker, through a connection of its own
  std::vector<Json> takings;
  Json unpaidTables = Json::array();
};

struct DayResult {
  Json map;
  QByteArray text;  // the map written out
  QStringList unreadable;  // orders the day adder could not read, with why
  QString failure;         // set when the adding up failed as a whole
};

DayResult addUp(const DayInputs& in) {
  const Window& w = in.w;
  QList<Order> rung;
  Json sales = Json::array();
  Json payments = Json::array();
  std::int64_t refundCount = 0, cashCount = 0, cardCount = 0;
  double refundAmount = 0, cardRefunds = 0, cashGross = 0, cardGross = 0, cardTips = 0;
  DayResult result;

  std::vector<std::string> orders;
  // When each table's sitting opened: a bill of a sitting carries it, so the day shows how long tables sat. A
  // sitting that counts opened at most eight hours before the day began, and was touched after it opened.
  QHash<QString, QString> sittingOpened;
  try {
    for (const std::string& text : ShopDb::readTouchedSince(in.folder, QStringLiteral("tablesessions"),
                                                            w.fromMs - kLongestSittingMs)) {
      const Json session = Json::parse(text, nullptr, false);
      if (const auto opened = Core::instant(at(session, "openedAt")))
        sittingOpened.insert(s(session, "_id"), opened->toLocalTime().toString(Qt::ISODateWithMs));
    }
    orders = ShopDb::readTouchedSince(in.folder, QStringLiteral("orders"), w.fromMs);
  } catch (const std::exception& e) {
    result.failure = QString::fromUtf8(e.what());
    return result;
  }
  for (const std::string& text : orders) {
    Json o = Json::parse(text, nullptr, false);
    if (!o.is_object()) continue;
    if (w.has(Core::instant(at(o, "createdAt")))) {
      try {
        rung.append(Order::fromJson(o));
      } catch (const std::exception& e) {
        result.unreadable << s(o, "_id") + QStringLiteral(": ") + QString::fromUtf8(e.what());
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
    Json sale{{"at", u8(latest.toLocalTime().toString(Qt::ISODateWithMs))},
              {"total", shownMoney(total)},
              {"tip", shownMoney(tips)},
              {"service", n(o, "serviceCharge")},
              {"discount", n(o, "discountAmount")},
              {"discountReason", at(o, "discountReason")},
              {"staff", at(o, "takenBy")},
              {"items", std::move(items)},
              {"payments", std::move(tenders)}};
    if (const auto opened = sittingOpened.constFind(s(o, "sessionId")); opened != sittingOpened.cend() &&
                                                                        !s(o, "sessionId").isEmpty())
      sale["openedAt"] = u8(*opened);
    sales.push_back(std::move(sale));
  }

  for (const Json& t : in.takings) {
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

  std::vector<Json> sorted(payments.begin(), payments.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Json& a, const Json& b) { return s(a, "at") < s(b, "at"); });

  try {
    result.map = addUpDay(sales, w.from, in.hour, rung);
  } catch (const std::exception& e) {
    result.failure = QString::fromUtf8(e.what());
    return result;
  }
  Json& map = result.map;
  map["currency"] = "GBP";
  map["dayStartsAt"] = in.hour;
  map["tradingDayStartHour"] = in.shopHour;
  map["refunds"] = Json{{"count", refundCount}, {"amount", shownMoney(refundAmount)}};
  map["unpaidTables"] = in.unpaidTables;
  map["bank"] = Json{{"cashGross", shownMoney(cashGross)},
                     {"cashNet", shownMoney(cashGross)},
                     {"cashCount", cashCount},
                     {"cashRefunds", 0.0},
                     {"cardGross", shownMoney(cardGross)},
                     {"cardNet", shownMoney(cardGross - cardRefunds)},
                     {"cardCount", cardCount},
                     {"cardRefunds", shownMoney(cardRefunds)},
                     {"cardTips", shownMoney(cardTips)},
                     {"totalNet", shownMoney(cashGross + cardGross - cardRefunds)}};
  Json list = Json::array();
  for (Json& p : sorted) list.push_back(std::move(p));
  map["payments"] = std::move(list);
  result.text = QByteArray::fromStdString(map.dump(-1, ' ', false, Json::error_handler_t::replace));
  map = Json();
  return result;
}

}  // namespace

QCoro::Task<Res> day(std::shared_ptr<Core> c, Req req) {
  DayInputs in;
  in.shopHour = c->dayStartHour();
  in.hour = req.q("mode") == QLatin1String("bank") ? 0 : in.shopHour;
  Window& w = in.w;
  const auto from = req.hasQ("from") ? Core::date(text(req.q("from"))) : std::nullopt;
  const auto to = req.hasQ("to") ? Core::date(text(req.q("to"))) : std::nullopt;
  if (from && to) {
    w.from = *from;
    w.to = *to;
  } else {
    const QString dayText = req.q("day");
    if (!dayText.isEmpty()) {
      const auto day = jr::parseTime(dayText);
      if (!day) co_return Res::bad(QStringLiteral("day must be YYYY-MM-DD."));
      w.from = QDateTime(day->date(), QTime(in.hour, 0));
    } else {
      w.from = Core::dayStart(c->now(), in.hour);
    }
    // To the start hour of the next calendar date: a day is 23 or 25 hours long on the nights the clocks change.
    w.to = Core::dayEndAfter(w.from, in.hour);
  }
  w.fromMs = w.from.toMSecsSinceEpoch();
  w.toMs = w.to.toMSecsSinceEpoch();

  in.folder = c->db().folder();
  in.takings = c->db().all(QStringLiteral("takings"));
  // Tables closed by force with money owed: few, read here.
  for (const Json& session : c->db().touchedSince(QStringLiteral("tablesessions"), w.fromMs)) {
    if (s(session, "status") != QLatin1String("closed") || at(session, "forcedBy").is_null() ||
        !w.has(Core::instant(at(session, "closedAt"))))
      continue;
    double owed = 0;
    for (const Json& o : c->db().where(QStringLiteral("orders"), QStringLiteral("sessionId"), s(session, "_id"))) {
      if (Core::dead(o)) continue;
      const double left = shownMoney(n(o, "totalAmount") - Core::paidOf(o));
      if (left > 0) owed += left;
    }
    in.unpaidTables.push_back(Json{{"table", at(session, "tableNumber")},
                                   {"owed", shownMoney(owed)},
                                   {"reason", at(session, "forcedReason")},
                                   {"by", at(session, "forcedBy")}});
  }

  // The inputs stay this coroutine's: memory the UI thread allocated is freed on the UI thread (freed on a worker,
  // it held the UI thread up for as long as the adding up took).
  const DayInputs inputs = std::move(in);
  const DayInputs* reading = &inputs;
  QFuture<DayResult> adding = QtConcurrent::run([reading] { return addUp(*reading); });
  DayResult result = co_await adding;
  for (const QString& why : result.unreadable)
    c->log().add(QStringLiteral("solin"), QStringLiteral("an order of the day could not be read for the report"), why,
                 LogLevel::warn);
  if (!result.failure.isNull()) throw std::runtime_error(result.failure.toStdString());
  co_return Res::jsonText(200, std::move(result.text));
}

}  // namespace tavrin::local::report
