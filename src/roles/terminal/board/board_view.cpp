// What the Orders tab's lists show.
#include "roles/terminal/board/board_view.h"

#include "core/domain/format.h"

#include <QColor>
#include <QSet>
#include <QVariantMap>

namespace tavrin::board {

namespace {

// The word's top byte is alpha and fromRgba keeps it; the plain QColor(QRgb) constructor would
// ignore it, and a neutral tile's fill of 0x00000000 would turn from transparent to opaque black.
QColor colour(orders::Argb argb) { return QColor::fromRgba(argb); }

// What one tap does to the order: whether it moves, the button's word and whether it is green.
struct AdvanceView {
  // The defaults are the answer for an order that can't move: no button, no word, not green.
  bool can = false;
  QString label;
  bool green = false;
};

// Works on the station rows, not on the order's own status, so the button follows the least
// advanced station that advanceTarget picks.
AdvanceView advanceOf(const QList<StationRow>& rows) {
  const auto target = orders::advanceTarget(rows);
  if (!target) return {};
  return {true, orders::advanceLabel(*target), orders::advanceIsGreen(*target)};
}

// Makes one map per order line. Notes are joined with line breaks, each behind a "✎ " mark, while
// lineDetail leaves labels with that mark out, so a note isn't shown twice.
QVariantList linesOf(const Order& order) {
  QVariantList lines;
  lines.reserve(order.items.size());
  for (const OrderItem& item : order.items) {
    QStringList notes;
    for (const QString& n : item.notes()) notes << QStringLiteral("✎ ") + n;
    lines.push_back(QVariantMap{{QStringLiteral("qty"), QString::number(item.quantity) + QStringLiteral("×")},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("detail"), orders::lineDetail(item)},
                                {QStringLiteral("notes"), notes.join(QLatin1Char('\n'))}});
  }
  return lines;
}

// Takes whichever rows the caller selected: OrderViews::of passes one lane's rows at a time, so a
// tile shows just the stations that belong in its lane.
QVariantList stripsOf(const QList<StationRow>& rows) {
  QVariantList strips;
  for (const StationRow& r : rows) {
    const orders::Stage stage = orders::stationStage(r.status);
    strips.push_back(QVariantMap{
        {QStringLiteral("name"), r.station.toUpper()},
        {QStringLiteral("colour"), colour(orders::stationColor(r.station))},
        {QStringLiteral("stageColour"), colour(stage.colour)},
        {QStringLiteral("word"), stage.word},
        {QStringLiteral("done"), r.status == QLatin1String("ready") || r.status == QLatin1String("delivered")}});
  }
  return strips;
}

// An absent time and a present but invalid one both give the dash; any other time is converted to
// local time before it is formatted.
QString hhmmOrDash(const std::optional<QDateTime>& t) {
  return t && t->isValid() ? format::hhmm(t->toLocalTime()) : QStringLiteral("—");
}

// The values are positional and must stay in the order of historyRoles(), 14 in all; the last two,
// the group's title and sum, are empty because only a group's header fills them. The "o:" prefix
// keeps an order's row key apart from a header's "g:" key.
BoardRow orderRow(const Order& o, bool inGroup, bool last) {
  const auto chip = orders::statusUi(o.status);
  return BoardRow{QStringLiteral("o:") + o.id,
                  {QStringLiteral("order"), o.id, hhmmOrDash(o.createdAt), QStringLiteral("#") + o.shortRef(),
                   orders::orderTypeLabel(o), orders::historyDetail(o), chip.has_value(),
                   chip ? chip->label.toUpper() : QString(), chip ? colour(chip->colour) : QColor(),
                   format::money(o.total, o.currency), inGroup, last, QString(), QString()}};
}

}  // namespace

// The order of these names is a contract with tileOf, which fills a row's values by position. A
// role added, removed or moved here needs the same change there.
const QByteArrayList& tileRoles() {
  static const QByteArrayList roles{"orderId",  "ref",       "wait",       "hot",        "border",    "fill",
                                    "heatText", "heatWidth", "typeLabel",  "items",      "note",      "allergens",
                                    "lines",    "strips",    "stamps",     "canAdvance", "advanceLabel",
                                    "advanceGreen"};
  return roles;
}

// Matches by position the nine values that listRowOf builds.
const QByteArrayList& listRoles() {
  static const QByteArrayList roles{"orderId",    "ref",  "line",       "statusLine",   "statusColour",
                                    "late",       "canAdvance", "advanceLabel", "advanceGreen"};
  return roles;
}

