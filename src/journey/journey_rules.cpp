// The journey's and the shelf's rules.

#include "journey/journey_rules.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/domain/order_rules.h"
#include "core/domain/saturating.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tavrin::journey {

namespace {

// The step list and the bar share these colours, yet one status can differ between them:
// "preparing" is kAmber in color() and kSlate in segColor(), because a span is named for the
// status that ends it, not the one it was spent in.
const QString kGrey = QStringLiteral("#FFE6E3DE");
const QString kSlate = QStringLiteral("#FF94A3B8");
const QString kAmber = QStringLiteral("#FFB45309");
const QString kGreen = QStringLiteral("#FF2E7D32");
const QString kRed = QStringLiteral("#FFB91C1C");
const QString kDot = QStringLiteral("  ·  ");
// Twenty minutes, 1200 seconds. late() and badge() both compare against this with >=, so a card
// and the rail's count turn late at the same second.
constexpr std::int64_t kLateSecs = 20 * 60;

// The match is exact and minds the case; fromOutside() lowers its text before asking.
bool oneOf(const QString& s, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return s == QLatin1String(w); });
}

// A time that reads: the reader puts an unreadable one at the epoch.
bool readable(const QDateTime& at) { return at.isValid() && at.toMSecsSinceEpoch() > 0; }

// A start after the end, as when two clocks disagree, gives 0 rather than a negative wait.
std::int64_t secsBetween(const QDateTime& from, const QDateTime& to) {
  return std::max<std::int64_t>(0, from.secsTo(to));
}

// Blanks alone or the exact word "Counter" do not make a table. The optional is tested first,
// since the two later tests dereference it.
bool hasTable(const Order& o) {
  return o.tableNumber && !o.tableNumber->trimmed().isEmpty() && *o.tableNumber != QLatin1String("Counter");
}

// The position in this list is the rank groupStatus() compares, so the order of the entries
// matters. A status that is not here, such as "cancelled" or "out_for_delivery", gets -1 from
// indexOf and stands outside the comparison.
const QList<QString>& ladder() {
  static const QList<QString> l{QStringLiteral("received"), QStringLiteral("accepted"), QStringLiteral("preparing"),
                                QStringLiteral("ready"), QStringLiteral("delivered")};
  return l;
}

// The readable steps, oldest first, each with its time in ms read once (comparing local times converts them).
std::vector<std::pair<std::int64_t, const StatusStep*>> sortedSteps(const QList<StatusStep>& history) {
  // The pairs point into the caller's history instead of copying steps, so that list must stay
  // alive and unchanged for as long as the result is used.
  std::vector<std::pair<std::int64_t, const StatusStep*>> out;
  out.reserve(std::size_t(history.size()));
  for (const StatusStep& s : history)
    if (readable(s.at)) out.emplace_back(s.at.toMSecsSinceEpoch(), &s);
  // Stable, so that two steps stamped in the same millisecond keep the order in which the history
  // lists them.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Whole seconds, rounded down: 1999 ms counts as 1. Between sorted steps the difference cannot be
// negative; the clamp matters for the running span, whose last step may lie after `now`.
std::int64_t secsBetweenMs(std::int64_t from, std::int64_t to) { return std::max<std::int64_t>(0, (to - from) / 1000); }

}  // namespace

// --- timeline and bar ------------------------------------------------------------------------------------------------

QList<StatusStep> timeline(const Order& order) {
  QList<StatusStep> out;
  for (const auto& [ms, step] : sortedSteps(order.history)) out.push_back(*step);
  // Both tests are needed: a history that has steps but no readable one gives an empty timeline,
  // and the creation time does not stand in for it.
  if (out.isEmpty() && order.history.isEmpty() && order.createdAt)
    out.push_back(StatusStep{*order.createdAt, order.takenBy, QStringLiteral("received")});
  return out;
}

