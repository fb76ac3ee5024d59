/*
 * Holds the report's calculations, which work on values passed in and touch neither screen nor
 * storage. One group works out times: the window of a day, the hours offered to staff and the
 * query sent to the shop. Another turns journal rounds into orders through roundLine and
 * roundToOrder, and checks sale rows before they are added up. The last, applyHubBook, lays the
 * hub's money, and its order figures when they came, over a map already built. Unreadable orders
 * are left out one at a time, so one bad entry does not cost the whole report.
 */
#include "roles/terminal/report/report_rules.h"

#include "core/domain/day_tally.h"
#include "core/domain/trading_day.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavrin::report {

namespace {

constexpr qint64 kDaySeconds = 86400;

// Rounds pounds to whole pence but keeps them as pounds: 3.456 becomes 345.6, then 346, then 3.46.
double pence(double amount) { return std::round(amount * 100) / 100; }

// The hub's order figures, when its orders came.
struct HubOrders {
  // The start hour goes to the hours tally when it is built, so the figures cannot be made without
  // one.
  explicit HubOrders(int start) : hours(start) {}
  std::int64_t orders = 0, items = 0, owedCount = 0;
  double rung = 0, owed = 0, service = 0;
  day_tally::Discounts discounts;
  day_tally::Tally<day_tally::Top> top;
  day_tally::Tally<day_tally::Staff> staff;
  day_tally::Hours hours;
};

// Text made only of spaces comes back empty, so the callers' fallbacks apply to it too.
QString trimmedText(const Json& obj, Keys keys) { return jr::textOr(obj, keys).trimmed(); }

}  // namespace

// With no day given, the window is the trading day now running. With a start hour of 4, 02:30 on 5
// March belongs to the window that opened at 04:00 on 4 March, while 04:00 opens a new one. A day
// that was picked is used as it stands, whatever the time is now.
Window dayWindow(const QDateTime& now, const std::optional<QDate>& day, int startHour) {
  const QDateTime local = now.toLocalTime();
  const QDate date = day ? *day : local.date();
  // The double remainder brings any hour into 0 to 23, as QTime needs: 28 becomes 4 and -1 becomes
  // 23.
  QDateTime start(date, QTime(((startHour % 24) + 24) % 24, 0));
  if (!day && local.time().hour() < startHour) start = start.addSecs(-kDaySeconds);
  return Window{start, start.addSecs(kDaySeconds)};
}

// The hour carried by the map on screen wins over the session's, so a report keeps the hours it
// was made with. A missing or non-numeric value falls back to the session's hour.
int tradingStartHour(const Json* shown, int sessionHour) {
  if (shown && shown->is_object()) {
    const Json* v = jr::field(*shown, "tradingDayStartHour");
    if (v && v->is_number()) return jr::clampToInt(v->get<double>());
  }
  return sessionHour;
}

// A bank day starts at midnight. Otherwise the map's "dayStartsAt" is tried first, then its
// "tradingDayStartHour", then the session's hour.
int dayStartsAt(const Json* shown, bool bank, int sessionHour) {
  if (bank) return 0;
  if (shown && shown->is_object()) {
    const Json* v = jr::field(*shown, "dayStartsAt");
    if (v && v->is_number()) return jr::clampToInt(v->get<double>());
  }
  return tradingStartHour(shown, sessionHour);
}

