/*
 * Decides which orders a station sees, in what sequence, and which words and colours their cards
 * carry. `shownOrders` first forgets old cancelled tickets, then puts each order through `shows`
 * and sorts the rest for the view; the card functions read one order or line at a time. What must
 * be remembered between calls sits in two objects the caller passes in: `CancelledTickets`, which
 * must live as long as the screen, and `QuietOptions`, a cache of answers. The current time always
 * arrives as an argument.
 */
#include "roles/kds/rules/kds_rules.h"

#include "core/domain/format.h"
#include "core/domain/kitchen_summary.h"
#include "core/domain/order_rules.h"

#include <algorithm>
#include <limits>

namespace tavrin::kds {

namespace {

bool isActive(const QString& status) {
  return status == QLatin1String("received") || status == QLatin1String("accepted") ||
         status == QLatin1String("preparing");
}

bool isDone(const QString& status) {
  // An order that is "out_for_delivery" is neither active nor done: the live view drops it, and as
  // a card status it is coloured grey.
  return status == QLatin1String("ready") || status == QLatin1String("delivered");
}

// A missing creation time counts as the earliest.
qint64 createdKey(const Order& order) {
  // So such an order leads its rank in the live view, which runs oldest first, and comes last in
  // the "all" view.
  return order.createdAt && order.createdAt->isValid() ? order.createdAt->toMSecsSinceEpoch()
                                                       : std::numeric_limits<qint64>::min();
}

// Texts that only say where the order goes.
bool isPlaceWord(const QString& text) {
  // Used to keep these words out of the note and the place chip, since the service chip already
  // says as much.
  const QString upper = text.trimmed().toUpper();
  return upper == QLatin1String("EAT IN") || upper == QLatin1String("TAKEAWAY") ||
         upper == QLatin1String("TAKE AWAY") || upper == QLatin1String("COLLECTION");
}

QString twoDigits(int n) {
  const QChar text[2] = {QLatin1Char(static_cast<char>('0' + n / 10 % 10)), QLatin1Char(static_cast<char>('0' + n % 10))};
  return QString(text, 2);
}

}  // namespace

// --- station status ---------------------------------------------------------------------------------------------

QString stationStatusOf(const Order& order, const QString& station) {
  // The map is searched with a lower-case key, so its keys must be in lower case too.
  const QString key = station.trimmed().toLower();
  if (key.isEmpty()) return order.status;
  const auto entry = order.stationStatus.constFind(key);
  // A station's own entry wins over anything worked out from the lines.
  if (entry != order.stationStatus.constEnd()) return *entry;
  // Two or more distinct stations among the lines (an empty one is the kitchen's) make it "received".
  QStringView first;
  // With lines for "bar" and "" and no entry of its own, a station gets "received", because the
  // order's single status cannot tell which station has begun. Lines for "Grill" and "grill " are
  // one station, so the order's status holds for it.
  bool any = false;
  for (const OrderItem& item : order.items) {
    QStringView s = QStringView(item.station).trimmed();
    if (s.isEmpty()) s = u"kitchen";
    if (!any) {
      first = s;
      any = true;
    } else if (s.compare(first, Qt::CaseInsensitive) != 0) {
      return QStringLiteral("received");
    }
  }
  return order.status;
}

int rank(const QString& status) {
  // Lower ranks come first in the live view: work already begun, then what is still to start.
  if (status == QLatin1String("preparing")) return 0;
  if (isDone(status)) return 2;
  return 1;
}

// --- cancelled tickets ------------------------------------------------------------------------------------------

QDateTime CancelledTickets::meet(const QString& id, const QDateTime& now) {
  auto it = seen_.constFind(id);
  // Later calls return the first time unchanged. If each rebuild renewed it, a cancelled ticket
  // would never run out its showing time.
  if (it != seen_.constEnd()) return *it;
  seen_.insert(id, now);
  return now;
}

void CancelledTickets::clear(const QString& id, const QDateTime& now) {
  if (cleared_.contains(id)) return;
  const auto met = seen_.constFind(id);
  // Takes over the time of first meeting, so both records of a ticket age together. A repeated
  // clear returns above and does not extend it.
  cleared_.insert(id, met != seen_.constEnd() ? *met : now);
}

std::optional<QDateTime> CancelledTickets::firstMet(const QString& id) const {
  const auto it = seen_.constFind(id);
  if (it == seen_.constEnd()) return std::nullopt;
  return *it;
}

void CancelledTickets::forget(const QDateTime& now) {
  // If an order was created no later than it was met, then by the time its record goes the order
  // has itself passed the same age limit in `shows`. A cleared ticket therefore cannot come back
  // through being forgotten.
  const auto old = [&now](const QDateTime& at) { return at.secsTo(now) > kCancelKeepSecs; };
  seen_.removeIf([&old](const auto& entry) { return old(entry.value()); });
  cleared_.removeIf([&old](const auto& entry) { return old(entry.value()); });
}

// --- which orders show ------------------------------------------------------------------------------------------

bool shows(const Order& order, const ShowRules& rules, const QDateTime& now, CancelledTickets& tickets) {
  const QString station = rules.station.trimmed();
  // `all_of` is true for an empty list, so the first test keeps an order without lines from being
  // taken for one whose lines all go to no station. This holds in both views.
  if (!order.items.isEmpty() &&
      std::all_of(order.items.cbegin(), order.items.cend(),
                  [](const OrderItem& item) { return item.station == QLatin1String("none"); }))
    return false;
  // The "all" view skips the tests of status, payment and cancellation; only the station tests
  // outside this block apply to it.
  if (!rules.all) {
    if (order.status == QLatin1String("cancelled")) {
      if (tickets.isCleared(order.id)) return false;
      // An order without a creation time, or created 6 hours ago or more, can never show: it is not remembered.
      if (!order.createdAt || !order.createdAt->isValid() || order.createdAt->secsTo(now) >= kCancelKeepSecs)
        return false;
      // `meet` writes down the first sight, so it must come after the age test. A ticket seen for
      // the first time has an age of zero seconds.
      if (tickets.meet(order.id, now).secsTo(now) >= kCancelShowSecs) return false;
    } else {
      if (!isActive(order.status)) return false;
      // The order may still be active elsewhere: once the bar has marked its part "ready", the
      // order leaves the bar's screen while the kitchen goes on preparing.
      if (isDone(stationStatusOf(order, station))) return false;
      // An order awaiting confirmation is held back only while it is "received"; after it moves
      // on, this test no longer hides it.
      if (!rules.unpaidToKitchen && order.status == QLatin1String("received") && order.needsConfirming())
        return false;
    }
  }
  // A device without a station takes everything that got this far, even an order without lines.
  // Otherwise at least one line must be its own.
  return station.isEmpty() || std::any_of(order.items.cbegin(), order.items.cend(), [&station](const OrderItem& item) {
           return isLineFor(item, station);
         });
}

void sortAll(QList<Order>& orders) {
  // Newest first, and orders created at the same moment keep the feed's sequence because the sort
  // is stable.
  std::stable_sort(orders.begin(), orders.end(),
                   [](const Order& a, const Order& b) { return createdKey(a) > createdKey(b); });
}

void sortLive(QList<Order>& orders, const QString& station) {
  // Small keys are sorted in place of whole orders, and the station status is worked out once per
  // order instead of at every comparison.
  struct Keyed {
    int rank;
    qint64 created;
    qsizetype index;
  };
  QList<Keyed> keys;
  keys.reserve(orders.size());
  for (qsizetype i = 0; i < orders.size(); ++i)
    keys.push_back({rank(stationStatusOf(orders[i], station)), createdKey(orders[i]), i});
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    // Within a rank the oldest comes first, so the longest wait is at the front.
    return a.rank != b.rank ? a.rank < b.rank : a.created < b.created;
  });
  QList<Order> sorted;
  sorted.reserve(orders.size());
  // Each index occurs in exactly one key, so no order is moved from twice.
  for (const Keyed& k : keys) sorted.push_back(std::move(orders[k.index]));
  orders = std::move(sorted);
}

