/*
 * Turns the cloud's answer for the order board into rows and orders, merges partial answers into
 * the board already held, and settles small questions about single orders. readBoard parses a body
 * into a BoardRead, which keeps unreadable rows too; for a partial answer it also tells which
 * orders the board now has. mergedBoard then combines that with the held orders and the changed
 * ones. The functions keep no state between calls, but a partial read must be merged with the same
 * held list it was read against, since it may say only "the same ids as held".
 */
#include "feed/feed_rows.h"
#include "core/domain/order_status.h"
#include "core/domain/json_list.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <exception>

namespace tavrin::feed {

namespace {

using namespace order_status;

// Only 1 goes without the "s": "1 order", but "0 orders".
QString plural(int n, const char* word) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

// The text of a row's key, "" when absent.
QString rowText(const Json& row, std::string_view key) {
  // A key whose value makes the lookup throw counts as absent, so one odd row does not stop a pass
  // over the board.
  try {
    return jr::text(row, {key}).value_or(QString());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

namespace {

// Reads one object of the board into `read`.
BoardRow& readRow(std::shared_ptr<Json> row, BoardRead& read) {
  // The row is added before its order is parsed, so an unreadable one stays with an empty order.
  // The returned reference holds only until the next row is added, which may move the vector's
  // contents.
  BoardRow& r = read.rows.emplace_back(BoardRow{std::move(row), std::nullopt});
  // Taken from the document itself, so the printed ids of a row count even when its order cannot
  // be read.
  read.printedIds += Order::printedIds(*r.row);
  try {
    r.order = Order::fromJson(*r.row);
  } catch (const std::exception& e) {
    // All failures are counted, but only the first one's text is kept.
    if (read.unreadable++ == 0) read.firstProblem = QString::fromUtf8(e.what());
  }
  return r;
}

}  // namespace

// Null entries and values that are not objects are skipped, so the result can be shorter than
// `rows`.
BoardRead readRows(const std::vector<std::shared_ptr<Json>>& rows) {
  BoardRead read;
  read.rows.reserve(rows.size());
  for (const auto& row : rows)
    if (row && row->is_object()) readRow(row, read);
  return read;
}

BoardRead readBoard(const QByteArray& body, bool keepRows, const QList<Order>& held) {
  BoardRead read;
  auto each = [&](Json&& item) {
    if (!item.is_object()) return;
    BoardRow& r = readRow(std::make_shared<Json>(std::move(item)), read);
    // The document is dropped only when the parsed order carries the same id, so that rowId gives
    // the same answer from either. Unreadable rows and "lan-" rows keep theirs even when keepRows
    // is false.
    const bool standsFor =
        r.order && r.order->id == rowText(*r.row, "_id") && !r.order->id.startsWith(QLatin1String("lan-"));
    if (!keepRows && standsFor) r.row.reset();
  };
  const std::string_view text(body.constData(), size_t(body.size()));
  // A read that asked with a cursor is answered with a map around the list (a peer that knows no cursor answers
  // with the list itself).
  const auto start = text.find_first_not_of(" \t\r\n");
  // An empty or blank body finds no start and goes the way of a plain list.
  const bool withCursor = start != std::string_view::npos && text[start] == '{';
  Json rest;
  // The ids of a read of what changed go straight into the list the merge takes, never standing as JSON. While they
  // are the held board's, one by one in its order, only their count is kept; the list is made at the first that
  // is not (with the held ids before it).
  qsizetype asHeld = 0;
  bool listed = false;
  const auto heldIdIs = [&held](qsizetype at, const Json& id) {
    if (at >= held.size() || !id.is_string()) return false;
    const std::string& text = id.get_ref<const std::string&>();
    // Pure ASCII can be compared byte for byte without building a QString. Other text must be
    // decoded first: "é" is two bytes in UTF-8, and read as Latin-1 it would be two characters.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return uchar(ch) < 0x80; });
    const QString& heldId = held.at(at).id;
    return ascii ? heldId == QLatin1String(text.data(), qsizetype(text.size()))
                 : heldId == QString::fromUtf8(text.data(), qsizetype(text.size()));
  };
  // Writes out the ids that so far were only counted; it must run before the first differing id is
  // added, or those before it would be lost.
  const auto listHeldIds = [&] {
    listed = true;
    read.ids.reserve(std::max(held.size(), asHeld + 1));
    for (qsizetype k = 0; k < asHeld; ++k) read.ids.push_back(held.at(k).id);
  };
  // With A, B, C held and A, B, D coming in, A and B only raise the count to 2; D does not match
  // C, so the list is made as A, B and D is added.
  const std::function<void(Json&&)> eachId = [&](Json&& id) {
    if (!listed) {
      if (heldIdIs(asHeld, id)) {
        ++asHeld;
        return;
      }
      listHeldIds();
    }
    const qsizetype at = read.ids.size();
    // Once the list exists, an id that again matches the held one at its place reuses that string.
    // With A, B, C held and A, X, C coming in, this happens for C.
    if (heldIdIs(at, id)) {
      read.ids.push_back(held.at(at).id);
      return;
    }
    read.ids.push_back(jr::textOf(id));
  };
  const jr::ListParsed parsed = withCursor ? jr::readListsIn(text, "orders", each, "ids", eachId, rest, jr::kFileLimits)
                                           : jr::readList(text, each, jr::kFileLimits);
  // A refused or malformed body throws, so the caller never merges half a board.
  if (parsed.refusal != jr::Refusal::none)
    throw JsonError("the order board is " + jr::refusalText(parsed).toStdString());
  if (!parsed.list) throw JsonError("the order board is not a list");
  if (withCursor) {
    read.version = jr::integer(rest, {"version"});
    // An answer is partial unless it says that it is full.
    read.partial = !jr::trueOnly(rest, {"full"});
    if (read.partial) {
      // Without the ids a partial answer would look like an empty board and the merge would drop
      // every held order; without a version there is no cursor to go on from.
      if (!read.version || !jr::list(rest, {"ids"}))
        throw JsonError("the order board's changes name no cursor or no orders");
      // Every held order and no other, in its order: no list of them is made.
      read.idsAsHeld = !listed && asHeld == held.size();
      // Reached when the incoming ids are only the beginning of the held ones: for A, B against A,
      // B, C nothing differed, yet C has gone, so the list A, B is needed.
      if (!listed && !read.idsAsHeld) listHeldIds();
      // Room was reserved for the whole held board; what was not used is given back.
      read.ids.squeeze();
    }
  }
  // In a full read the rows themselves are the board, so ids gathered on the way must not steer a
  // merge.
  if (!read.partial) {
    read.ids.clear();
    read.idsAsHeld = false;
  }
  return read;
}

// Replaces held orders in their places and neither adds nor removes any: a changed order that is
// not held is left out. If an id comes twice in `changed`, the later one wins.
QList<Order> mergedBoard(const QList<Order>& held, const QList<Order>& changed) {
  if (changed.isEmpty()) return held;
  QHash<QString, qsizetype> fresh;
  fresh.reserve(changed.size());
  for (qsizetype i = 0; i < changed.size(); ++i) fresh.insert(changed[i].id, i);
  QList<Order> out = held;
  for (qsizetype i = 0; i < out.size(); ++i)
    if (const auto f = fresh.constFind(held[i].id); f != fresh.constEnd()) out[i] = changed[*f];
  return out;
}

// When the ids are as held, read.ids is empty; handing it to the merge by ids would empty the
// board.
QList<Order> mergedBoard(const QList<Order>& held, const BoardRead& read, const QList<Order>& changed) {
  return read.idsAsHeld ? mergedBoard(held, changed) : mergedBoard(held, read.ids, changed);
}

// The ids decide which orders stand and in what order. With A, B, C held, ids C, A, D and changed
// A and D, the result is the held C, then the new A and D; B is gone.
QList<Order> mergedBoard(const QList<Order>& held, const QStringList& ids, const QList<Order>& changed) {
  // Nothing changed and the ids are the same in the same order: the held list is returned without
  // building the lookups.
  if (changed.isEmpty() && ids.size() == held.size() &&
      std::equal(ids.cbegin(), ids.cend(), held.cbegin(), [](const QString& id, const Order& o) { return id == o.id; }))
    return held;
  QHash<QString, qsizetype> fresh;
  fresh.reserve(changed.size());
  for (qsizetype i = 0; i < changed.size(); ++i) fresh.insert(changed[i].id, i);
  QHash<QString, qsizetype> old;
  old.reserve(held.size());
  for (qsizetype i = 0; i < held.size(); ++i) old.insert(held[i].id, i);
  QList<Order> out;
  out.reserve(ids.size());
  for (const QString& id : ids) {
    // The changed order is looked up first so that it wins over the held one; an id found in
    // neither is skipped.
    if (const auto f = fresh.constFind(id); f != fresh.constEnd())
      out.push_back(changed[*f]);
    else if (const auto o = old.constFind(id); o != old.constEnd())
      out.push_back(held[*o]);
  }
  return out;
}

// Falls back on the parsed order for rows whose document readBoard dropped; with neither it gives
// "".
QString rowId(const BoardRow& row) {
  if (row.row) return rowText(*row.row, "_id");
  return row.order ? row.order->id : QString();
}

QString rowClientOrderId(const BoardRow& row) {
  if (row.row) return rowText(*row.row, "clientOrderId");
  return row.order ? row.order->clientOrderId.value_or(QString()) : QString();
}

// Rows without a document are left out, so positions here need not match those in `rows`.
std::vector<std::shared_ptr<Json>> rowDocuments(const std::vector<BoardRow>& rows) {
  std::vector<std::shared_ptr<Json>> out;
  out.reserve(rows.size());
  for (const BoardRow& r : rows)
    if (r.row) out.push_back(r.row);
  return out;
}

// Keeps an old "lan-" row only while its client id is still in the queue and the fresh board has
// no row with that id, so an order is not shown twice. With c1 and c2 both queued and c1 on the
// fresh board, only the row of c2 stays.
std::vector<BoardRow> keptLanRows(const std::vector<BoardRow>& old, const std::vector<BoardRow>& fresh,
                                  const QSet<QString>& lanQueueCids) {
  QSet<QString> freshCids;
  for (const BoardRow& r : fresh) {
    const QString cid = rowClientOrderId(r);
    if (!cid.isEmpty()) freshCids.insert(cid);
  }
  std::vector<BoardRow> kept;
  for (const BoardRow& r : old) {
    if (!rowId(r).startsWith(QLatin1String("lan-"))) continue;
    const QString cid = rowClientOrderId(r);
    if (freshCids.contains(cid)) continue;
    if (!lanQueueCids.contains(cid)) continue;
    kept.push_back(r);
  }
  return kept;
}

// A negative `before` stands for no earlier count. Only the net change is told: from 3 to 5 gives
// "2 new orders came in — 5 live now", while one order in and one out gives no message.
std::optional<QString> boardCountMessage(int before, int n) {
  if (n == before) return std::nullopt;
  if (before < 0) return QStringLiteral("Order board loaded — ") + plural(n, "live order");
  if (n > before)
    return plural(n - before, "new order") + QStringLiteral(" came in — ") + QString::number(n) +
           QStringLiteral(" live now");
  return plural(before - n, "order") + QStringLiteral(" closed — ") + QString::number(n) + QStringLiteral(" live now");
}

// The three end statuses share rank 6, so none of them counts as later than another; an unknown
// status ranks below all known ones.
int statusRank(const QString& status) {
  if (status == kReceived) return 1;
  if (status == kAccepted) return 2;
  if (status == kPreparing) return 3;
  if (status == kReady) return 4;
  if (status == QLatin1String("out_for_delivery")) return 5;
  if (status == kDelivered || status == kCancelled || status == kRefunded) return 6;
  return 0;
}

QString plainStatus(const QString& status) {
  if (status == kReceived) return QStringLiteral("taken");
  if (status == kAccepted) return QStringLiteral("accepted");
  if (status == kPreparing) return QStringLiteral("being cooked");
  if (status == kReady) return QStringLiteral("ready to serve");
  if (status == QLatin1String("out_for_delivery")) return QStringLiteral("out for delivery");
  if (status == kDelivered) return QStringLiteral("served or handed over");
  if (status == kCancelled) return QStringLiteral("cancelled");
  if (status == kRefunded) return QStringLiteral("refunded");
  return status;
}

// Works on a copy and leaves `row` as it was. With a station only that station moves, and the row
// follows when all its stations are done; without one the whole row moves.
Json withStatus(const Json& row, const QString& status, const QString& station) {
  Json out = row;
  const std::string st = jr::ss(status);
  // The row's stations: each item's station in lower case ("kitchen" for an item that is not an object or has
  // none), without empty values and "none", each once in the order met.
  QStringList stations;
  if (const auto it = row.find("items"); it != row.end() && it->is_array()) {
    for (const Json& item : *it) {
      QString s = QStringLiteral("kitchen");
      if (item.is_object()) {
        const auto f = item.find("station");
        s = (f != item.end() && !f->is_null()) ? jr::textOf(*f).toLower() : QStringLiteral("kitchen");
      }
      if (s.isEmpty() || s == QLatin1String("none") || stations.contains(s)) continue;
      stations << s;
    }
  }
  Json stationStatus = Json::object();
  if (const auto it = row.find("stationStatus"); it != row.end() && it->is_object()) stationStatus = *it;

  if (!station.isEmpty()) {
    stationStatus[jr::ss(station.toLower())] = st;
    out["stationStatus"] = stationStatus;
    // No item names a station to wait for, so the row takes the status at once.
    if (stations.isEmpty()) {
      out["status"] = st;
      return out;
    }
    const QString rowStatus = rowText(row, "status");
    // Among several stations, one without an entry counts as received. With kitchen and bar,
    // "ready" from the bar alone leaves the row's status; once the kitchen is ready too, the row
    // becomes ready. A single station without an entry counts by the row's own status.
    const bool allDone = std::all_of(stations.cbegin(), stations.cend(), [&](const QString& s) {
      QString now;
      if (const auto f = stationStatus.find(jr::ss(s)); f != stationStatus.end())
        now = jr::textOf(*f);
      else
        now = stations.size() > 1 ? kReceived : rowStatus;
      return now == kReady || now == kDelivered;
    });
    if (allDone) out["status"] = st;
    return out;
  }
  out["status"] = st;
  // With several stations their entries are set as well, or a later change of one station would be
  // judged by outdated entries.
  if (stations.size() > 1) {
    for (const QString& s : stations) stationStatus[jr::ss(s)] = st;
    out["stationStatus"] = stationStatus;
  }
  return out;
}

// The single codes must be tested before the general 4xx range, or 404, 409 and 429 would count as
// refused. So 409 is taken, 429 waits, 422 is refused and 500, like anything outside these ranges,
// is retried.
QueueVerdict queueVerdict(int s) {
  if ((s >= 200 && s <= 299) || s == 404 || s == 409) return QueueVerdict::taken;
  if (s == 401 || s == 403 || s == 429 || s == 502 || s == 503 || s == 504) return QueueVerdict::wait;
  if (s >= 400 && s <= 499) return QueueVerdict::refused;
  return QueueVerdict::retry;
}

// The id is percent-encoded so that it stays one part of the path: "a/b" becomes "a%2Fb". `what`
// goes in as given.
QUrl orderUrl(const QString& base, const QString& orderId, const QString& what) {
  return QUrl(base + QStringLiteral("/api/device/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(orderId)) +
              QLatin1Char('/') + what);
}

// The fallback is used when the body is not a JSON object or its message is not a text.
QString messageOf(const HttpResponse& response, const QString& fallback) {
  const std::optional<Json> body = jr::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
  if (body && body->is_object())
    if (const auto it = body->find("message"); it != body->end() && it->is_string())
      return jr::qs(it->get<std::string>());
  return fallback;
}

// Each key stands once, the id first. The order number joins only when uniqueNumber accepts it, so
// that orders sharing a number are not taken for one another.
QStringList keysOf(const Order& order) {
  QStringList keys;
  if (!order.id.isEmpty()) keys << order.id;
  if (uniqueNumber(order.orderNumber) && !keys.contains(order.orderNumber)) keys << order.orderNumber;
  if (order.clientOrderId && !order.clientOrderId->isEmpty() && !keys.contains(*order.clientOrderId))
    keys << *order.clientOrderId;
  return keys;
}

// The client's id comes first, the reverse of keysOf; the order number is the last resort and may
// itself be empty.
QString copyKeyOf(const Order& order) {
  if (order.clientOrderId && !order.clientOrderId->isEmpty()) return *order.clientOrderId;
  if (!order.id.isEmpty()) return order.id;
  return order.orderNumber;
}

bool isKitchens(const Order& order, bool kitchenDevice, bool unpaidToKitchen) {
  if (order.status == kAccepted || order.status == kPreparing) return true;
  if (order.status != kReceived) return false;
  // A received order that still needs confirming is the kitchen's only on a kitchen device or when
  // unpaid orders are let through.
  return kitchenDevice || unpaidToKitchen || !order.needsConfirming();
}

// A cancelled order can be stopped whatever its history; a refunded one only if it was never
// delivered.
bool stoppable(const Order& order) {
  if (order.status == kCancelled) return true;
  if (order.status != kRefunded) return false;
  return std::none_of(order.history.cbegin(), order.history.cend(),
                      [](const StatusStep& s) { return s.status == kDelivered; });
}

// Steps without a valid time are passed over. Cancelled at 12:00 and refunded at 12:05 gives
// 12:05.
std::optional<QDateTime> killedAt(const Order& order) {
  std::optional<QDateTime> latest;
  for (const StatusStep& s : order.history)
    if ((s.status == kCancelled || s.status == kRefunded) && s.at.isValid() && (!latest || s.at > *latest))
      latest = s.at;
  return latest;
}

// An order with no known time counts as killed since; a time equal to `floor` does not.
bool killedSince(const Order& order, const QDateTime& floor) {
  const auto at = killedAt(order);
  return !at || *at > floor;
}

bool fromTheWeb(const Order& order) {
  const QString source = order.source.toLower();
  return source == QLatin1String("online") || source == QLatin1String("web") || source == QLatin1String("app");
}

// A named kind wins over the device. "none" becomes "kitchen" on a kitchen device with its printer
// on and stays "none" elsewhere; an empty value becomes "kitchen" in both cases.
QString ticketKindOf(const QString& prints, bool kitchenDevice, bool printerEnabled) {
  if (!prints.isEmpty() && prints != QLatin1String("none")) return prints;
  if (kitchenDevice && printerEnabled) return QStringLiteral("kitchen");
  if (prints.isEmpty()) return QStringLiteral("kitchen");
  return prints;
}

// One mark of eight characters for each 48 dots begun: 100 dots give marks 0, 1 and 2. The digit
// starts again at 0 after 9, so the marks keep their width.
QString rulerSegments(int dots) {
  QString line;
  for (int m = 0; m < dots; m += 48)
    line += QLatin1Char('|') + QString::number((m / 48) % 10) + QStringLiteral("      ");
  return line;
}

}  // namespace tavrin::feed
