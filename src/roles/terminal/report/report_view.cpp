/*
 * Turns a parsed day report into nested QVariant maps and lists of finished texts, inks and flags.
 * viewOf is the entry point: it calls the panel builders one after another, and they read the JSON
 * through small readers that answer with an empty or zero value instead of failing. The builders
 * keep no state between calls and do not use each other's results, so their order is free. The
 * window texts depend on a ViewChoice instead, where picked hours win over the bank day and the
 * trading day is what remains. Amounts are doubles, and 0.005 is the limit up to which one counts
 * as nothing.
 */
#include "roles/terminal/report/report_view.h"

#include "core/domain/format.h"

#include <cmath>

namespace tavrin::report {

namespace {

// Shared empties let listOf return a reference even when there is nothing to refer to; a temporary
// made inside the function would be gone before the caller read it.
const Json kEmptyList = Json::array();
const Json kEmptyMap = Json::object();

// The result refers into `map` or to the shared empty list and is no copy, so the map must outlive
// it. Callers can loop without a test, because a missing key or a value of another kind simply
// gives zero turns.
const Json& listOf(const Json& map, const char* key) {
  if (!map.is_object()) return kEmptyList;
  auto it = map.find(key);
  return it != map.end() && it->is_array() ? *it : kEmptyList;
}

// Unlike listOf this can return null, because callers need to tell an absent map from an empty
// one: {"sitting": {}} still counts as a sitting, with zero figures.
const Json* mapOf(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it != map.end() && it->is_object() ? &*it : nullptr;
}

QString text(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  return it == map.end() ? QString() : jr::textOf(*it);
}

// Only exactly 1 takes the singular, so 0 gives "0 payments". Both words go through fromLatin1 and
// must stay within Latin-1.
QString plural(std::int64_t n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

QVariantMap line(const QString& label, const QString& sub, const QString& value, const char* inkOf = ink::plain) {
  return {{QStringLiteral("label"), label},
          {QStringLiteral("sub"), sub},
          {QStringLiteral("value"), value},
          {QStringLiteral("ink"), QString::fromLatin1(inkOf)}};
}

QString hh(const ViewChoice& v) { return two(v.tradingHour); }

}  // namespace

// JSON booleans and digits inside a string are not numbers to is_number, so true and "12" both
// read as 0. The finite test keeps NaN and infinity out of the comparisons, shares and money texts
// built on this value.
double num(const Json& map, const char* key) {
  if (!map.is_object()) return 0;
  auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return 0;
  const double d = it->get<double>();
  return std::isfinite(d) ? d : 0;
}

// The value passes through double on its way, so counts are exact only up to 2^53.
std::int64_t whole(const Json& map, const char* key) { return jr::clampToInt64(num(map, key)); }

// Pads but does not cut: 7 gives "07", while 123 stays "123".
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// The hour form starts at exactly 60, with the remainder padded: 60 gives "1h 00m" and 125 gives
// "2h 05m". A negative value takes the first branch and stays in minutes.
QString mins(std::int64_t m) {
  if (m < 60) return QString::number(m) + QStringLiteral(" min");
  return QString::number(m / 60) + QStringLiteral("h ") + two(int(m % 60)) + QLatin1Char('m');
}

QString stamp(const QDateTime& t) {
  // Fixed English names keep the text the same under every locale. `t` must be valid: its month
  // then runs from 1 to 12 and the index from 0 to 11.
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDateTime l = t.toLocalTime();
  return QString::number(l.date().day()) + QLatin1Char(' ') + QString::fromLatin1(months[l.date().month() - 1]) +
         QLatin1Char(' ') + two(l.time().hour()) + QLatin1Char(':') + two(l.time().minute());
}

// The known words are compared exactly, case included. The empty text is caught before the general
// case, which would turn it into an empty name; that last step only raises the first letter and
// swaps underscores for spaces.
QString tenderName(const QString& method) {
  if (method == QLatin1String("cash")) return QStringLiteral("Cash");
  if (method == QLatin1String("card") || method == QLatin1String("card_at_door") || method == QLatin1String("card_present"))
    return QStringLiteral("Card");
  if (method == QLatin1String("card_online")) return QStringLiteral("Card — online");
  if (method == QLatin1String("pay_at_counter")) return QStringLiteral("Owed at the counter");
  if (method == QLatin1String("voucher")) return QStringLiteral("Voucher");
  if (method.isEmpty()) return QStringLiteral("Unrecorded");
  QString rest = method.mid(1);
  rest.replace(QLatin1Char('_'), QLatin1Char(' '));
  return method.left(1).toUpper() + rest;
}

// Only the method is lowered before the search, so `word` must be given in lower case or nothing
// matches.
double tenderAmt(const Json& map, const QString& word) {
  for (const Json& t : listOf(map, "tenders"))
    if (t.is_object() && text(t, "method").toLower().contains(word)) return num(t, "amount");
  return 0;
}

std::int64_t tenderCnt(const Json& map, const QString& word) {
  for (const Json& t : listOf(map, "tenders"))
    if (t.is_object() && text(t, "method").toLower().contains(word)) return whole(t, "count");
  return 0;
}

// Returned by value because the number form has to build a new object. A caller that takes
// references into the result must therefore keep it in a variable of its own.
Json discountsOf(const Json& map) {
  if (!map.is_object()) return kEmptyMap;
  auto it = map.find("discounts");
  if (it == map.end()) return kEmptyMap;
  if (it->is_object()) return *it;
  if (it->is_number()) return Json{{"total", it->get<double>()}, {"free", 0}, {"reasons", Json::array()}};
  return kEmptyMap;
}

// The order of the tests is the rule: `custom` wins even when `bank` is set too, and bannerText
// and footnote test in the same order so that the three texts agree. The trading day begins and
// ends at the same hour, so tradingHour 4 gives "04:00–04:00 trading day".
QString windowLabel(const ViewChoice& v) {
  if (v.custom) return stamp(v.from) + QStringLiteral(" – ") + stamp(v.to);
  if (v.bank) return QStringLiteral("00:00–24:00 bank window");
  return hh(v) + QStringLiteral(":00–") + hh(v) + QStringLiteral(":00 trading day");
}

QString windowLine(const Json* map, const ViewChoice& v) {
  QString day = map ? text(*map, "day") : QString();
  // The contains test must come before the index: operator[] on a const JSON object requires the
  // key to exist. The dash stands for no map, no "day" or a null one.
  if (!map || !map->is_object() || !map->contains("day") || (*map)["day"].is_null()) day = QStringLiteral("—");
  return day + QStringLiteral(" · ") + windowLabel(v) + QStringLiteral(" · ") +
         (v.wholeShop ? QStringLiteral("the whole shop") : QStringLiteral("this till"));
}

QString bannerText(const ViewChoice& v) {
  if (v.custom) return QStringLiteral("Picked hours: ") + windowLabel(v) + QLatin1Char('.');
  if (v.bank)
    return QStringLiteral("Bank Reconciliation Report (00:00 – 24:00 calendar day). Matches card processor and bank "
                          "statements that cut off at midnight.");
  return QStringLiteral("Daily Turnover Report (") + hh(v) + QStringLiteral(":00 – ") + hh(v) +
         QStringLiteral(":00 next morning). Orders and payments taken after midnight stay in this shift's turnover.");
}

QString footnote(const ViewChoice& v) {
  if (v.custom)
    return QStringLiteral("Picked hours: ") + windowLabel(v) +
           QStringLiteral(". Every order rung and every payment taken in that span, nothing either side.");
  if (v.bank)
    return QStringLiteral("Bank Reconciliation Mode (00:00–24:00 calendar day). Shows exact card & cash payments "
                          "settled between midnight and midnight to match bank and card processor statements.");
  return QStringLiteral("Daily Turnover Mode (") + hh(v) + QStringLiteral(":00–") + hh(v) +
         QStringLiteral(":00 trading day). Sales after midnight stay in this business day's turnover.");
}

// The first five tiles are there even at zero, so their positions are fixed; the later ones appear
// only when their amount is above 0.005.
QVariantList figures(const Json& map, const QString& c) {
  QVariantList tiles;
  auto tile = [&](const QString& label, const QString& value, const char* inkOf = ink::plain) {
    tiles.append(QVariantMap{{QStringLiteral("label"), label},
                             {QStringLiteral("value"), value},
                             {QStringLiteral("ink"), QString::fromLatin1(inkOf)}});
  };
  tile(QStringLiteral("RUNG UP"), format::money(num(map, "rung"), c));
  tile(QStringLiteral("TAKEN"), format::money(num(map, "takings"), c));
  tile(QStringLiteral("ORDERS"), QString::number(whole(map, "orders")));
  tile(QStringLiteral("ITEMS SOLD"), QString::number(whole(map, "items")));
  const double owed = num(map, "owed");
  // Sums of doubles can leave a tiny remainder, and a plain test against 0 would paint that red.
  // An owed 0.000001 stays muted, while 0.01 turns red.
  tile(QStringLiteral("STILL OWED"), format::money(owed, c), owed > 0.005 ? ink::red : ink::muted);
  if (num(map, "service") > 0.005) tile(QStringLiteral("SERVICE CHARGE"), format::money(num(map, "service"), c));
  if (num(map, "tips") > 0.005) tile(QStringLiteral("TIPS"), format::money(num(map, "tips"), c));
  if (num(map, "overage") > 0.005)
    tile(QStringLiteral("DIFFERENCE / OVERAGE"), format::money(num(map, "overage"), c), ink::amber);
  // Going through discountsOf lets both forms work: "discounts": 12.5 and "discounts": {"total":
  // 12.5} give the same tile.
  const double given = num(discountsOf(map), "total");
  if (given > 0.005) tile(QStringLiteral("GIVEN AWAY"), format::money(given, c), ink::amber);
  return tiles;
}

QVariantMap drawerPanel(const Json& map, const QString& c) {
  QVariantList rows;
  const Json& tenders = listOf(map, "tenders");
  for (const Json& t : tenders) {
    if (!t.is_object()) continue;
    const std::int64_t count = whole(t, "count");
    rows.append(line(tenderName(text(t, "method")), plural(count, "payment", "payments"),
                     format::money(num(t, "amount"), c)));
  }
  // Tips are a line of their own after the tenders and are not added to any of them.
  if (num(map, "tips") > 0.005)
    rows.append(line(QStringLiteral("Tips"), QStringLiteral("held for the staff"), format::money(num(map, "tips"), c),
                     ink::green));
  // "empty" speaks of the tenders list and not of the rows: with no tenders but tips of 5 it is
  // true while "rows" holds the tips line.
  return {{QStringLiteral("note"), text(map, "moneyFrom") == QLatin1String("hub")},
          {QStringLiteral("empty"), tenders.empty()},
          {QStringLiteral("rows"), rows}};
}

QVariantMap hourChart(const Json& map, const QString& c, bool byMoney) {
  // Pointers into `map` avoid copying each hour and stay valid because the map is not changed
  // here. Rows that are not maps are dropped first, so the indexes below count only usable hours.
  std::vector<const Json*> rows;
  for (const Json& r : listOf(map, "hours"))
    if (r.is_object()) rows.push_back(&r);
  // Finds the span from the first to the last hour with orders; quiet hours outside it are cut and
  // those inside it stay as gaps. Orders of 0, 3, 0, 5, 0 give first 1 and last 3, so three bars.
  // The span goes by orders in the money chart as well, and first stays -1 when no hour had any.
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
    if (num(*rows[std::size_t(i)], "orders") != 0) {
      if (first < 0) first = i;
      last = i;
    }
  const Json* busiest = mapOf(map, "busiest");
  const QString busiestHour = busiest ? text(*busiest, "hour") : QString();
  QVariantList bars;
  if (first >= 0) {
    // The tallest bar sets the scale: revenues of 40 and 100 give shares of 0.4 and 1.0. When
    // nothing is above 0 the share is set to 0, which avoids dividing by zero.
    double max = 0;
    for (qsizetype i = first; i <= last; ++i)
      max = std::max(max, byMoney ? num(*rows[std::size_t(i)], "revenue") : num(*rows[std::size_t(i)], "orders"));
    for (qsizetype i = first; i <= last; ++i) {
      const Json& r = *rows[std::size_t(i)];
      const double measure = byMoney ? num(r, "revenue") : num(r, "orders");
      QString label;
      if (byMoney) {
        // Money labels are rounded to whole units to stay short, so 12.5 gives "13". Below 0.005
        // the bar gets no label, just as an hour with no orders gets none in the other chart.
        if (num(r, "revenue") >= 0.005) label = QString::number(jr::clampToInt64(std::round(num(r, "revenue"))));
      } else if (whole(r, "orders") != 0) {
        label = QString::number(whole(r, "orders"));
      }
      // The mark follows the report's own "busiest" entry, matched by the hour's text, and not the
      // tallest bar, so it stays on the same hour whichever measure is drawn. The null test comes
      // first because without that entry busiestHour is empty and would match an hour that has no
      // text.
      bars.append(QVariantMap{{QStringLiteral("hour"), text(r, "hour")},
                              {QStringLiteral("share"), max > 0 ? measure / max : 0.0},
                              {QStringLiteral("label"), label},
                              {QStringLiteral("busiest"), busiest && text(r, "hour") == busiestHour}});
    }
  }
  QString busiestLine;
  if (busiest)
    busiestLine = QStringLiteral("Busiest ") + busiestHour + QStringLiteral(":00 · ") +
                  QString::number(whole(*busiest, "orders")) + QStringLiteral(" orders · ") +
                  format::money(num(*busiest, "revenue"), c);
  return {{QStringLiteral("title"), byMoney ? QStringLiteral("TAKINGS, BY THE HOUR") : QStringLiteral("HOW BUSY, BY THE HOUR")},
          {QStringLiteral("empty"), bars.isEmpty()},
          {QStringLiteral("bars"), bars},
          {QStringLiteral("busiest"), busiestLine}};
}

QVariantMap sittingStrip(const Json& map) {
  const Json* s = mapOf(map, "sitting");
  // Without a sitting only "none" is set, so a reader must look at it before using "minutes" or
  // "line".
  if (!s) return {{QStringLiteral("none"), true}};
  return {{QStringLiteral("none"), false},
          {QStringLiteral("minutes"), mins(whole(*s, "minutes"))},
          {QStringLiteral("line"), QString::number(whole(*s, "covers")) + QStringLiteral(" tables · longest ") +
                                       mins(whole(*s, "longest"))}};
}

QVariantMap staffPanel(const Json& map, const QString& c) {
  QVariantList rows;
  for (const Json& s : listOf(map, "staff")) {
    if (!s.is_object()) continue;
    rows.append(line(text(s, "name"),
                     plural(whole(s, "orders"), "order", "orders") + QStringLiteral(" · ") +
                         plural(whole(s, "items"), "item", "items"),
                     format::money(num(s, "revenue"), c)));
  }
  return {{QStringLiteral("empty"), listOf(map, "staff").empty()}, {QStringLiteral("rows"), rows}};
}

QVariantMap givenPanel(const Json& map, const QString& c) {
  QVariantList tables;
  QVariantList rows;
  const Json& unpaid = listOf(map, "unpaidTables");
  for (const Json& t : unpaid) {
    if (!t.is_object()) continue;
    const QString reason = text(t, "reason");
    // The reason is preferred as the second line, and "by" fills in only when no reason was given.
    tables.append(line(QStringLiteral("Table ") + text(t, "table") + QStringLiteral(" closed unpaid"),
                     reason.isEmpty() ? text(t, "by") : reason, format::money(num(t, "owed"), c), ink::red));
  }
  // This copy has to live until the end of the function, since `reasons` below refers into it;
  // passing discountsOf(map) straight to listOf would leave that reference dangling.
  const Json discounts = discountsOf(map);
  const Json& reasons = listOf(discounts, "reasons");
  const Json* refunds = mapOf(map, "refunds");
  const std::int64_t refundCount = refunds ? whole(*refunds, "count") : 0;
  // The discount total plays no part here. With "discounts": 12.5 there are no reasons, so
  // "nothing" can be true while the footer still names the 12.5.
  const bool nothing = reasons.empty() && refundCount == 0 && unpaid.empty();
  for (const Json& r : reasons) {
    if (!r.is_object()) continue;
    QString sub = plural(whole(r, "count"), "bill", "bills");
    if (whole(r, "free") >= 1) sub += QStringLiteral(" · ") + QString::number(whole(r, "free")) + QStringLiteral(" free");
    rows.append(line(text(r, "reason"), sub, format::money(num(r, "amount"), c), ink::amber));
  }
  // A count above 0 is possible only when `refunds` was found, which makes the dereference below
  // valid.
  if (refundCount > 0)
    rows.append(line(QStringLiteral("Refunded"), plural(refundCount, "bill", "bills"),
                     format::money(num(*refunds, "amount"), c), ink::red));
  QString footer;
  const std::int64_t free = whole(discounts, "free");
  const double total = num(discounts, "total");
  // A free bill is enough for the footer even when the total is 0, and a total above 0.005 is
  // enough without any free bill.
  if (free >= 1 || total > 0.005) {
    footer = QStringLiteral("Given away today: ") + format::money(total, c);
    if (free >= 1) footer += QStringLiteral(" · ") + plural(free, "bill", "bills") + QStringLiteral(" free");
  }
  return {{QStringLiteral("tables"), tables},
          {QStringLiteral("nothing"), nothing},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("footer"), footer}};
}

QVariantMap soldPanel(const Json& map, const QString& c) {
  QVariantList rows;
  // Rows keep the order of the "top" list; nothing is sorted or cut here.
  for (const Json& t : listOf(map, "top")) {
    if (!t.is_object()) continue;
    rows.append(QVariantMap{{QStringLiteral("qty"), QString::number(whole(t, "qty"))},
                            {QStringLiteral("name"), text(t, "name")},
                            {QStringLiteral("amount"), format::money(num(t, "amount"), c)}});
  }
  return {{QStringLiteral("empty"), listOf(map, "top").empty()}, {QStringLiteral("rows"), rows}};
}

QVariantMap bankView(const Json& map, const QString& c) {
  const Json* given = mapOf(map, "bank");
  const Json bank = given ? *given : kEmptyMap;
  // A key of "bank" that is present decides, also when it is empty; only an absent key falls back.
  auto figure = [&](const char* key, double fallback) {
    auto it = bank.find(key);
    if (it == bank.end()) return fallback;
    return it->is_number() && std::isfinite(it->get<double>()) ? it->get<double>() : 0.0;
  };
  // The order of these lines matters, because gross falls back to the net just worked out. With no
  // "bank" map and a first matching card tender of 120, cardNet and cardGross are both 120 and
  // cardRefunds is 0.
  const double cardNet = figure("cardNet", tenderAmt(map, QStringLiteral("card")));
  const double cardGross = figure("cardGross", cardNet);
  const double cardRefunds = figure("cardRefunds", 0);
  const double cardTips = figure("cardTips", 0);
  const std::int64_t cardCount = jr::clampToInt64(figure("cardCount", double(tenderCnt(map, QStringLiteral("card")))));
  const double cashNet = figure("cashNet", tenderAmt(map, QStringLiteral("cash")));
  const double cashGross = figure("cashGross", cashNet);
  const double cashRefunds = figure("cashRefunds", 0);
  const std::int64_t cashCount = jr::clampToInt64(figure("cashCount", double(tenderCnt(map, QStringLiteral("cash")))));
  // The fallback is the report's "takings" and not cardNet plus cashNet, so the total can differ
  // from those two when other tenders were used.
  const double totalNet = figure("totalNet", num(map, "takings"));
  auto m = [&](double a) { return format::money(a, c); };

  auto tile = [](const QString& label, const QString& value, const QString& sub, const char* inkOf) {
    return QVariantMap{{QStringLiteral("label"), label},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("sub"), sub},
                       {QStringLiteral("ink"), QString::fromLatin1(inkOf)}};
  };
  QVariantList tiles;
  tiles << tile(QStringLiteral("CARD NET (BANK SETTLEMENT)"), m(cardNet), plural(cardCount, "card payment", "card payments"), ink::blue)
        << tile(QStringLiteral("CASH NET (IN DRAWER)"), m(cashNet), plural(cashCount, "cash payment", "cash payments"), ink::green)
        << tile(QStringLiteral("TOTAL TAKEN (00:00–24:00)"), m(totalNet),
                QString::number(cardCount + cashCount) + QStringLiteral(" total payments"), ink::plain);
  // Either branch adds one tile under the same label, so there are four tiles in every case.
  // Refunds take precedence, and the tips are then still named in the card net line of the
  // breakdown. Refunds are expected as positive amounts, since the minus sign is put on here.
  if (cardRefunds > 0.005)
    tiles << tile(QStringLiteral("CARD REFUNDS / TIPS"), QLatin1Char('-') + m(cardRefunds),
                  QStringLiteral("Gross card: ") + m(cardGross), ink::red);
  else
    tiles << tile(QStringLiteral("CARD REFUNDS / TIPS"), m(cardTips), QStringLiteral("Tips included in card total"), ink::muted);

