// What the Hub tab's lists show of its day: an order's row and card, a sitting's row, the sheet's rows and totals.
#include "roles/terminal/hubday/hub_day_state.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"
#include "core/platform/clock.h"

#include <QVariantList>

namespace tavrin::hubday {

namespace {

const QString kCancelled = QStringLiteral("cancelled");
const QString kRefunded = QStringLiteral("refunded");

// Other currencies get no sign, so their amounts appear as bare numbers.
QString signOf(const Order& o) { return o.currency.toUpper() == QLatin1String("GBP") ? QStringLiteral("£") : QString(); }

// Looks at the order's status alone; crossedOut also counts a payment status of "refunded".
bool cancelledOrRefunded(const Order& o) { return o.status == kCancelled || o.status == kRefunded; }

// One step of an order's progress: the status word looked up among its steps, and the label a card
// shows for it.
struct Stage {
  const char* status;
  const char* cardLabel;
};
// The order here is the order of the stages in each row.
constexpr Stage kStages[] = {{"accepted", "RUNG"}, {"preparing", "START"}, {"ready", "READY"}, {"delivered", "GONE"}};

// A stage counts as reached when the order has a step for it, whatever its current status. An
// order with steps for "accepted" and "ready" but none for "preparing" therefore shows START as
// not reached between two reached stages.
QVariantMap stageOf(const Order& o, const Stage& stage, bool dropped, const QDateTime& now) {
  const QString status = QString::fromLatin1(stage.status);
  const std::optional<OrderStep> step = stageStep(o, status, now);
  const bool reached = step.has_value();
  // Only the last stage can raise the alarm, and it does so when the hub itself marked the order
  // delivered; its label then reads DROPPED instead of GONE.
  const bool alarm = status == QLatin1String("delivered") && dropped;
  // A cancelled or refunded order can have no further stage tapped, neither in a row nor on a
  // card.
  const bool closed = cancelledOrRefunded(o);
  // The full time goes to the row and its first five characters to the card: "14:05:32" becomes
  // "14:05".
  const QString time = reached ? timeText(step->at) : QString();
  return {{QStringLiteral("status"), status},
          {QStringLiteral("label"), alarm ? QStringLiteral("DROPPED") : QString::fromLatin1(stage.cardLabel)},
          {QStringLiteral("reached"), reached},
          {QStringLiteral("time"), time},
          {QStringLiteral("cardTime"), time.left(5)},
          {QStringLiteral("who"), reached ? who(step->by) : QString()},
          // A row's TAKEN cell is never tapped; a card's RUNG stage is.
          {QStringLiteral("rowTap"), !reached && !closed && status != QLatin1String("accepted")},
          {QStringLiteral("cardTap"), !reached && !closed && !alarm},
          {QStringLiteral("alarm"), alarm}};
}

}  // namespace

// One map per order line, used by an opened order and by each round of an opened sitting. Blank
// labels are dropped first, so the joins leave no stray separators. Removed labels "onion" and
// "mayo" become "NO ONION, MAYO", and a quantity of 2 becomes "2×". A line without a station is
// given "kitchen".
QVariantList HubDayState::linesOf(const Order& o) const {
  QVariantList lines;
  for (const OrderItem& i : o.items) {
    QStringList priced;
    for (const QString& l : i.pricedLabels())
      if (!l.trimmed().isEmpty()) priced << l;
    QStringList removed;
    for (const QString& l : i.removedLabels)
      if (!l.trimmed().isEmpty()) removed << l;
    const QString note = i.note.value_or(QString()).trimmed();
    lines << QVariantMap{{QStringLiteral("qty"), QString::number(i.quantity) + QStringLiteral("×")},
                         {QStringLiteral("name"), i.name},
                         {QStringLiteral("options"), priced.join(QStringLiteral(" · "))},
                         {QStringLiteral("removed"), removed.isEmpty() ? QString() : QStringLiteral("NO ") + removed.join(QStringLiteral(", ")).toUpper()},
                         {QStringLiteral("note"), note.isEmpty() ? QString() : QLatin1Char('"') + note + QLatin1Char('"')},
                         {QStringLiteral("station"), i.station.isEmpty() ? QStringLiteral("kitchen") : i.station},
                         {QStringLiteral("amount"), format::decimals2(i.subtotal)}};
  }
  return lines;
}

// Builds one map that serves both the wide list's row and the narrow card, which is why some
// values come in two forms, such as summary and cardSummary. The time is passed in so that all
// rows of one rebuild are judged at the same moment.
QVariantMap HubDayState::orderRow(const Order& o, const QDateTime& now) const {
  const QString key = orderKey(o);
  const bool open = openOrders_.contains(key);
  const PayState pay = payState(o);
  const QString tend = tender(o);
  const bool dropped = hubDropped(o, now);
  QVariantList stages;
  for (const Stage& st : kStages) stages << stageOf(o, st, dropped, now);
  const QString money = signOf(o) + format::decimals2(o.total);
  // The order type is appended only when there is one, so the line never ends in a bare separator.
  QString place = deviceOf(o);
  if (!o.orderType.isEmpty()) place += QStringLiteral(" · ") + o.orderType;
  QVariantMap row{{QStringLiteral("kind"), QStringLiteral("order")},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("num"), QStringLiteral("#") + num(o)},
                  {QStringLiteral("colour"), colourOf(o.status)},
                  {QStringLiteral("cloud"), road(o, s_.road) == QLatin1String("cloud")},
                  {QStringLiteral("place"), order_models::orderPlace(o)},
                  {QStringLiteral("summary"), linesSummary(o, false)},
                  {QStringLiteral("cardSummary"), linesSummary(o, true)},
                  {QStringLiteral("device"), deviceOf(o)},
                  {QStringLiteral("placeLine"), place},
                  {QStringLiteral("pay"), pay.text},
                  {QStringLiteral("paid"), pay.paid},
                  {QStringLiteral("payLoud"), pay.loud},
                  {QStringLiteral("money"), money},
                  {QStringLiteral("tender"), tend},
                  {QStringLiteral("moneyLine"), tend.isEmpty() ? money : money + QStringLiteral(" · ") + tend},
                  {QStringLiteral("stages"), stages},
                  {QStringLiteral("open"), open},
                  {QStringLiteral("busy"), busyPrints_.contains(key)},
                  {QStringLiteral("tint"), tinted_.contains(key)}};
  // Lines, note and allergens are added only to an opened row; in a closed one these keys are
  // absent, not empty.
  if (open) {
    row.insert(QStringLiteral("lines"), linesOf(o));
    const QString note = o.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) row.insert(QStringLiteral("note"), QStringLiteral("Note: ") + note);
    if (!o.allergens.isEmpty())
      row.insert(QStringLiteral("allergens"), QStringLiteral("Allergens: ") + o.allergens.join(QStringLiteral(", ")));
  }
  return row;
}