QList<Order> shownOrders(const QList<Order>& orders, const ShowRules& rules, const QDateTime& now,
                         CancelledTickets& tickets) {
  // Done before filtering, so the records do not pile up over a long day.
  tickets.forget(now);
  QList<Order> shown;
  for (const Order& order : orders)
    if (shows(order, rules, now, tickets)) shown.push_back(order);
  if (rules.all)
    sortAll(shown);
  else
    sortLive(shown, rules.station);
  return shown;
}

// --- what a card shows ------------------------------------------------------------------------------------------

QString mine(const Order& order, const QString& station) { return stationStatusOf(order, station); }

std::optional<NextStep> next(const QString& mine) {
  if (isDone(mine)) return std::nullopt;
  for (const QString& status : Order::nextFrom(mine)) {
    // Cancelling is never offered as a bump. The first other status wins, so the sequence of
    // `nextFrom` decides what the button does.
    if (status == QLatin1String("cancelled")) continue;
    NextStep step;
    step.status = status;
    if (status == QLatin1String("preparing"))
      step.label = QStringLiteral("START");
    else if (status == QLatin1String("ready"))
      step.label = QStringLiteral("READY");
    else if (status == QLatin1String("delivered"))
      step.label = QStringLiteral("DONE");
    else if (status == QLatin1String("out_for_delivery"))
      step.label = QStringLiteral("OUT");
    else
      step.label = status.toUpper();
    // The colour is that of the status the bump leads to: amber for "preparing", green for
    // "ready".
    step.colour = isDone(status) ? kGreen : kAmber;
    return step;
  }
  return std::nullopt;
}