// Matches by position both orderRow and the group header in historyRows; historyRows also looks up
// "inGroup" and "groupEnd" here by name.
const QByteArrayList& historyRoles() {
  static const QByteArrayList roles{"kind",      "orderId", "time",     "ref",     "typeLabel", "detail",  "hasChip",
                                    "chipLabel", "chipColour", "total", "inGroup", "groupEnd",  "groupTitle",
                                    "groupSum"};
  return roles;
}

namespace {

// Whether two copies of an order show the same on the board (lists, maps and texts the feed hands on unchanged
// share their data, so an order the feed did not touch compares in a few steps).
bool sameVersion(const Order& a, const Order& b) {
  // Items and history are compared by data pointer and size, not by content. The cached copy keeps
  // its buffer alive and shared, so a changed list must live in another buffer; equal lists in
  // separate buffers merely cost a rebuild. Every order field that a cached view or history row is
  // made from has to be compared here, otherwise a change to it would leave the old text on the
  // board.
  return a.status == b.status && a.stationStatus == b.stationStatus && a.items.constData() == b.items.constData() &&
         a.items.size() == b.items.size() && a.history.constData() == b.history.constData() &&
         a.history.size() == b.history.size() && a.note == b.note && a.takenBy == b.takenBy &&
         a.orderNumber == b.orderNumber && a.details->pickupAt == b.details->pickupAt && a.tableNumber == b.tableNumber &&
         a.allergens == b.allergens && a.paymentStatus == b.paymentStatus && a.paidAt == b.paidAt &&
         a.total == b.total && a.paymentMethod == b.paymentMethod && a.createdAt == b.createdAt &&
         a.source == b.source && a.orderType == b.orderType && a.details->customerName == b.details->customerName &&
         a.details->cardName == b.details->cardName && a.currency == b.currency && a.deviceName == b.deviceName;
}

}  // namespace

// Returns the cached view while the order is unchanged, and otherwise builds everything that
// doesn't depend on the clock. The reference lasts only until the table next changes, so callers
// finish with it before asking for another order.
const OrderViews::View& OrderViews::of(const Order& o) {
  auto it = views_.find(o.id);
  if (it != views_.end() && sameVersion(it->order, o)) return it->view;
  View v;
  v.stations = kitchen_summary::stationRows(o);
  v.ref = QStringLiteral("#") + o.shortRef();
  v.typeLabel = orders::orderTypeLabel(o);
  v.items = orders::tileItems(o);
  v.note = orders::tileNote(o);
  v.lines = linesOf(o);
  v.stamps = orders::stamps(o);
  v.allergens = o.hasAllergens();
  const AdvanceView advance = advanceOf(v.stations);
  v.canAdvance = advance.can;
  v.advanceLabel = advance.label;
  v.advanceGreen = advance.green;
  v.waiting = orders::waitingAnywhere(v.stations);
  // Converted once here, so that the wait and age worked out on each refresh need no time zone
  // look-up. Without a valid creation time the field keeps its default.
  if (o.createdAt && o.createdAt->isValid()) v.createdUtc = o.createdAt->toUTC();
  v.rowLine = orders::rowLine(o);
  v.rowStatus = orders::rowStatusWord(o.status);
  // An order whose stations are at different stages can get strips in several lanes, and so a tile
  // in each. A lane without any of its stations keeps an invalid variant, which tileOf reads as
  // "no tile here".
  for (std::size_t i = 0; i < orders::lanes().size(); ++i) {
    const QList<StationRow> here = orders::laneRows(v.stations, orders::lanes()[i]);
    if (!here.isEmpty()) v.strips[i] = stripsOf(here);
  }
  // Replacing the whole entry also discards the tiles and list row cached inside the old view,
  // which were made from the old order.
  if (it == views_.end()) it = views_.insert(o.id, Entry{o, std::move(v)});
  else *it = Entry{o, std::move(v)};
  return it->view;
}

// Only asks whether a current view exists; it neither builds nor refreshes one.
bool OrderViews::holds(const Order& o) const {
  const auto it = views_.constFind(o.id);
  return it != views_.cend() && sameVersion(it->order, o);
}

// Kept in a table of its own, so the history and the board each build only what they show. The row
// is stored as if it stood alone; historyRows sets the group flags on its own copies.
const OrderViews::HistoryView& OrderViews::historyOf(const Order& o) {
  auto it = history_.find(o.id);
  if (it != history_.end() && sameVersion(it->order, o)) return it->view;
  HistoryView view{orderRow(o, false, false).values, orders::paidKey(o)};
  if (it == history_.end()) it = history_.insert(o.id, HistoryEntry{o, std::move(view)});
  else *it = HistoryEntry{o, std::move(view)};
  return it->view;
}