// Steps received 12:00:00, accepted 12:00:30 and preparing 12:05:00 give 30 s "accepted" and 270 s
// "preparing". With `now` at 12:10:00 and a next status still possible, 300 s "_open" follows.
// Unlike timeline(), an empty history gets no step from the creation time, so it gives no spans.
QList<Segment> segments(const Order& order, const QDateTime& now) {
  const auto steps = sortedSteps(order.history);
  QList<Segment> out;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const std::int64_t span = secsBetweenMs(steps[i - 1].first, steps[i].first);
    // Steps less than a second apart leave no span, so there may be fewer spans than gaps between
    // steps, and a span's index says nothing about its step's index.
    if (span >= 1) out.push_back({span, steps[i].second->status});
  }
  // An order with no next status has finished: without this test its bar would go on growing with
  // the clock.
  if (!steps.empty() && !order.nextStatuses().isEmpty()) {
    const std::int64_t span = secsBetweenMs(steps.back().first, now.toMSecsSinceEpoch());
    if (span >= 1) out.push_back({span, kOpen});
  }
  return out;
}

// Gives one weight per span in the same order, which barView() relies on when it indexes both
// lists together. Spans of 30, 270 and 300 seconds total 600 and give 50, 450 and 500.
QList<int> weights(const QList<Segment>& segments) {
  std::int64_t total = 0;
  for (const Segment& s : segments) total += s.seconds;
  QList<int> out;
  for (const Segment& s : segments) {
    // The division rounds down, so the weights may add up to less than 1000. One second out of
    // 7200 comes to 0 and the clamp below lifts it to 1, so that a short span keeps some width. A
    // total of 0 gives each span 1 and avoids dividing by zero.
    const std::int64_t w = total > 0 ? s.seconds * 1000 / total : 1;
    out.push_back(int(std::clamp<std::int64_t>(w, 1, 1'000'000)));
  }
  return out;
}

// Smaller units are cut off, not rounded: 59 gives "59s", 119 gives "1m", 3600 gives "1h 0m".
// Hours are not turned into days, and a negative length reads "0s".
QString dur(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(0, seconds);
  const std::int64_t m = seconds / 60;
  if (m < 1) return QString::number(seconds) + QLatin1Char('s');
  if (m < 60) return QString::number(m) + QLatin1Char('m');
  return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + QLatin1Char('m');
}

// Names what was going on before the status was reached: the span ended by "ready" is the cooking,
// the one ended by "delivered" the wait on the pass. A status without a label here, "refunded"
// among them, is shown as it stands.
QString segLabel(const QString& status) {
  if (status == QLatin1String("accepted")) return QStringLiteral("Accepting");
  if (status == QLatin1String("preparing")) return QStringLiteral("Waiting to start");
  if (status == QLatin1String("ready")) return QStringLiteral("Cooking");
  if (status == QLatin1String("delivered")) return QStringLiteral("On the pass");
  if (status == QLatin1String("out_for_delivery")) return QStringLiteral("Out for delivery");
  if (status == QLatin1String("cancelled")) return QStringLiteral("Until cancelled");
  if (status == kOpen) return QStringLiteral("So far");
  return status;
}

// Keyed by the status that ends the span, like segLabel(). "accepted" and statuses not named here
// take the brand's colour.
QString segColor(const QString& status) {
  if (status == QLatin1String("preparing")) return kSlate;
  if (status == QLatin1String("ready")) return kAmber;
  if (oneOf(status, {"delivered", "out_for_delivery"})) return kGreen;
  if (oneOf(status, {"cancelled", "refunded"})) return kRed;
  if (status == kOpen) return kGrey;
  return kPrimary;
}

QString segTip(const Segment& segment) { return segLabel(segment.status) + QStringLiteral(" · ") + dur(segment.seconds); }

// Takes the first "device:" out wherever it stands, then trims, so "device:Till 2" becomes "Till
// 2". Nothing left means no author, and stepLine() then leaves the name out.
std::optional<QString> who(const std::optional<QString>& by) {
  QString text = by.value_or(QString());
  const qsizetype at = text.indexOf(QLatin1String("device:"));
  if (at >= 0) text.remove(at, 7);
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
  // The length is tested as well as the digits because a short name can be made of hexadecimal
  // letters alone: "Ada" passes as a name, while sixteen such characters or more are taken for an
  // identifier.
  if (text.size() >= 16 && hex.match(text).hasMatch()) return std::nullopt;
  return text;
}