// Chosen hours win over a chosen day, and the bank mode is sent only when no hours are given. With
// none of the three the result is empty, without even a "?", so it can be appended to a path as it
// is.
QString shopQuery(const std::optional<Window>& hours, const std::optional<QDate>& day, bool bank) {
  QStringList parts;
  auto utc = [](const QDateTime& t) {
    // Times go out in UTC, and percent encoding turns the colons into "%3A".
    return QString::fromLatin1(QUrl::toPercentEncoding(t.toUTC().toString(Qt::ISODateWithMs)));
  };
  if (hours) {
    parts << QStringLiteral("from=") + utc(hours->from) << QStringLiteral("to=") + utc(hours->to);
  } else if (day) {
    parts << QStringLiteral("day=") + trading_day::keyOf(*day);
  }
  if (bank && !hours) parts << QStringLiteral("mode=bank");
  return parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QString spanProblem(const QDateTime& from, const QDateTime& to) {
  // Written as "not later", so equal times are refused along with reversed ones.
  if (!(to > from)) return QStringLiteral("The end must be after the start.");
  // A span of exactly 31 days, 2678400 seconds, still passes.
  if (from.secsTo(to) > 31 * kDaySeconds) return QStringLiteral("Choose 31 days or fewer.");
  return {};
}

// An earlier choice is offered again unchanged. Otherwise it is the start of the trading day now
// running, by the same rule as dayWindow.
QDateTime startOffer(const QDateTime& now, const std::optional<QDateTime>& from, int startHour) {
  if (from) return *from;
  const QDateTime local = now.toLocalTime();
  QDateTime start(local.date(), QTime(((startHour % 24) + 24) % 24, 0));
  if (local.time().hour() < startHour) start = start.addSecs(-kDaySeconds);
  return start;
}

QDateTime endOffer(const QDateTime& now, const QDateTime& start, const std::optional<QDateTime>& to) {
  QDateTime end = to ? *to : now.toLocalTime();
  // Keeps the offer valid for spanProblem: an end at or before the start becomes one hour after
  // the start.
  if (!(end > start)) end = start.addSecs(3600);
  return end;
}

MenuPrices::MenuPrices(std::vector<std::pair<QString, double>> items) : items_(std::move(items)) {
  // Names are normalised once here, and priceOf does the same to the name it is asked for, so "
  // Flat White" matches "flat white". Both sides must change together.
  for (auto& [name, price] : items_) name = name.trimmed().toLower();
}

// When two items share a name after normalising, the first in the list gives the price.
std::optional<double> MenuPrices::priceOf(const QString& name) const {
  const QString wanted = name.trimmed().toLower();
  for (const auto& [n, price] : items_)
    if (n == wanted) return price;
  return std::nullopt;
}

// The money of a whole line: the unit price plus its options, times the quantity. Two coffees with
// no price of their own, 3.50 on the menu and a 0.50 option, come to (3.50 + 0.50) * 2 = 8.00.
// Throws when the line or an option is not a map.
double roundLine(const Json& line, const PriceOf& priceOf) {
  if (!line.is_object()) throw JsonError("a line is not a map");
  const double qty = jr::numberOr(line, {"quantity"}, 1);
  double unit = jr::number(line, {"unitPrice", "price", "subtotal"}).value_or(0);
  // The menu is asked only when the line has no price above zero. A name the menu does not know
  // leaves the unit at 0, and options are still added.
  if (unit <= 0) {
    const std::optional<double> menu = priceOf ? priceOf(jr::textOr(line, {"name"})) : std::nullopt;
    unit = menu.value_or(0);
  }
  if (const Json* options = jr::list(line, {"selectedOptions"})) {
    for (const Json& o : *options) {
      if (!o.is_object()) throw JsonError("an option is not a map");
      unit += jr::numberOr(o, {"price"}, 0);
    }
  }
  return unit * qty;
}

// Rebuilds a journal entry in the shape Order::fromJson reads. None comes back when the entry or
// its payload is not a map, or when anything inside throws, so one bad line drops the whole order
// and not just that line.
std::optional<Order> roundToOrder(const Json& round, const QString& currency, const PriceOf& priceOf) {
  try {
    if (!round.is_object()) return std::nullopt;
    const Json* payload = jr::field(round, "payload");
    if (!payload || !payload->is_object()) return std::nullopt;
    const QString cid = jr::textOr(round, {"cid"});
    Json items = Json::array();
    double lines = 0;
    if (const Json* list = jr::list(*payload, {"items"})) {
      for (const Json& line : *list) {
        const double money = roundLine(line, priceOf);
        lines += money;
        Json item = Json::object();
        // The key is tested first because reading an absent key from a const Json is not allowed;
        // a missing name becomes null.
        item["name"] = line.contains("name") ? line["name"] : Json();
        item["quantity"] = jr::field(line, "quantity") ? line["quantity"] : Json(1);
        // Already includes the options and the quantity, so it must not be multiplied again.
        item["subtotal"] = money;
        items.push_back(std::move(item));
      }
    }
    // Lines of 20.00 with 2.00 service and 5.00 discount give 17.00. A discount larger than the
    // rest is held at 0 below.
    double total = lines + jr::numberOr(*payload, {"serviceCharge"}, 0) - jr::numberOr(*payload, {"discountAmount"}, 0);
    if (total < 0) total = 0;
    Json order = Json::object();
    order["_id"] = jr::ss(cid);
    order["orderNumber"] = jr::ss(cid);
    order["status"] = "received";
    order["orderType"] = jr::ss(jr::textOr(*payload, {"orderType"}, QStringLiteral("takeaway")));
    if (const Json* table = jr::field(*payload, "tableNumber")) order["tableNumber"] = *table;
    order["totalAmount"] = total;
    order["currency"] = jr::ss(currency);
    // A time that cannot be read leaves "createdAt" out and the order is still made.
    if (const auto at = jr::time(round, {"at"})) order["createdAt"] = jr::ss(at->toString(Qt::ISODateWithMs));
    order["source"] = "pos";
    if (const Json* taker = jr::field(*payload, "takenBy")) order["takenBy"] = *taker;
    order["paymentStatus"] = jr::trueOnly(*payload, {"alreadyPaid"}) ? "paid" : "unpaid";
    order["items"] = std::move(items);
    return Order::fromJson(order);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A trial read: the values are thrown away, and only whether reading them throws matters. The
// first fault found is returned as text for staff, and none means the row passed. A field that is
// absent is no fault.
std::optional<QString> saleRowFault(const Json& row) {
  if (!row.is_object()) return QStringLiteral("the row is not a map");
  try {
    for (const char* key : {"total", "tip", "service", "discount"}) (void)jr::numberOr(row, {key}, 0);
    if (const Json* items = jr::list(row, {"items"})) {
      for (const Json& line : *items) {
        if (!line.is_object()) throw JsonError("a line is not a map");
        (void)jr::integerOr(line, {"qty"}, 0);
        (void)jr::numberOr(line, {"subtotal"}, 0);
      }
    }
    if (const Json* payments = jr::list(row, {"payments"})) {
      for (const Json& p : *payments) {
        if (!p.is_object()) throw JsonError("a payment is not a map");
        (void)jr::numberOr(p, {"amount"}, 0);
      }
    }
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

Json applyHubBook(const Json& base, const lan::HubBookTotal& hub, const std::optional<std::vector<Json>>& orders,
                  int dayStartsAt, bool bank) {
  std::optional<HubOrders> figures;
  // None and an empty list differ: without orders the base map keeps its own order figures, while
  // an empty list replaces them with zeros.
  if (orders) {
    HubOrders& f = figures.emplace(dayStartsAt);
    for (const Json& o : *orders) {
      if (!o.is_object()) continue;
      const QString status = jr::textOr(o, {"status"});
      // Cancelled and refunded orders count towards nothing here, neither orders nor items nor
      // what was rung.
      if (status == QLatin1String("cancelled") || status == QLatin1String("refunded")) continue;
      try {
        const double money = jr::numberOr(o, {"totalAmount"}, 0);
        const double service = jr::numberOr(o, {"serviceCharge"}, 0);
        const double discount = jr::numberOr(o, {"discountAmount"}, 0);
        struct Line {
          QString name;
          std::int64_t qty;
          double money;
        };
        std::vector<Line> lines;
        std::int64_t count = 0;
        if (const Json* items = jr::list(o, {"items"})) {
          for (const Json& item : *items) {
            if (!item.is_object()) continue;
            const std::int64_t qty = jr::integerOr(item, {"quantity"}, 1);
            const Json* subtotal = jr::field(item, "subtotal");
            // A numeric subtotal stands for the whole line. Without one, the unit price is
            // multiplied by the quantity: 2.50 times 3 gives 7.50.
            const double amount = subtotal && subtotal->is_number() ? subtotal->get<double>()
                                                                    : jr::numberOr(item, {"unitPrice"}, 0) * double(qty);
            lines.push_back(Line{jr::textOr(item, {"name"}), qty, amount});
            count += qty;
          }
        }
        // Read whole before anything is counted, so an order that cannot be read is left out entirely.
        f.orders += 1;
        f.items += count;
        f.rung += money;
        // Any status other than "paid" counts as owed, a missing one included.
        if (jr::textOr(o, {"paymentStatus"}) != QLatin1String("paid")) {
          f.owed += money;
          f.owedCount += 1;
        }
        f.service += service;
        if (discount > 0.005) {
          const QString given = trimmedText(o, {"discountReason"});
          // The last argument marks a discount that left nothing to pay, within half a penny.
          f.discounts.add(given.isEmpty() ? QStringLiteral("No reason given") : given, discount, money <= 0.005);
        }
        for (const Line& l : lines) {
          day_tally::Top& t = f.top.at(l.name);
          t.qty += l.qty;
          t.amount += l.money;
        }
        // The person who took the order comes first, then the device or sender, so each counted
        // order lands under some name in the staff list.
        QString who = trimmedText(o, {"takenBy"});
        if (who.isEmpty()) who = trimmedText(o, {"deviceName", "from"});
        if (who.isEmpty()) who = QStringLiteral("Unattributed");
        day_tally::countOrder(f.staff.at(who), count, money);
        // An order without a readable time is missing from the hours only; the other figures
        // already hold it.
        if (const auto at = jr::time(o, {"createdAt"})) day_tally::countOrder(f.hours.at(at->toLocalTime()), count, money);
      } catch (const std::exception&) {
        // An order of the hub's that cannot be read is left out.
      }
    }
  }

  double cardGross = 0, cardRefunds = 0, cardTips = 0, cashGross = 0, cashRefunds = 0, cashTips = 0;
  for (const Json& line : hub.lines) {
    // Lines that are not "card" are all added to the cash side.
    const bool card = jr::textOr(line, {"method"}) == QLatin1String("card");
    const double amount = line.value("amount", 0.0);
    const double refunded = line.value("refunded", 0.0);
    const double tip = line.value("tip", 0.0);
    (card ? cardGross : cashGross) += amount;
    (card ? cardRefunds : cashRefunds) += refunded;
    (card ? cardTips : cashTips) += tip;
  }

  Json out = base.is_object() ? base : Json::object();
  if (figures) {
    HubOrders& f = *figures;
    out["fromTheRoom"] = true;
    out["orders"] = f.orders;
    out["items"] = f.items;
    out["rung"] = f.rung;
    out["owed"] = f.owed;
    out["owedCount"] = f.owedCount;
    out["tips"] = hub.tips;
    out["service"] = f.service > 0.004 ? pence(f.service) : 0.0;
    out["discounts"] = f.discounts.toJson();
    out["staff"] = day_tally::staffList(f.staff);
    out["top"] = day_tally::topList(f.top);
    out["busiest"] = f.hours.busiest();
    out["hours"] = f.hours.rows();
    // Money taken, without tips, beyond what the paid orders explain. Card 100 and cash 50 less 5
    // of tips is 145; 160 rung with 30 owed explains 130, so the overage is 15.
    const double overage = hub.card + hub.cash - hub.tips - (f.rung - f.owed);
    if (overage > 0.005) out["overage"] = pence(overage);
    else out.erase("overage");
  }
  Json tenders = Json::array();
  // A tender is listed by its count and not its amount, so card payments that net to 0 after
  // refunds still appear.
  if (hub.cardCount >= 1) tenders.push_back(Json{{"method", "card"}, {"count", hub.cardCount}, {"amount", hub.card}});
  if (hub.cashCount >= 1) tenders.push_back(Json{{"method", "cash"}, {"count", hub.cashCount}, {"amount", hub.cash}});
  Json payments = Json::array();
  for (const Json& line : hub.lines) payments.push_back(line);
  // From here the hub's money replaces the base map's, whether or not its orders came.
  out["mode"] = bank ? "bank" : "trading";
  out["dayStartsAt"] = dayStartsAt;
  out["takings"] = hub.card + hub.cash;
  out["tenders"] = std::move(tenders);
  out["bank"] = Json{{"cardGross", cardGross},   {"cardRefunds", cardRefunds}, {"cardNet", hub.card},
                     {"cardTips", cardTips},     {"cardCount", hub.cardCount}, {"cashGross", cashGross},
                     {"cashRefunds", cashRefunds}, {"cashNet", hub.cash},    {"cashTips", cashTips},
                     {"cashCount", hub.cashCount}, {"totalNet", hub.card + hub.cash}};
  out["payments"] = std::move(payments);
  if (hub.refunded > 0.004) out["refundedToday"] = hub.refunded;
  out["moneyFrom"] = "hub";
  return out;
}

// Each noun follows its own count: 1 and 3 give "Adding up 1 paid bill and 3 orders…".
QString addingUpStep(qsizetype sales, qsizetype orders) {
  return QStringLiteral("Adding up %1 paid %2 and %3 %4…")
      .arg(sales)
      .arg(sales == 1 ? QStringLiteral("bill") : QStringLiteral("bills"))
      .arg(orders)
      .arg(orders == 1 ? QStringLiteral("order") : QStringLiteral("orders"));
}

// A map without a numeric "orders" reads as 0 instead of failing, since this is only a progress
// text.
QString shopAddingUpStep(const Json& map) {
  const Json* orders = jr::field(map, "orders");
  const QString n = orders && orders->is_number() ? QString::number(jr::clampToInt64(orders->get<double>()))
                                                   : QStringLiteral("0");
  return QStringLiteral("Adding up ") + n + QStringLiteral(" orders across the shop…");
}

}  // namespace tavrin::report