  QVariantList breakdown;
  // A divider row carries only this key, and the rows made by line() do not have it, so its
  // presence tells the two apart.
  auto divider = [] { return QVariantMap{{QStringLiteral("divider"), true}}; };
  breakdown << line(QStringLiteral("Card gross taken"), plural(cardCount, "transaction", "transactions"), m(cardGross));
  if (cardRefunds > 0.005)
    breakdown << line(QStringLiteral("Card refunds given back"), QStringLiteral("deducted from bank settlement"),
                      QLatin1Char('-') + m(cardRefunds), ink::red);
  breakdown << line(QStringLiteral("Card net (matches bank / Zettle statement)"),
                    cardTips > 0.005 ? QStringLiteral("includes ") + m(cardTips) + QStringLiteral(" tips")
                                     : QStringLiteral("net card settlement"),
                    m(cardNet), ink::blue)
            << divider()
            << line(QStringLiteral("Cash net in drawer"),
                    cashRefunds > 0.005 ? QString::number(cashCount) + QStringLiteral(" payments (gross ") + m(cashGross) +
                                              QStringLiteral(" less ") + m(cashRefunds) + QStringLiteral(" refunded)")
                                        : plural(cashCount, "payment", "payments"),
                    m(cashNet), ink::green)
            << divider()
            << line(QStringLiteral("Total net taken (Card + Cash)"), QStringLiteral("00:00 – 24:00 calendar day"),
                    m(totalNet));