// Drops both tables' entries for orders no longer shown, which would otherwise pile up. It ends
// the life of references to the erased views.
void OrderViews::keepOnly(const QList<Order>& shown) {
  QSet<QString> ids;
  ids.reserve(shown.size());
  for (const Order& o : shown) ids.insert(o.id);
  for (auto it = views_.begin(); it != views_.end();) it = ids.contains(it.key()) ? std::next(it) : views_.erase(it);
  for (auto it = history_.begin(); it != history_.end();)
    it = ids.contains(it.key()) ? std::next(it) : history_.erase(it);
}

namespace {

// The tile of one order in one lane (the view's row while its wait has not moved); none when the lane holds none of
// its stations.
const BoardRow* tileOf(const Order& o, const OrderViews::View& v, std::size_t lane, const QDateTime& utc) {
  if (!v.strips[lane].isValid()) return nullptr;
  const int wait = orders::waitMins(v.createdUtc, utc);
  std::optional<OrderViews::View::Made>& made = v.tiles[lane];
  // Of a tile's values only the wait and the heat depend on the clock, so the row is rebuilt when
  // the whole minute changes: refreshes at 5m 10s and 5m 50s share one row, and 6m 00s makes a new
  // one. Each lane keeps its own row because the strips differ.
  if (!made || made->minutes != wait) {
    const orders::Heat heat = orders::heat(o.status, wait);
    made = OrderViews::View::Made{
        wait, BoardRow{o.id,
                       {o.id, v.ref, orders::waitLabel(wait), heat.hot(), colour(heat.border), colour(heat.fill),
                        colour(heat.text), heat.width, v.typeLabel, v.items, v.note, v.allergens, v.lines,
                        v.strips[lane], v.stamps, v.canAdvance, v.advanceLabel, v.advanceGreen}}};
  }
  // Points into the view's cache, so callers copy the row before the views change.
  return &made->row;
}

// The list layout's row of one order; none without a station still to make or hand over.
const BoardRow* listRowOf(const Order& o, const OrderViews::View& v, const QDateTime& utc) {
  if (!v.waiting) return nullptr;
  const auto age = orders::rowAge(v.createdUtc, utc);
  // Ages are signed, so an order created two minutes in the future also gives -2. The two meanings
  // don't mix within one view, because its creation time is fixed until it is rebuilt.
  const int minutes = age ? *age : -2;  // -2: no age (the cache's empty mark is -1)
  if (!v.listRow || v.listRow->minutes != minutes) {
    const bool late = orders::rowLate(age);
    QString status = v.rowStatus;
    // With an age the line reads as the status word, a dot and the age; without one the word
    // stands alone.
    if (age) status += QStringLiteral("  ·  ") + orders::ageLabel(*age);
    v.listRow = OrderViews::View::Made{
        minutes, BoardRow{o.id,
                          {o.id, v.ref, v.rowLine, status, colour(orders::rowStatusColour(o.status, late)), late,
                           v.canAdvance, v.advanceLabel, v.advanceGreen}}};
  }
  return &v.listRow->row;
}

}  // namespace

std::vector<BoardRow> tileRows(const QList<Order>& list, std::size_t lane, const QDateTime& now, OrderViews& views) {
  std::vector<BoardRow> rows;
  rows.reserve(std::size_t(list.size()));
  // One conversion serves the whole list, and each order is measured against the same instant.
  const QDateTime utc = now.toUTC();
  for (const Order& o : list)
    if (const BoardRow* row = tileOf(o, views.of(o), lane, utc)) rows.push_back(*row);
  return rows;
}

std::vector<BoardRow> tileRows(const QList<Order>& list, const orders::Lane& lane, const QDateTime& now) {
  OrderViews views;
  // The index comes from the lane's address, so the argument must be an element of orders::lanes()
  // itself; a copy of a lane would give a meaningless index.
  return tileRows(list, std::size_t(&lane - orders::lanes().data()), now, views);
}

std::vector<BoardRow> listRows(const QList<Order>& list, const QDateTime& now, OrderViews& views) {
  std::vector<BoardRow> rows;
  rows.reserve(std::size_t(list.size()));
  const QDateTime utc = now.toUTC();
  for (const Order& o : list)
    if (const BoardRow* row = listRowOf(o, views.of(o), utc)) rows.push_back(*row);
  return rows;
}