QString statusLabel(const QString& mine) {
  if (mine == QLatin1String("received")) return QStringLiteral("NEW");
  if (mine == QLatin1String("delivered")) return QStringLiteral("DONE");
  return mine.toUpper();
}

Argb statusColor(const QString& mine) {
  if (mine == QLatin1String("preparing")) return kAmber;
  if (isDone(mine)) return kGreen;
  if (mine == QLatin1String("cancelled")) return kRed;
  return kGrey;
}

qint64 mins(const Order& order, const QDateTime& now) {
  // An unknown creation time reads as a fresh order, "0m" in green.
  if (!order.createdAt || !order.createdAt->isValid()) return 0;
  return order.createdAt->secsTo(now) / 60;  // integer division cuts towards zero
}

QString age(qint64 mins) {
  // 45 gives "45m", 75 gives "1h 15m", and from 1440 on only whole days remain, so 1500 gives
  // "1d".
  if (mins < 60) return QString::number(mins) + QLatin1Char('m');
  if (mins >= 1440) return QString::number(mins / 1440) + QLatin1Char('d');
  return QString::number(mins / 60) + QStringLiteral("h ") + QString::number(mins % 60) + QLatin1Char('m');
}

Argb ageColor(qint64 mins) {
  // The amber band is what is left between the two tests, 8 to 14 minutes inclusive.
  if (mins > 14) return kRed;
  if (mins < 8) return kGreen;
  return kAmber;
}

std::optional<QString> table(const Order& order) {
  if (!order.tableNumber) return std::nullopt;
  const QString t = order.tableNumber->trimmed();
  // A blank, "?" or "counter" stands for no table at all.
  if (t.isEmpty() || t == QLatin1String("?") || t.compare(QLatin1String("counter"), Qt::CaseInsensitive) == 0)
    return std::nullopt;
  // The order type outweighs the number: a takeaway order that carries table 5 is still titled by
  // its reference.
  const QString type = order.orderType.toLower();
  if (type == QLatin1String("collection") || type == QLatin1String("takeaway") || type == QLatin1String("delivery"))
    return std::nullopt;
  return t;
}