  const Json& list = listOf(map, "payments");
  QVariantList payments;
  qsizetype count = 0;
  for (const Json& p : list) {
    if (!p.is_object()) continue;
    ++count;
    // Goes on counting instead of leaving the loop, so that the title gives the full number: 200
    // payments give "(200)" over a list of 150.
    if (payments.size() >= 150) continue;
    QString time = QStringLiteral("—");
    if (const auto at = jr::time(p, {"at"})) time = at->toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    QStringList details;
    for (const char* key : {"label", "card", "staff"})
      if (const QString t = text(p, key); !t.isEmpty()) details << t;
    const double refunded = num(p, "refunded");
    // A net of 0 is a real figure, as after a full refund, and must be shown as such. Only an
    // absent or null "net" falls back to the amount before refunds.
    const bool hasNet = p.contains("net") && !p["net"].is_null();
    payments.append(QVariantMap{
        {QStringLiteral("time"), time},
        {QStringLiteral("method"), text(p, "method").toUpper()},
        {QStringLiteral("card"), text(p, "method") == QLatin1String("card")},
        {QStringLiteral("details"), details.join(QStringLiteral(" · "))},
        {QStringLiteral("refunded"), refunded > 0.005 ? QStringLiteral("refunded ") + m(refunded) : QString()},
        {QStringLiteral("amount"), m(hasNet ? num(p, "net") : num(p, "amount"))},
        {QStringLiteral("ink"), QString::fromLatin1(refunded > 0.005 ? ink::red : ink::plain)}});
  }
  return {{QStringLiteral("tiles"), tiles},
          {QStringLiteral("breakdown"), breakdown},
          {QStringLiteral("paymentsTitle"),
           QStringLiteral("PAYMENTS IN THIS 00:00–24:00 WINDOW (") + QString::number(count) + QLatin1Char(')')},
          {QStringLiteral("payments"), payments}};
}

QVariantMap viewOf(const Json& map, const QString& currency, bool byMoney, bool bankDay) {
  QVariantMap out{{QStringLiteral("figures"), figures(map, currency)},
                  {QStringLiteral("drawer"), drawerPanel(map, currency)},
                  {QStringLiteral("chart"), hourChart(map, currency, byMoney)},
                  {QStringLiteral("sitting"), sittingStrip(map)},
                  {QStringLiteral("staff"), staffPanel(map, currency)},
                  {QStringLiteral("given"), givenPanel(map, currency)},
                  {QStringLiteral("sold"), soldPanel(map, currency)}};
  // The turnover parts are built on a bank day too; "bank" is only added to them, and its key is
  // absent otherwise.
  if (bankDay) out.insert(QStringLiteral("bank"), bankView(map, currency));
  return out;
}

}  // namespace tavrin::report
