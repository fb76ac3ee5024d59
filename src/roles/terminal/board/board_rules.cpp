// The Orders tab's rules.
#include "roles/terminal/board/board_rules.h"

#include "core/domain/format.h"
#include "core/domain/trading_day.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace tavrin::orders {

namespace {

const QString kReceived = QStringLiteral("received");
const QString kAccepted = QStringLiteral("accepted");
const QString kPreparing = QStringLiteral("preparing");
const QString kReady = QStringLiteral("ready");
const QString kDelivered = QStringLiteral("delivered");
const QString kCancelled = QStringLiteral("cancelled");

// Pads to two digits for clock times, so 7 becomes "07"; a longer number is not cut.
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// Seconds from `from` to `now`, or none.
std::optional<std::int64_t> secondsSince(const std::optional<QDateTime>& from, const QDateTime& now) {
  // An invalid time counts as no time, so callers have one case to handle.
  if (!from || !from->isValid()) return std::nullopt;
  return from->secsTo(now);
}

// Whole minutes, truncated towards zero, held inside an int.
int minutesOf(std::int64_t seconds) {
  // Division drops the remainder on both sides of zero: 119 s is 1 minute, -59 s is 0 and -60 s is
  // -1.
  const std::int64_t m = seconds / 60;
  // Without the clamp, a time very far away would not fit the int and would turn into an unrelated
  // number.
  return int(std::clamp<std::int64_t>(m, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

}  // namespace

// --- tiles ---------------------------------------------------------------------------------------------------------

int waitMins(const std::optional<QDateTime>& createdAt, const QDateTime& now) {
  const auto s = secondsSince(createdAt, now);
  // A creation time ahead of this machine's clock counts as no wait, so a tile does not show a
  // negative one.
  if (!s || *s < 0) return 0;
  return minutesOf(*s);
}

int waitMins(const Order& order, const QDateTime& now) { return waitMins(order.createdAt, now); }

// From 60 minutes on the text has two parts, and the minutes are not padded: 59 gives "59m", 60
// gives "1h 0m", 135 gives "2h 15m".
QString waitLabel(int minutes) {
  if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
  return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QLatin1Char('m');
}

QString waitLabel(const Order& order, const QDateTime& now) { return waitLabel(waitMins(order, now)); }

// Delivered and cancelled are not active, and neither is a status this function does not know.
bool isActive(const QString& status) {
  return status == kReceived || status == kAccepted || status == kPreparing || status == kReady;
}

Heat heat(const Order& order, const QDateTime& now) {
  if (!isActive(order.status)) return {};
  return heat(order.status, waitMins(order, now));
}

Heat heat(const QString& status, int m) {
  if (!isActive(status)) return {};
  // Each band starts at its lower bound: 4 minutes has no heat, 5 opens the first band, 24 is
  // still in the third and 25 opens the last. The second colour of a band is its first at a low
  // alpha, which rises from 0x14 to 0x33 as the wait grows.
  if (m < 5) return {};
  if (m < 10) return {0xFFF59E0B, 0x14F59E0B, 0xFF1A1A1A, 2.0};
  if (m < 15) return {0xFFF97316, 0x1FF97316, 0xFF9A3412, 2.5};
  if (m < 25) return {0xFFEF4444, 0x24EF4444, 0xFFB91C1C, 3.0};
  return {0xFFDC2626, 0x33DC2626, 0xFF991B1B, 3.5};
}

QString orderTypeLabel(const Order& order) {
  QString label = order_models::orderPlace(order);
  // A missing or invalid pickup time leaves just the place; a valid one adds a padded time such as
  // "09:05".
  if (order.details->pickupAt && order.details->pickupAt->isValid()) {
    const QTime t = order.details->pickupAt->time();
    label += QStringLiteral(" · ") + two(t.hour()) + QLatin1Char(':') + two(t.minute());
  }
  return label;
}

Argb stationColor(const QString& station) {
  // The comparison ignores case, and a station with another name, or none, gets the colour at the
  // end.
  const QString s = station.toLower();
  if (s == QLatin1String("kitchen")) return 0xFFEA580C;
  if (s == QLatin1String("bar")) return 0xFF7C3AED;
  if (s == QLatin1String("grill")) return 0xFFB91C1C;
  if (s == QLatin1String("pastry") || s == QLatin1String("bakery")) return 0xFFDB2777;
  return 0xFF0891B2;
}

Stage stationStage(const QString& status) {
  if (status == kPreparing) return {0xFFD97706, QStringLiteral("PREPARING")};
  if (status == kReady) return {0xFF16A34A, QStringLiteral("READY")};
  if (status == kDelivered) return {0xFF16A34A, QStringLiteral("SERVED")};
  if (status == kCancelled) return {0xFFDC2626, QStringLiteral("VOID")};
  // Received, accepted and unknown statuses all end here, so a station row is never without a word
  // and a colour.
  return {0xFF2563EB, QStringLiteral("WAITING")};
}

QString tileItems(const Order& order) {
  std::int64_t n = 0;
  // Quantities are summed, not lines: a line of 2 and a line of 1 give "3 items". rowLine counts
  // lines instead.
  for (const OrderItem& i : order.items) n += i.quantity;
  QString text = QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  if (order.takenBy && !order.takenBy->isEmpty()) text += QStringLiteral(" · ") + *order.takenBy;
  return text;
}

QString tileNote(const Order& order) {
  if (!order.note) return {};
  const QString note = order.note->trimmed();
  if (note.isEmpty()) return {};
  // The whole note must equal one of these words, whatever its case. "Takeaway" alone is hidden,
  // while "takeaway, no sauce" is shown in full.
  const QString upper = note.toUpper();
  for (const char* serving : {"EAT IN", "TAKEAWAY", "TAKE AWAY", "COLLECTION"})
    if (upper == QLatin1String(serving)) return {};
  return QStringLiteral("Note: ") + note;
}

QString lineDetail(const OrderItem& item) {
  if (item.optionLabels.isEmpty() && item.removedLabels.isEmpty()) return {};
  QStringList parts;
  // Labels that begin with the pencil sign are left out. If an item has no others and nothing
  // removed, the result is empty even though the check above let it through.
  for (const QString& label : item.pricedLabels())
    if (!label.startsWith(QStringLiteral("✎ "))) parts << label;
  for (const QString& removed : item.removedLabels) parts << QStringLiteral("no ") + removed;
  return parts.join(QStringLiteral(" · "));
}

QString stamps(const Order& order) {
  static const QHash<QString, QString> words{{kReceived, QStringLiteral("rung")},
                                             {kAccepted, QStringLiteral("accepted")},
                                             {kPreparing, QStringLiteral("started")},
                                             {kReady, QStringLiteral("ready")},
                                             {kDelivered, QStringLiteral("served")},
                                             {QStringLiteral("collected"), QStringLiteral("collected")}};
  QList<StatusStep> steps = order.history;
  // An order without a history still gets one stamp, "rung", at its creation time.
  if (steps.isEmpty() && order.createdAt && order.createdAt->isValid())
    steps.push_back(StatusStep{*order.createdAt, order.takenBy, kReceived});
  std::stable_sort(steps.begin(), steps.end(), [](const StatusStep& a, const StatusStep& b) { return a.at < b.at; });
  QStringList parts;
  QSet<QString> told;
  for (const StatusStep& s : steps) {
    const auto word = words.constFind(s.status);
    // The first valid time of each status is the one told. A step with an invalid time is skipped
    // before it is noted in `told`, so it does not block a later valid one. For example preparing
    // 12:05, ready 12:10, preparing 12:12 reads "started 12:05  ·  ready 12:10".
    if (word == words.constEnd() || told.contains(s.status) || !s.at.isValid()) continue;
    told.insert(s.status);
    const QTime t = s.at.toLocalTime().time();
    parts << *word + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
  }
  return parts.join(QStringLiteral("  ·  "));
}

// --- the advance step --------------------------------------------------------------------------------------------

int advanceRank(const QString& status) {
  if (status == kAccepted) return 1;
  if (status == kPreparing) return 2;
  if (status == kReady) return 3;
  if (status == kDelivered || status == QLatin1String("out_for_delivery")) return 4;
  if (status == kCancelled) return 5;
  return 0;
}

// The row that is furthest behind decides the step. With ready, preparing and preparing, the ranks
// are 3, 2 and 2, and the strict comparison keeps the first of the equal rows.
std::optional<QString> advanceTarget(const QList<StationRow>& rows) {
  if (rows.isEmpty()) return std::nullopt;
  const StationRow* least = &rows.front();
  for (const StationRow& r : rows)
    if (advanceRank(r.status) < advanceRank(least->status)) least = &r;
  // Cancelling is passed over because an advance must not void an order; if nothing else can
  // follow, there is no target.
  for (const QString& next : Order::nextFrom(least->status))
    if (next != kCancelled) return next;
  return std::nullopt;
}

// Each row is checked against its own status, so a station that cannot go straight to `target` is
// left out of the step that advanceTarget chose.
QStringList advanceStations(const QList<StationRow>& rows, const QString& target) {
  QStringList out;
  for (const StationRow& r : rows)
    if (Order::nextFrom(r.status).contains(target)) out << r.station;
  return out;
}

QString advanceLabel(const QString& target) {
  if (target == kPreparing) return QStringLiteral("START");
  if (target == kReady) return QStringLiteral("READY");
  if (target == kDelivered) return QStringLiteral("DONE");
  // Any other target shows its own name, so "accepted" reads "ACCEPTED".
  return target.toUpper();
}

bool advanceIsGreen(const QString& target) { return target == kReady || target == kDelivered; }

QString closeTitle(const Order& order) { return QStringLiteral("Close ") + order.orderNumber + QLatin1Char('?'); }

// --- lanes and list rows -----------------------------------------------------------------------------------------

bool Lane::holds(const QString& status) const {
  // A lane with one status fills its second place with an empty text. The *s test skips that
  // filler, which would otherwise match a row with an empty status.
  for (const char* s : statuses)
    if (*s && status == QLatin1String(s)) return true;
  return false;
}

const std::array<Lane, 3>& lanes() {
  // Delivered rows stay in the last lane although isActive is false for them. Cancelled is in no
  // lane, so laneRows drops such rows from all three.
  static const std::array<Lane, 3> all{{{"WAITING", 0xFF2563EB, {"received", "accepted"}},
                                        {"PREPARING", 0xFFD97706, {"preparing", ""}},
                                        {"TO SERVE", 0xFF16A34A, {"ready", "delivered"}}}};
  return all;
}

QList<StationRow> laneRows(const QList<StationRow>& rows, const Lane& lane) {
  QList<StationRow> out;
  for (const StationRow& r : rows)
    if (lane.holds(r.status)) out << r;
  return out;
}

bool waitingAnywhere(const QList<StationRow>& rows) {
  // An empty list gives false, as does one whose rows are all delivered or cancelled.
  return std::any_of(rows.begin(), rows.end(), [](const StationRow& r) { return isActive(r.status); });
}

// Unlike waitMins, this keeps a missing time as none and a future one as negative: created three
// minutes ahead gives -3, where waitMins gives 0.
std::optional<int> rowAge(const std::optional<QDateTime>& createdAt, const QDateTime& now) {
  const auto s = secondsSince(createdAt, now);
  if (!s) return std::nullopt;
  return minutesOf(*s);
}

std::optional<int> rowAge(const Order& order, const QDateTime& now) { return rowAge(order.createdAt, now); }

QString ageLabel(int minutes) {
  if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
  return waitLabel(minutes);
}

// The limit is inclusive, so 12 minutes is late and 11 is not; a row without an age is not late.
bool rowLate(std::optional<int> age) { return age && *age >= 12; }

QString rowStatusWord(const QString& status) {
  // Only received is renamed: an accepted row reads "ACCEPTED" here, though its lane is titled
  // "WAITING".
  if (status == kReceived) return QStringLiteral("WAITING");
  return status.toUpper();
}

Argb rowStatusColour(const QString& status, bool late) {
  // Lateness outranks the status, so a late ready row gets the late colour and not the green.
  if (late) return 0xFFB91C1C;
  if (status == kPreparing) return 0xFF854F0B;
  if (status == kReady) return 0xFF2E7D32;
  return 0xFF0C447C;
}

QString rowLine(const Order& order) {
  // This counts lines, so one line with quantity 3 reads "1 item", where tileItems says "3 items".
  const auto n = order.items.size();
  return orderTypeLabel(order) + QStringLiteral(" · ") + QString::number(n) + QStringLiteral(" item") +
         (n == 1 ? QString() : QStringLiteral("s"));
}

// --- today's history -----------------------------------------------------------------------------------------------

QString serverKey(const Order& order) {
  // Names are trimmed, and a missing or blank one falls under "Unassigned". The totals and the
  // filter both use this key, so a chip selects the same orders it counted.
  const QString by = order.takenBy ? order.takenBy->trimmed() : QString();
  return by.isEmpty() ? QStringLiteral("Unassigned") : by;
}

QList<ServerTotal> serverTotals(const QList<Order>& orders) {
  QList<ServerTotal> totals;
  // Maps a key to its place in `totals`. An index stays right when push_back moves the list's
  // storage, which a pointer would not.
  QHash<QString, qsizetype> at;
  for (const Order& o : orders) {
    const QString key = serverKey(o);
    auto it = at.constFind(key);
    if (it == at.constEnd()) {
      it = at.insert(key, totals.size());
      totals.push_back(ServerTotal{key, 0, 0});
    }
    ServerTotal& t = totals[*it];
    ++t.count;
    t.total += o.total;
  }
  // The largest total comes first, and equal totals keep the order in which their keys first came.
  // Orders of 500 for A, 900 for B and 300 for A give B with 900, then A with 800.
  std::stable_sort(totals.begin(), totals.end(),
                   [](const ServerTotal& a, const ServerTotal& b) { return a.total > b.total; });
  return totals;
}

bool chipRowShown(const QList<ServerTotal>& totals, const std::optional<QString>& filter) {
  // With a filter set the row must stay, or there would be no chip left to clear it with.
  if (filter) return true;
  // Unassigned does not count as a server: one named server plus Unassigned shows no chips, and
  // two named servers do.
  return std::count_if(totals.begin(), totals.end(), [](const ServerTotal& t) {
           return t.key != QLatin1String("Unassigned");
         }) > 1;
}

QList<Order> listedOrders(const QList<Order>& orders, const std::optional<QString>& filter) {
  if (!filter) return orders;
  QList<Order> out;
  for (const Order& o : orders)
    if (serverKey(o) == *filter) out << o;
  return out;
}

std::optional<QString> filterAfterTap(const std::optional<QString>& filter, const std::optional<QString>& chip) {
  // Tapping the chosen chip again clears the filter, and so does a tap that carries no chip.
  if (!chip || chip == filter) return std::nullopt;
  return chip;
}

QString orderCount(int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" order") : QStringLiteral(" orders")); }

std::optional<StatusUi> statusUi(const QString& status) {
  // Received and delivered get no badge at all, which differs from an unknown status, shown as its
  // own text in grey at the end.
  if (status == kReceived || status == kDelivered) return std::nullopt;
  if (status == kAccepted) return StatusUi{0xFFB45309, QStringLiteral("Accepted")};
  if (status == kPreparing) return StatusUi{0xFFB45309, QStringLiteral("Preparing")};
  if (status == kReady) return StatusUi{0xFF2E7D32, QStringLiteral("Ready")};
  if (status == QLatin1String("out_for_delivery")) return StatusUi{0xFF1D4ED8, QStringLiteral("On the way")};
  if (status == kCancelled) return StatusUi{0xFFB91C1C, QStringLiteral("Cancelled")};
  if (status == QLatin1String("refunded")) return StatusUi{0xFFB91C1C, QStringLiteral("Refunded")};
  if (status == QLatin1String("pending_payment")) return StatusUi{0xFFB45309, QStringLiteral("Awaiting payment")};
  return StatusUi{0xFF6B7280, status};
}

QString historyDetail(const Order& order) {
  QStringList parts;
  const QString customer = order.details->customerName.trimmed();
  // The customer's name appears for online orders alone, and the warning sign follows it when the
  // name on the card differs.
  if (order.source == QLatin1String("online") && !customer.isEmpty())
    parts << customer + (order_models::cardNameDiffers(order.details->customerName, order.details->cardName) ? QStringLiteral(" ⚠")
                                                                                             : QString());
  if (order.takenBy && !order.takenBy->isEmpty()) parts << *order.takenBy;
  std::int64_t n = 0;
  for (const OrderItem& i : order.items) n += i.quantity;
  parts << QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  if (order.paymentMethod && !order.paymentMethod->isEmpty())
    parts << format::paymentLabel(*order.paymentMethod).toUpper();
  return parts.join(QStringLiteral(" · "));
}

QString paidKey(const Order& order) {
  const QString table = order.tableNumber ? order.tableNumber->trimmed() : QString();
  // "Counter" and "?" do not name a table, so orders taken there get an empty key and are never
  // grouped.
  if (table.isEmpty() || table == QLatin1String("Counter") || table == QLatin1String("?")) return {};
  if (order.paymentStatus != QLatin1String("paid") || !order.paidAt || !order.paidAt->isValid()) return {};
  const QDateTime t = order.paidAt->toLocalTime();
  const QDate d = t.date();
  const QTime time = t.time();
  // The key goes down to the minute, in local time: payments at 14:05:10 and 14:05:50 at one table
  // match, while 14:05:59 and 14:06:00 do not. The numbers are unpadded, as the text is compared
  // and not shown.
  return table + QLatin1Char('|') + QString::number(d.year()) + QLatin1Char('-') + QString::number(d.month()) +
         QLatin1Char('-') + QString::number(d.day()) + QLatin1Char(' ') + QString::number(time.hour()) +
         QLatin1Char(':') + QString::number(time.minute());
}

// The first pass gathers the indexes under each key, and the second lists them in the order given.
// Keys "", A, B, A give [0], [1, 3], [2].
QList<QList<qsizetype>> paidTogetherAt(const QList<QString>& keys) {
  QHash<QString, QList<qsizetype>> groups;
  for (qsizetype i = 0; i < keys.size(); ++i)
    if (!keys[i].isEmpty()) groups[keys[i]].push_back(i);
  QList<QList<qsizetype>> out;
  out.reserve(keys.size());
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QString& key = keys[i];
    const auto g = key.isEmpty() ? groups.constEnd() : groups.constFind(key);
    // An empty key or one held by a single order stands alone, so each index lands in exactly one
    // entry.
    if (g == groups.constEnd() || g->size() < 2) {
      out.push_back({i});
      continue;
    }
    // A group is put out once, at the place of its first member; later members add nothing.
    if (g->front() == i) out.push_back(*g);
  }
  return out;
}