// Needs a non-empty group. The number, table, currency sign and sitting key come from its first
// order, while the sum and item count run over the whole group. Three rounds of 12.50, 8.00 and
// 4.20 in GBP give "£24.70", and the button reads "Print receipt · £24.70".
QVariantMap HubDayState::sittingRow(const QList<Order>& group, const QDateTime& now) const {
  const Order& first = group.first();
  // The bare key without a prefix, since openSittings_ and reprintSitting compare it in this form.
  const QString sittingKey = first.details->sitting ? *first.details->sitting : orderKey(first);
  const bool open = openSittings_.contains(sittingKey);
  double sum = 0;
  std::int64_t items = 0;
  for (const Order& o : group) {
    sum += o.total;
    items += itemCount(o);
  }
  const QString sumText = signOf(first) + format::decimals2(sum);
  const QString pay = sittingPayState(group);
  QVariantMap row{{QStringLiteral("kind"), QStringLiteral("sitting")},
                  {QStringLiteral("key"), sittingKey},
                  {QStringLiteral("num"), QStringLiteral("#") + num(first)},
                  {QStringLiteral("colour"), sittingColour(group)},
                  {QStringLiteral("table"), sittingTable(first.tableNumber)},
                  {QStringLiteral("text"), QString::number(group.size()) + QStringLiteral(" rounds · ") +
                                               QString::number(items) + QStringLiteral(" items · ") + devicesOf(group)},
                  {QStringLiteral("pay"), pay},
                  {QStringLiteral("payGreen"), pay == QLatin1String("PAID")},
                  {QStringLiteral("sum"), sumText},
                  {QStringLiteral("open"), open},
                  {QStringLiteral("printText"), QStringLiteral("Print receipt · ") + sumText},
                  {QStringLiteral("busy"), busyPrints_.contains(QStringLiteral("bill:") + sittingKey)}};
  // The rounds, with all their lines, are built only while the sitting is open.
  if (open) {
    QVariantList rounds;
    // Rounds are numbered from 1 in the group's order, which bySitting makes earliest first. The
    // number is a position, so it can shift when an earlier order joins or leaves the group.
    int n = 0;
    for (const Order& o : group) {
      ++n;
      // A round without a creation time gets an empty text here, not the "·" that timeText returns
      // for a missing moment.
      const QString time = o.createdAt ? timeText(o.createdAt).left(5) : QString();
      QVariantMap round{{QStringLiteral("title"), QStringLiteral("Round ") + QString::number(n) + QStringLiteral(" · #") +
                                                      num(o) + QStringLiteral(" · ") + time + QStringLiteral(" · ") +
                                                      deviceOf(o) + QStringLiteral(" · ") +
                                                      (o.paymentStatus == QLatin1String("paid") ? QStringLiteral("paid")
                                                                                                 : QStringLiteral("unpaid"))},
                        {QStringLiteral("lines"), linesOf(o)}};
      const QString note = o.note.value_or(QString()).trimmed();
      if (!note.isEmpty()) round.insert(QStringLiteral("note"), QStringLiteral("Note: ") + note);
      if (!o.allergens.isEmpty())
        round.insert(QStringLiteral("allergens"), QStringLiteral("Allergens: ") + o.allergens.join(QStringLiteral(", ")));
      rounds << round;
    }
    row.insert(QStringLiteral("rounds"), rounds);
  }
  return row;
}