namespace {

// Gives none for an unknown status rather than a text, so stageWords() can fall back to the raw
// status or to the state after the colon.
std::optional<QString> stageOf(const QString& status) {
  if (status == QLatin1String("received")) return QStringLiteral("Order taken");
  if (status == QLatin1String("accepted")) return QStringLiteral("Accepted");
  if (status == QLatin1String("preparing")) return QStringLiteral("Kitchen started");
  if (status == QLatin1String("ready")) return QStringLiteral("Ready to serve");
  if (status == QLatin1String("out_for_delivery")) return QStringLiteral("Out for delivery");
  if (status == QLatin1String("delivered")) return QStringLiteral("Served / closed");
  if (status == QLatin1String("cancelled")) return QStringLiteral("Cancelled");
  if (status == QLatin1String("refunded")) return QStringLiteral("Refunded");
  return std::nullopt;
}

}  // namespace

// A status with a colon belongs to one station: "grill:preparing" reads "Grill · started" and
// "grill:ready" reads "Grill · ready". Other states use the order's own words if there are any, so
// "grill:cancelled" reads "Grill · Cancelled". The split is at the first colon; later ones stay in
// the state.
QString stageWords(const QString& status) {
  const qsizetype colon = status.indexOf(QLatin1Char(':'));
  if (colon < 0) return stageOf(status).value_or(status);
  QString station = status.left(colon);
  const QString state = status.mid(colon + 1);
  // The test guards the index: a status that starts with a colon has an empty station and no first
  // letter to raise.
  if (!station.isEmpty()) station[0] = station[0].toUpper();
  QString word;
  if (state == QLatin1String("preparing"))
    word = QStringLiteral("started");
  else if (state == QLatin1String("ready") || state == QLatin1String("waiting"))
    word = state;
  else
    word = stageOf(state).value_or(state);
  return station + QStringLiteral(" · ") + word;
}

QString icon(const QString& status) {
  if (status == QLatin1String("received")) return QStringLiteral("receipt");
  if (status == QLatin1String("accepted")) return QStringLiteral("thumbUp");
  if (status == QLatin1String("preparing")) return QStringLiteral("pot");
  if (status == QLatin1String("ready")) return QStringLiteral("bell");
  if (status == QLatin1String("out_for_delivery")) return QStringLiteral("scooter");
  if (status == QLatin1String("delivered")) return QStringLiteral("tick");
  if (status == QLatin1String("cancelled")) return QStringLiteral("cross");
  if (status == QLatin1String("refunded")) return QStringLiteral("undo");
  return QStringLiteral("circle");
}

// Here the colour is that of the status reached, so it parts from segColor() in places:
// "out_for_delivery" takes the brand's colour as a step but green as a span.
QString color(const QString& status) {
  if (status == QLatin1String("preparing")) return kAmber;
  if (oneOf(status, {"ready", "delivered"})) return kGreen;
  if (oneOf(status, {"cancelled", "refunded"})) return kRed;
  return kPrimary;
}

// The gap goes through dur(), so seconds are lost after the first minute: a step at 12:05:00 after
// one at 12:00:30 shows "(+4m)". Without a previous step the gap is left out, and without a name
// from who() the last part is too.
QString stepLine(const std::optional<StatusStep>& previous, const StatusStep& entry) {
  QString line = format::hhmm(entry.at);
  if (previous) line += QStringLiteral("   (+") + dur(secsBetween(previous->at, entry.at)) + QLatin1Char(')');
  if (const std::optional<QString> name = who(entry.by)) line += QStringLiteral("   ·  ") + *name;
  return line;
}