QList<QList<Order>> paidTogether(const QList<Order>& orders) {
  QList<QString> keys;
  keys.reserve(orders.size());
  // One key per order, in the same order, empty ones included, so the indexes that come back fit
  // `orders`.
  for (const Order& o : orders) keys << paidKey(o);
  QList<QList<Order>> out;
  for (const QList<qsizetype>& entry : paidTogetherAt(keys)) {
    QList<Order> group;
    for (qsizetype at : entry) group << orders[at];
    out.push_back(group);
  }
  return out;
}

QString paidTogetherTitle(const QList<Order>& group) {
  if (group.isEmpty()) return {};
  // The first order speaks for the group. Table and minute are the same throughout by the key, but
  // the payment method is not part of it and is the first order's own.
  const Order& first = group.front();
  QString title = QStringLiteral("Table ") + first.tableNumber.value_or(QString()) + QStringLiteral(" · paid together");
  if (first.paymentMethod && !first.paymentMethod->isEmpty())
    title += QStringLiteral(" · ") + format::paymentLabel(*first.paymentMethod);
  if (first.paidAt && first.paidAt->isValid()) {
    const QTime t = first.paidAt->toLocalTime().time();
    title += QStringLiteral(" · ") + two(t.hour()) + QLatin1Char(':') + two(t.minute());
  }
  return title;
}