// One line of the sheet; the index is the position after sorting and serves only the shading of
// every second row (1, 3, 5).
QVariantMap HubDayState::sheetRow(const Order& o, int index) const {
  const bool crossed = crossedOut(o);
  QStringList items;
  for (const OrderItem& i : o.items) items << QString::number(i.quantity) + QStringLiteral("× ") + i.name;
  QString status;
  // A crossed-out order whose own status is cancelled or refunded reads "Cancelled"; "Refunded" is
  // left for one crossed out by its payment status alone.
  if (crossed)
    status = cancelledOrRefunded(o) ? QStringLiteral("Cancelled") : QStringLiteral("Refunded");
  else
    status = o.isPaid() ? QStringLiteral("Paid") : QStringLiteral("UNPAID");
  // Sales is the total without the service charge: a total of 23.00 with 3.00 service shows 20.00
  // and 3.00. The 0.004 limit leaves the service cell empty for zero and for tiny remainders of
  // floating-point arithmetic. A crossed-out order keeps its amounts but shows no tender and is
  // never flagged unpaid.
  return {{QStringLiteral("time"), o.createdAt ? o.createdAt->toLocalTime().toString(QStringLiteral("HH:mm")) : QString()},
          {QStringLiteral("no"), QStringLiteral("#") + num(o)},
          {QStringLiteral("place"), sheetPlace(o.tableNumber)},
          {QStringLiteral("items"), items.join(QStringLiteral(", "))},
          {QStringLiteral("status"), status},
          {QStringLiteral("unpaid"), !crossed && !o.isPaid()},
          {QStringLiteral("paidBy"), crossed ? QString() : tender(o)},
          {QStringLiteral("sales"), money(o.total - o.serviceCharge)},
          {QStringLiteral("service"), o.serviceCharge > 0.004 ? money(o.serviceCharge) : QString()},
          {QStringLiteral("total"), money(o.total)},
          {QStringLiteral("crossed"), crossed},
          {QStringLiteral("shaded"), index % 2 == 1}};
}