QString place(const Order& order) {
  // Goes from the most telling to the least: a real table, the table type without a usable number,
  // the note, then the type or, failing that, the source.
  if (const auto t = table(order)) return QStringLiteral("Table ") + *t;
  if (order.orderType == QLatin1String("table")) return QStringLiteral("EAT IN");
  if (order.note && !order.note->trimmed().isEmpty()) return order.note->trimmed();
  return order.orderType.isEmpty() ? order.source.toUpper() : order.orderType.toUpper();
}

std::optional<QString> orderNote(const Order& order) {
  if (!order.note) return std::nullopt;
  const QString note = order.note->trimmed();
  if (note.isEmpty() || isPlaceWord(note)) return std::nullopt;
  return note;
}

bool eatIn(const Order& order) {
  // Rests on the wording and letter case of `orderPlace`; if those change, eat-in orders would
  // turn into "TAKE AWAY" here.
  const QString where = order_models::orderPlace(order);
  return where.contains(QLatin1String("Eat in")) || where.startsWith(QLatin1String("Table"));
}

QString createdTime(const Order& order) {
  return order.createdAt ? format::hhmm(*order.createdAt) : QString();
}

QString createdTime(const Order& order, const QTimeZone& zone) {
  if (!order.createdAt || !order.createdAt->isValid()) return {};
  const QTime t = order.createdAt->toTimeZone(zone).time();
  return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

bool isLineFor(const OrderItem& item, const QString& station) {
  if (station.isEmpty()) return true;
  return QStringView(item.station).trimmed().compare(QStringView(station).trimmed(), Qt::CaseInsensitive) == 0;
}

QString title(const Order& order) {
  if (const auto t = table(order)) return QStringLiteral("Table ") + *t;
  return QLatin1Char('#') + order.shortRef();
}

Chip serviceChip(const Order& order) {
  const bool in = eatIn(order);
  const Argb colour = in ? kGreen : kAmber;
  // A plus sign in the place means the order is split between both; its colour still follows the
  // eat-in test.
  if (order_models::orderPlace(order).contains(QLatin1Char('+'))) return {QStringLiteral("EAT IN + TAKE AWAY"), colour};
  return {in ? QStringLiteral("EAT IN") : QStringLiteral("TAKE AWAY"), colour};
}

std::optional<QString> placeChip(const Order& order) {
  // The card's title already names the table.
  if (table(order)) return std::nullopt;
  const QString where = place(order);
  if (where.isEmpty() || isPlaceWord(where)) return std::nullopt;
  return where;
}

std::optional<QString> pickupChip(const Order& order) {
  if (!order.details->pickupAt || !order.details->pickupAt->isValid()) return std::nullopt;
  const QTime t = order.details->pickupAt->time();
  return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) + QStringLiteral(" PICKUP");
}

QList<RemovedLine> removedHere(const Order& order, const QString& station) {
  const QString here = station.trimmed();
  if (here.isEmpty()) return order.details->removedLines;
  QList<RemovedLine> out;
  for (const RemovedLine& line : order.details->removedLines) {
    const QString s = line.station.trimmed();
    // A removed line that names no station is shown at every station, so nobody goes on cooking it
    // unaware.
    if (s.isEmpty() || s.compare(here, Qt::CaseInsensitive) == 0) out.push_back(line);
  }
  return out;
}

QStringList removedRows(const QList<RemovedLine>& removed) {
  QStringList rows;
  for (const RemovedLine& line : removed) {
    // Two soups taken off as sold out read "−2× Soup  (sold out)".
    QString row = QStringLiteral("−") + QString::number(line.qty) + QStringLiteral("× ") + line.name;
    if (!line.reason.isEmpty()) row += QStringLiteral("  (") + line.reason + QLatin1Char(')');
    rows.push_back(row);
  }
  return rows;
}

QuietOptions::QuietOptions(QList<MenuItem> menuItems) : menu_(std::move(menuItems)) {}