// Known methods match in any case. The fallback works on the text as given, not the lowered one,
// so "Gift_Card" reads "Gift Card".
QString payWords(const QString& method) {
  const QString m = method.toLower();
  if (m == QLatin1String("cash")) return QStringLiteral("Cash");
  if (m == QLatin1String("card")) return QStringLiteral("Card");
  if (m == QLatin1String("card_manual")) return QStringLiteral("Card, keyed by hand");
  if (m == QLatin1String("pay_at_counter")) return QStringLiteral("At the counter");
  if (m == QLatin1String("online")) return QStringLiteral("Online");
  if (m == QLatin1String("split")) return QStringLiteral("Split");
  return QString(method).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// --- the sheet -------------------------------------------------------------------------------------------------------

QList<PayRow> payRows(const Order& order) {
  QList<PayRow> out;
  // Listed payments come before the payment status: they are shown even when the order is not
  // marked paid, so a part payment has its row too.
  if (!order.payments.isEmpty()) {
    for (const OrderPayment& p : order.payments) {
      QStringList words{payWords(p.method)};
      if (!p.card.isEmpty()) words << p.card;
      if (p.at) words << format::hhmm(*p.at);
      out.push_back({words.join(kDot), format::money(p.amount, order.currency)});
    }
    return out;
  }
  // From here on no single payment is known. A paid order gets one row built from its own fields,
  // with the amount left empty; other orders get none.
  if (order.paymentStatus != QLatin1String("paid")) return out;
  QStringList words{hasTable(order) ? QStringLiteral("Paid with Table ") + order.tableNumber->trimmed()
                                    : QStringLiteral("Paid")};
  if (order.paymentMethod && !order.paymentMethod->isEmpty()) words << payWords(*order.paymentMethod);
  if (order.paidAt) words << format::hhmm(*order.paidAt);
  out.push_back({words.join(kDot), QString()});
  return out;
}

// Blank names count as absent, so a takenBy of spaces gives way to the device name. With no method
// and no name the result is empty.
QString totalWords(const Order& order) {
  QStringList words;
  if (order.paymentMethod && !order.paymentMethod->isEmpty()) words << payWords(*order.paymentMethod);
  if (order.takenBy && !order.takenBy->trimmed().isEmpty())
    words << order.takenBy->trimmed();
  else if (order.deviceName && !order.deviceName->trimmed().isEmpty())
    words << order.deviceName->trimmed();
  return words.join(kDot);
}

QString typeLine(const Order& order) { return order_models::orderPlace(order) + QStringLiteral(" · ") + order.orderNumber; }

// A "table" order without a table number still counts as eat-in; only the number "Counter" takes
// it out. hasTable() is stricter and wants a number.
bool isEatIn(const Order& order) {
  return order.orderType == QLatin1String("table") &&
         !(order.tableNumber && *order.tableNumber == QLatin1String("Counter"));
}

// An unpaid collection with tables on, nothing to refund, no reward, and both "cancelled" and
// "delivered" next gives print, cancel, service, collect, addItems, pay. The order of the tests is
// the order of the buttons.
QStringList actionBar(const Order& order, bool tablesEnabled, bool settlementQueued) {
  const QStringList next = order.nextStatuses();
  const bool unpaid = order.isUnpaid();
  const bool closed = oneOf(order.status, {"cancelled", "refunded", "delivered"});
  QStringList out{QStringLiteral("print")};
  // The two share one place: while card money can be refunded, the free reward is not offered.
  if (order.cardRefundable > 0)
    out << QStringLiteral("refund");
  else if (order.freeReward)
    out << QStringLiteral("freeReward");
  if (next.contains(QLatin1String("cancelled"))) out << QStringLiteral("cancel");
  // A "table" order may change its service even with tables switched off, since its way out is to
  // takeaway. Other orders need tables to move to, and a delivery is left out altogether.
  if (unpaid && order.orderType != QLatin1String("delivery") &&
      (order.orderType == QLatin1String("table") || tablesEnabled) && !closed)
    out << QStringLiteral("service");
  if (next.contains(QLatin1String("delivered"))) out << QStringLiteral("collect");
  if (unpaid && order.orderType == QLatin1String("collection") && !closed) out << QStringLiteral("addItems");
  // `closed` is not asked here, unlike for "service" and "addItems": whether an order already
  // delivered can still be paid rests on isUnpaid() and the queue alone.
  if (unpaid && !settlementQueued) out << QStringLiteral("pay");
  return out;
}

// Words for the "collect" button. A "table" order at "Counter" is not eat-in, so it reads
// "Collect".
QString collectLabel(const Order& order) {
  if (order.orderType == QLatin1String("delivery")) return QStringLiteral("Delivered");
  if (isEatIn(order)) return QStringLiteral("Served");
  return QStringLiteral("Collect");
}

// Names where the order would go, the opposite of where it is now.
QString serviceLabel(const Order& order) {
  return isEatIn(order) ? QStringLiteral("To takeaway") : QStringLiteral("To a table");
}

QString payLabel(const Order& order) { return QStringLiteral("Pay ") + format::money(order.total, order.currency); }

QString refundLabel(const Order& order) {
  return QStringLiteral("Refund card ") + format::money(order.cardRefundable, order.currency);
}

// The match on "card" is exact, and whatever else comes in is sent as "cash"; a new checkout
// method needs its own branch here.
QString wireMethod(const QString& checkoutMethod, const Order& order) {
  if (checkoutMethod == QLatin1String("card"))
    return order.orderType == QLatin1String("delivery") ? QStringLiteral("card_at_door") : QStringLiteral("card_online");
  return QStringLiteral("cash");
}

QStringList quickReasons() {
  return {QStringLiteral("Customer changed their mind"), QStringLiteral("Item out of stock"),
          QStringLiteral("Rung up in error"), QStringLiteral("Kitchen too long"), QStringLiteral("Duplicate order")};
}

// Line breaks and tabs are control characters too and go out with nothing put in their place. The
// second trim is for the cut: the 500th character may be a space that stood inside the longer
// text. The limit counts UTF-16 units, so a character outside the basic plane uses two.
QString cleanText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) out += c;
  return out.trimmed().left(500).trimmed();
}