// Refills only the model of the view now chosen; the other models keep what they last held. It
// must therefore run again when the view or the width changes, not just when orders do.
void HubDayState::buildModels() {
  // Read once, so every row of this pass is judged against the same time.
  const QDateTime now = s_.clock.now();
  const QString view = chosen();
  // On a narrow screen both "list" and "live" become cards, one per order, without grouping by
  // sitting.
  const bool cardsShown = narrow_ && (view == QLatin1String("list") || view == QLatin1String("live"));
  if (cardsShown) {
    QList<KeyedRow> rows;
    rows.reserve(shown_.size());
    for (const Order& o : shown_) rows.push_back({orderKey(o), orderRow(o, now)});
    cards_.apply(std::move(rows));
  } else if (view == QLatin1String("list")) {
    QList<KeyedRow> rows;
    for (const QList<Order>& group : bySitting(shown_)) {
      // A sitting with a single order is drawn as a plain order row. When a second order joins,
      // the row's key changes from "o:" with the order key to "s:" with the sitting key, so the
      // model sees a different row.
      if (group.size() == 1)
        rows.push_back({QStringLiteral("o:") + orderKey(group.first()), orderRow(group.first(), now)});
      else {
        QVariantMap sitting = sittingRow(group, now);
        // Only the model's key gets the prefix, which stops a sitting and an order with equal keys
        // from clashing. The "key" inside the map stays bare for reprintSitting. It is read here
        // because the map is moved away on the next line.
        const QString key = QStringLiteral("s:") + sitting.value(QStringLiteral("key")).toString();
        rows.push_back({key, std::move(sitting)});
      }
    }
    list_.apply(std::move(rows));
  } else if (view == QLatin1String("sheet")) {
    // Sorted before numbering, because each row's shading follows its position on the sheet.
    const QList<Order> sorted = earliestFirst(shown_);
    QList<KeyedRow> rows;
    rows.reserve(sorted.size());
    int count = 0;
    double sales = 0, service = 0, unpaid = 0;
    for (int i = 0; i < sorted.size(); ++i) {
      const Order& o = sorted[i];
      rows.push_back({orderKey(o), sheetRow(o, i)});
      // Crossed-out orders keep their row but stay out of every sum. With an unpaid 22.00 (2.00
      // service), a paid 11.00 (1.00 service) and a cancelled 9.00, the sheet has three rows, "2
      // sales", sales 30.00, service 3.00, total 33.00 and unpaid 22.00.
      if (crossedOut(o)) continue;
      ++count;
      sales += o.total - o.serviceCharge;
      service += o.serviceCharge;
      if (!o.isPaid()) unpaid += o.total;
    }
    sheet_.apply(std::move(rows));
    QVariantMap totals{{QStringLiteral("sales"), QString::number(count) + QStringLiteral(" sales")},
                       {QStringLiteral("salesMoney"), money(sales)},
                       {QStringLiteral("service"), money(service)},
                       {QStringLiteral("total"), money(sales + service)},
                       {QStringLiteral("unpaid"), unpaid > 0.004 ? money(unpaid) : QString()},
                       {QStringLiteral("book"), hubBook_.has_value()}};
    // These figures come from the hub's book, not from the rows above, so they need not add up to
    // the sheet's total. Without a book the keys are absent, and "book" is false to say so.
    if (hubBook_) {
      totals.insert(QStringLiteral("cardLabel"), QStringLiteral("Card (") + QString::number(hubBook_->cardCount) + QLatin1Char(')'));
      totals.insert(QStringLiteral("card"), money(hubBook_->card));
      totals.insert(QStringLiteral("cashLabel"), QStringLiteral("Cash (") + QString::number(hubBook_->cashCount) + QLatin1Char(')'));
      totals.insert(QStringLiteral("cash"), money(hubBook_->cash));
      totals.insert(QStringLiteral("taken"), money(hubBook_->taken()));
    }
    sheetTotals_ = totals;
  }
}

}  // namespace tavrin::hubday