bool QuietOptions::quiet(const QString& group, const QString& value) {
  if (const auto byGroup = known_.constFind(group); byGroup != known_.constEnd())
    if (const auto it = byGroup->constFind(value); it != byGroup->constEnd()) return *it;
  // When full, the whole cache is dropped, which costs only repeated lookups. `count_` counts
  // pairs, since the size of `known_` would give only the groups. Answers cannot go stale, because
  // the menu is fixed at construction.
  if (count_ >= kMostRemembered) {
    known_.clear();
    count_ = 0;
  }
  const bool q = kitchen_summary::quietOnThePass(group, value, menu_);
  known_[group].insert(value, q);
  ++count_;
  return q;
}

QString optionsLine(const OrderItem& item, QuietOptions& quiet) {
  QStringList parts;
  // Pairs carry the group the quiet test needs. Bare labels have none, so all of them are kept
  // except those marked as notes, which the card lists on rows of their own.
  if (!item.optionPairs.isEmpty()) {
    for (const OptionPair& pair : item.optionPairs)
      if (!quiet.quiet(pair.group, pair.value)) parts.push_back(pair.value);
  } else {
    for (const QString& label : item.optionLabels)
      if (!label.startsWith(QStringLiteral("✎ "))) parts.push_back(label);
  }
  return parts.join(QStringLiteral(" · "));
}

QString optionsLine(const OrderItem& item, const QList<MenuItem>& menuItems) {
  QuietOptions quiet(menuItems);
  return optionsLine(item, quiet);
}

QString lineAllergyChip(const OrderItem& item) {
  if (item.allergens.isEmpty()) return {};
  // Seat 2 with nuts gives "P2 · NUTS"; a seat below 1 means none is known and adds no prefix.
  QString chip = item.seat >= 1 ? QLatin1Char('P') + QString::number(item.seat) + QStringLiteral(" · ") : QString();
  return chip + item.allergens.join(QStringLiteral(", ")).toUpper();
}

QString allergyBanner(const QStringList& allergens) {
  return QStringLiteral("ALLERGY: ") + allergens.join(QStringLiteral(", ")).toUpper();
}

// --- the screen ---------------------------------------------------------------------------------------------------

QString undoText(const Order& order, const QString& to) {
  // Only two statuses are reworded: "preparing" reads "marked started" and "delivered" reads
  // "marked done", while "ready" stands as it is.
  QString word = to;
  if (to == QLatin1String("preparing"))
    word = QStringLiteral("started");
  else if (to == QLatin1String("delivered"))
    word = QStringLiteral("done");
  return QLatin1Char('#') + order.shortRef() + QStringLiteral(" marked ") + word;
}

QString undoLabel(qint64 secondsSince) {
  // After 12 seconds it reads "UNDO  48s"; the clamp keeps a late tick from showing a negative
  // number.
  return QStringLiteral("UNDO  ") + QString::number(std::clamp<qint64>(60 - secondsSince, 0, 60)) +
         QLatin1Char('s');
}

bool undoLive(qint64 secondsSince) { return secondsSince < 60; }

QString modeLabel(bool all, int count) {
  if (!all) return QStringLiteral("LIVE");
  return count > 0 ? QStringLiteral("ALL (%1)").arg(count) : QStringLiteral("ALL");
}

QString waitingText(int shown, int onScreen) {
  return shown > onScreen ? QStringLiteral("+%1 waiting").arg(shown - onScreen) : QString();
}

int nextLaneSetting(int setting) {
  // From automatic the presses run 3, 4, 5 and back to 0. One and two lanes are not reached this
  // way, but a stored 1 still moves on to 2.
  if (setting <= 0) return 3;
  if (setting >= 5) return 0;
  return setting + 1;
}

QString lanesEntry(int setting) {
  return QStringLiteral("Tickets on screen: ") +
         (setting == 0 ? QStringLiteral("Auto") : QString::number(setting));
}

// --- the staff gate -----------------------------------------------------------------------------------------------

bool gateOpen(bool requireSignIn, const QString& signedInName) { return !requireSignIn || !signedInName.isEmpty(); }

QString avatarLetter(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane takes two UTF-16 units, and cutting after the first would
  // leave half of it. The size test covers a name that is a lone surrogate.
  const qsizetype n = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(n).toUpper();
}

}  // namespace tavrin::kds