// --- the screen's orders -----------------------------------------------------------------------------------------

QList<Order> chooseOrders(const QList<Order>& pending, const QList<Order>& feed, const QString& view,
                          const QDateTime& now, int startHour) {
  // What the feed holds, by id and by client order id.
  QSet<QString> held;
  // Both ids go into one set, so a pending order is recognised by whichever of the two the feed
  // knows it by.
  for (const Order& o : feed) {
    if (!o.id.isEmpty()) held.insert(o.id);
    if (o.clientOrderId && !o.clientOrderId->isEmpty()) held.insert(*o.clientOrderId);
  }
  auto feedHas = [&held](const Order& o) {
    // The client id needs no test for emptiness here, because an empty text is never put into
    // `held`.
    return (!o.id.isEmpty() && held.contains(o.id)) || (o.clientOrderId && held.contains(*o.clientOrderId));
  };
  const bool all = view == QLatin1String("all");
  auto keep = [&](const Order& o) {
    // The "all" view goes by trading day alone, so it keeps finished orders and those without
    // items; any other view wants an active status and at least one item.
    if (all) return trading_day::isToday(o.createdAt, now, startHour);
    return isActive(o.status) && !o.items.isEmpty();
  };
  // The kept orders sorted as pointers, each by its creation time worked out once: an order is copied only into the
  // list handed back, and no time zone is looked up in the sort.
  struct Kept {
    const Order* order;
    std::optional<qint64> created;
  };
  // The pointers lead into `pending` and `feed`, which the caller holds for the whole call.
  std::vector<Kept> kept;
  kept.reserve(std::size_t(pending.size() + feed.size()));
  auto add = [&kept](const Order& o) {
    kept.push_back({&o, o.createdAt && o.createdAt->isValid() ? std::optional<qint64>(o.createdAt->toMSecsSinceEpoch())
                                                                : std::nullopt});
  };
  // A pending order that the feed already holds is left out, so it shows once, as the feed has it.
  for (const Order& o : pending)
    if (!feedHas(o) && keep(o)) add(o);
  for (const Order& o : feed)
    if (keep(o)) add(o);
  // Orders without a creation time go last in both directions, and two of them compare as equal,
  // which a valid sort order needs. Times 100, none, 200 become 200, 100, none for "all" and 100,
  // 200, none otherwise. Equal ones keep pending before feed.
  std::stable_sort(kept.begin(), kept.end(), [all](const Kept& a, const Kept& b) {
    if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
    if (!a.created) return false;
    return all ? *a.created > *b.created : *a.created < *b.created;
  });
  QList<Order> out;
  out.reserve(qsizetype(kept.size()));
  for (const Kept& k : kept) out << *k.order;
  return out;
}