// --- the collection card -----------------------------------------------------------------------------------------

QString servedByOf(const Order& bill, const QString& device) {
  return bill.takenBy && !bill.takenBy->trimmed().isEmpty() ? bill.takenBy->trimmed() : device;
}

QString refs(const QList<Order>& orders) {
  QStringList out;
  for (const Order& o : orders) out << QStringLiteral("#") + o.shortRef();
  return out.join(QStringLiteral(" + "));
}

double cardTotal(const QList<Order>& orders) {
  std::int64_t pence = 0;
  // Totals come from the hub and the cloud as they are: the sum stops at the end of the range.
  for (const Order& o : orders) pence = saturatingAdd(pence, jr::clampToInt64(std::round(o.total * 100)));
  return double(pence) / 100;
}

// True for an empty list, which makes anyUnpaid() false and payChip() "PAID" for one. cardView()
// returns before asking for an empty group.
bool allPaid(const QList<Order>& orders) {
  return std::none_of(orders.begin(), orders.end(), [](const Order& o) { return o.isUnpaid(); });
}

bool anyUnpaid(const QList<Order>& orders) { return !allPaid(orders); }

// A group of "ready" and "accepted" gives "accepted", rank 1 against 3, so a card does not read
// ready while one of its orders lags behind.
QString groupStatus(const QList<Order>& orders) {
  if (orders.isEmpty()) return QString();
  QString held = orders.front().status;
  for (const Order& o : orders) {
    const qsizetype rank = ladder().indexOf(o.status);
    const qsizetype heldRank = ladder().indexOf(held);
    // Both ranks must be on the ladder. A later order off it is passed over, and if the first
    // order is off it nothing can replace its status, as its rank of -1 fails the test each time.
    if (rank >= 0 && heldRank >= 0 && rank < heldRank) held = o.status;
  }
  return held;
}

// The group's wait is that of its first order, whatever the others' times, so the order of the
// list matters to the caller.
std::optional<std::int64_t> waited(const QList<Order>& orders, const QDateTime& now) {
  if (orders.isEmpty() || !orders.front().createdAt) return std::nullopt;
  return secsBetween(*orders.front().createdAt, now);
}