// Fills the lanes and the list in one pass, with one view look-up per order, where separate
// tileRows and listRows calls would repeat it. Rows keep the order of the given list.
BoardRows boardRows(const QList<Order>& list, const QDateTime& now, OrderViews& views) {
  BoardRows out;
  for (auto& lane : out.lanes) lane.reserve(std::size_t(list.size()));
  out.list.reserve(std::size_t(list.size()));
  const QDateTime utc = now.toUTC();
  for (const Order& o : list) {
    // Stays valid through this iteration, since nothing below adds to the table.
    const OrderViews::View& v = views.of(o);
    for (std::size_t lane = 0; lane < out.lanes.size(); ++lane)
      if (const BoardRow* row = tileOf(o, v, lane, utc)) out.lanes[lane].push_back(*row);
    if (const BoardRow* row = listRowOf(o, v, utc)) out.list.push_back(*row);
  }
  return out;
}

std::vector<BoardRow> listRows(const QList<Order>& list, const QDateTime& now) {
  OrderViews views;
  return listRows(list, now, views);
}

std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency, OrderViews& views) {
  std::vector<BoardRow> rows;
  rows.reserve(std::size_t(listed.size()));
  // Looked up by name, so the flags set below still land in the right place if the roles are
  // reordered.
  const int inGroup = int(historyRoles().indexOf("inGroup"));
  const int groupEnd = int(historyRoles().indexOf("groupEnd"));
  // Copies (the lists share their data): the views' table may grow while they are read.
  std::vector<QVariantList> seen;
  // `seen`, `keys` and `listed` run in parallel: the places paidTogetherAt returns index all
  // three.
  seen.reserve(std::size_t(listed.size()));
  QList<QString> keys;
  keys.reserve(listed.size());
  for (const Order& o : listed) {
    const OrderViews::HistoryView& view = views.historyOf(o);
    seen.push_back(view.values);
    keys << view.paidKey;
  }
  for (const QList<qsizetype>& entry : orders::paidTogetherAt(keys)) {
    // An order that shares its payment with no other listed order gets a plain row without a
    // header, even if it has a paid key.
    if (entry.size() == 1) {
      rows.push_back(BoardRow{QStringLiteral("o:") + listed[entry.front()].id, seen[std::size_t(entry.front())]});
      continue;
    }
    double sum = 0;
    QList<Order> group;
    group.reserve(entry.size());
    for (qsizetype at : entry) {
      sum += listed[at].total;
      group << listed[at];
    }
    // Carries the first order's id, and is never the group's end because its orders follow
    // directly. Totals of 12.50 and 7.50 give "2 orders · " and the formatted 20.00.
    BoardRow header{QStringLiteral("g:") + keys[entry.front()],
                    {QStringLiteral("group"), group.front().id, QString(), QString(), QString(), QString(), false,
                     QString(), QColor(), QString(), true, false, orders::paidTogetherTitle(group),
                     QString::number(entry.size()) + QStringLiteral(" orders · ") + format::money(sum, currency)}};
    rows.push_back(std::move(header));
    for (qsizetype i = 0; i < entry.size(); ++i) {
      // The copied list detaches at the first write, so the flags set here don't reach the cached
      // row.
      BoardRow row{QStringLiteral("o:") + listed[entry[i]].id, seen[std::size_t(entry[i])]};
      row.values[inGroup] = true;
      // In a group of three the flag is false, false, true.
      row.values[groupEnd] = i == entry.size() - 1;
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<BoardRow> historyRows(const QList<Order>& listed, const QString& currency) {
  OrderViews views;
  return historyRows(listed, currency, views);
}

// Counts and sums cover the list as given, whatever the filter; the filter only decides which chip
// is marked as selected.
QVariantList staffChips(const QList<Order>& list, const std::optional<QString>& filter, const QString& currency) {
  QVariantList chips;
  double all = 0;
  for (const Order& o : list) all += o.total;
  auto chip = [&](const QString& key, const QString& name, int count, double total, bool selected) {
    chips.push_back(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("sums"), QString::number(count) + QStringLiteral(" · ") +
                                                             format::money(total, currency)},
                                {QStringLiteral("selected"), selected}});
  };
  chip(QString(), QStringLiteral("Everyone"), int(list.size()), all, !filter);
  // An unset filter equals no key, so with no filter only "Everyone" is selected.
  for (const orders::ServerTotal& t : orders::serverTotals(list)) chip(t.key, t.key, t.count, t.total, filter == t.key);
  return chips;
}

}  // namespace tavrin::board