// --- the strip, the displays dialog and the dot -----------------------------------------------------------------

Strip workingStrip(int queued, int aside, bool attached) {
  Strip s;
  // One change set aside is enough for red, while queued ones need 25.
  s.red = queued >= 25 || aside >= 1;
  // An attached till with 1 or 2 queued changes shows nothing and with 3 shows the strip; a till
  // that is not attached shows it even with none.
  s.shown = s.red || !attached || queued >= 3;
  if (!s.shown) return s;
  // With both causes present the set-aside text wins: 30 queued and 1 aside tells of the 1.
  if (s.red && aside < 1)
    s.text = QString::number(queued) +
             QStringLiteral(" changes have not reached the records. The kitchen may not be seeing these.");
  else if (s.red)
    s.text = QString::number(aside) +
             QStringLiteral(" change(s) the records would not take. Check those orders before they go out.");
  else if (attached)
    s.text = QString::number(queued) + QStringLiteral(" change(s) waiting to be sent.");
  else {
    s.text = QStringLiteral("Working on this till alone — not attached to the shop hub.");
    if (queued >= 1) s.text += QLatin1Char(' ') + QString::number(queued) + QStringLiteral(" waiting.");
  }
  return s;
}

QString ago(const QDateTime& then, const QDateTime& now) {
  // An invalid or future time gives less than one minute and so reads "just now"; 59 s does too,
  // and 135 minutes reads "2h 15m ago".
  const int m = then.isValid() ? minutesOf(then.secsTo(now)) : 0;
  if (m < 1) return QStringLiteral("just now");
  if (m < 60) return QString::number(m) + QStringLiteral("m ago");
  return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + QStringLiteral("m ago");
}

QString displaysTitle(bool hosting, int screens) {
  return hosting ? QStringLiteral("Connected displays (") + QString::number(screens) + QLatin1Char(')')
                 : QStringLiteral("Not the branch master");
}

Dot connectionDot(bool hosting, bool linked, bool masterNamed, int screens) {
  Dot d;
  d.blue = hosting || linked;
  d.flashing = d.blue;
  // On its own means that no master is named either. A till that has one named but is not linked
  // reads "OFFLINE", though both cases share the last tooltip.
  const bool alone = !hosting && !linked && !masterNamed;
  // Hosting is tested before linked, so a machine that is both reads "HUB".
  d.label = hosting ? QStringLiteral("HUB")
            : linked ? QStringLiteral("LAN")
            : alone  ? QStringLiteral("ON ITS OWN")
                     : QStringLiteral("OFFLINE");
  d.tooltip = hosting ? QStringLiteral("This machine IS the hub — ") + QString::number(screens) +
                            QStringLiteral(" screen(s) attached")
              : linked ? QStringLiteral("Attached to the shop hub")
                       : QStringLiteral("On its own: orders are held here until the hub answers");
  return d;
}

}  // namespace tavrin::orders