// Without a creation time there is no wait to judge, and the group does not count as late.
bool late(const QList<Order>& orders, const QDateTime& now) {
  const std::optional<std::int64_t> w = waited(orders, now);
  return w && *w >= kLateSecs;
}

QString statusChip(const QString& status) {
  if (status == QLatin1String("ready")) return QStringLiteral("READY");
  return status.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// allPaid() has been ruled out by the time any_of runs, so one paid order is enough to prove a
// mix.
QString payChip(const QList<Order>& orders) {
  if (allPaid(orders)) return QStringLiteral("PAID");
  if (std::any_of(orders.begin(), orders.end(), [](const Order& o) { return !o.isUnpaid(); }))
    return QStringLiteral("PART PAID");
  return QStringLiteral("UNPAID");
}

// A value of another kind, a null for example, does not count. cardUnconfirmedLine() dereferences
// the record on the strength of this test.
bool hasCardUnconfirmed(const Order& order) { return order.details->cardUnconfirmed && order.details->cardUnconfirmed->is_object(); }

// One unpaid order with tables on, no card record and nothing to confirm gives more, toTable,
// addItems, takePayment, handOver.
QStringList cardActions(const QList<Order>& orders, bool collected, bool tablesEnabled, bool canAccept) {
  if (orders.isEmpty()) return {};
  if (collected) return {QStringLiteral("collected")};
  const Order& first = orders.front();
  const bool unpaid = anyUnpaid(orders);
  QStringList out{QStringLiteral("more")};
  // Offered for a single order alone; a group of several bills cannot go to a table from here.
  if (orders.size() == 1 && first.isUnpaid() && tablesEnabled) out << QStringLiteral("toTable");
  if (unpaid) out << QStringLiteral("addItems");
  // Both conditions must hold for the same order: a paid order's record beside another unpaid
  // order does not bring the button up.
  if (std::any_of(orders.begin(), orders.end(), [](const Order& o) { return o.isUnpaid() && hasCardUnconfirmed(o); }))
    out << QStringLiteral("paidOnMachine");
  if (unpaid) out << QStringLiteral("takePayment");
  // The first order speaks for the group. "accept" and "handOver" share the last place, so exactly
  // one of them ends the list, and without canAccept it is "handOver".
  if (first.needsConfirming() && first.status == QLatin1String("received") && canAccept)
    out << QStringLiteral("accept");
  else
    out << QStringLiteral("handOver");
  return out;
}

// The value is an order's id, or "all" for the whole group. Orders #41 and #42 give "Cancel #41
// only", "Cancel #42 only" and "Cancel all (#41 + #42)"; a single order needs no choice and goes
// as "all".
QList<MenuItemOf> moreMenu(const QList<Order>& orders) {
  if (orders.size() <= 1) return {{QStringLiteral("Cancel order"), QStringLiteral("all")}};
  QList<MenuItemOf> out;
  for (const Order& o : orders) out.push_back({QStringLiteral("Cancel #") + o.shortRef() + QStringLiteral(" only"), o.id});
  out.push_back({QStringLiteral("Cancel all (") + refs(orders) + QLatin1Char(')'), QStringLiteral("all")});
  return out;
}

// Each detail is added on its own, so a record that lacks some still shows the rest. The warning's
// first line is returned even without a record, so callers ask hasCardUnconfirmed() first.
QString cardUnconfirmedLine(const Order& order) {
  QStringList parts;
  if (hasCardUnconfirmed(order)) {
    const Json& r = *order.details->cardUnconfirmed;
    const QString device = jr::textOr(r, {"device"}).trimmed();
    if (!device.isEmpty()) parts << device;
    // An amount that is no number counts as absent.
    if (const Json* amount = jr::field(r, "amount"); amount && amount->is_number()) {
      const double a = amount->get<double>();
      if (std::isfinite(a)) parts << format::money(a, order.currency);
    }
    if (const std::optional<QDateTime> at = jr::time(r, {"at"}); at && at->isValid())
      parts << format::hhmm(*at);
    const QString terminal = jr::textOr(r, {"terminalId"}).trimmed();
    if (!terminal.isEmpty()) parts << QStringLiteral("machine ") + terminal;
  }
  return QStringLiteral("Card may have been taken — check the card machine before taking money\n") +
         parts.join(QStringLiteral(" · "));
}

bool fromOutside(const Order& order) { return oneOf(order.source.toLower(), {"online", "web", "app"}); }

// A set pickup time comes before the source, so it shows for till orders too. Without one, an
// order from outside reads ASAP and one made at the till shows no row.
QString pickupLine(const Order& order) {
  if (order.details->pickupAt)
    return QStringLiteral("Collection ") + order.details->pickupAt->time().toString(QStringLiteral("HH:mm"));
  if (fromOutside(order)) return QStringLiteral("Collection ASAP");
  return QString();
}

QString unpaidNote(const QString& reason, const std::optional<QString>& staff) {
  const QString name = staff && !staff->trimmed().isEmpty() ? staff->trimmed() : QStringLiteral("unknown");
  return QStringLiteral("HANDED OVER UNPAID · ") + reason + QStringLiteral(" · by ") + name;
}

QStringList unpaidReasons() {
  return {QStringLiteral("Paying later / on account"), QStringLiteral("Staff meal"),
          QStringLiteral("Made good — our mistake"), QStringLiteral("Manager approved"), QStringLiteral("Other")};
}

QStringList cancelReasons() {
  return {QStringLiteral("Customer changed their mind"), QStringLiteral("Rung up by mistake"),
          QStringLiteral("Out of stock"), QStringLiteral("Kitchen cannot make it"), QStringLiteral("Customer left"),
          QStringLiteral("Other")};
}

// --- the shelf and the badge -------------------------------------------------------------------------------------------

bool toConfirm(const Order& order) { return order.needsConfirming() && order.status == QLatin1String("received"); }

// toConfirmOf() and waitingOf() split on the same test, so an awaiting order lands in exactly one
// of the two lists, and both keep the order given.
QList<Order> toConfirmOf(const QList<Order>& awaiting) {
  QList<Order> out;
  for (const Order& o : awaiting)
    if (toConfirm(o)) out.push_back(o);
  return out;
}

QList<Order> waitingOf(const QList<Order>& awaiting) {
  QList<Order> out;
  for (const Order& o : awaiting)
    if (!toConfirm(o)) out.push_back(o);
  return out;
}

QString shelfTitle(int awaiting) {
  return awaiting > 0 ? QStringLiteral("Collections · ") + QString::number(awaiting) : QStringLiteral("Collections");
}

QString chipLabel(int tab, int groups) {
  static const char* names[] = {"To confirm", "Waiting", "Collected"};
  // The clamp keeps the index inside the three names: a tab of 5 reads "Collected".
  const QString name = QString::fromUtf8(names[std::clamp(tab, 0, 2)]);
  return groups > 0 ? name + QStringLiteral(" · ") + QString::number(groups) : name;
}

QString emptyText(int tab) {
  if (tab == 0)
    return QStringLiteral("Nothing waiting to be confirmed.\n\nA new takeaway lands here until somebody says yes to "
                          "it — or until the till does, on Auto.");
  if (tab == 1)
    return QStringLiteral("Nothing on the shelf.\n\nConfirmed takeaways wait here, paid or not, until somebody picks "
                          "them up.");
  return QStringLiteral("Nothing collected yet today.");
}

// Counts orders, not groups, and one late order is enough to set the flag, whereas late() looks at
// the first order of a group. An order without a creation time is counted but cannot be late.
Badge badge(const QList<Order>& awaiting, const QDateTime& now) {
  Badge b;
  b.count = int(awaiting.size());
  for (const Order& o : awaiting)
    if (o.createdAt && o.createdAt->secsTo(now) >= kLateSecs) b.late = true;
  return b;
}

}  // namespace tavrin::journey
