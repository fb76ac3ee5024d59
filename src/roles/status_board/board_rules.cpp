/*
 * Works out the order board's content from order lists, without a screen or a network. `readList`
 * and `readHubOrders` turn an answer or a hub message into orders, and `merge` puts them into the
 * table and collects the call numbers it saw. `dropAbsent` needs that set, so it comes after
 * `merge`. `group` then gives the two sorted columns, from which `freshlyReady` and `onScreen`
 * work.
 */
#include "roles/status_board/board_rules.h"

#include <algorithm>

namespace tavrin::board {

// The three ways an order ends share rank 5, and a status not in the table ranks 0, below them
// all.
int rankOf(const QString& status) {
  struct Rank {
    const char* status;
    int rank;
  };
  static constexpr Rank kRanks[] = {{"received", 1}, {"accepted", 2},  {"preparing", 3}, {"ready", 4},
                                    {"delivered", 5}, {"cancelled", 5}, {"refunded", 5}};
  for (const Rank& r : kRanks)
    if (status == QLatin1String(r.status)) return r.rank;
  return 0;
}

const BoardOrder* OrderTable::find(const QString& key) const {
  const auto at = orders_.constFind(key);
  return at == orders_.constEnd() ? nullptr : &at.value();
}

void OrderTable::put(const QString& key, BoardOrder order) {
  // A key is appended only when it is new, so an updated order keeps its place in `keys_`.
  if (!orders_.contains(key)) keys_.push_back(key);
  orders_.insert(key, std::move(order));
}

void OrderTable::remove(const QString& key) {
  // Stops here for an unknown key: `std::find` would give the end, which must not be passed to
  // `erase`.
  if (orders_.remove(key) == 0) return;
  keys_.erase(std::find(keys_.begin(), keys_.end(), key));
}

void merge(OrderTable& table, const std::vector<BoardOrder>& list, QSet<QString>& seen) {
  for (const BoardOrder& incoming : list) {
    const QString key = incoming.callNumber();
    if (key.isEmpty()) continue;
    // Noted before the checks below, so an order whose update is skipped still counts as present
    // for `dropAbsent`.
    seen.insert(key);
    const int rank = rankOf(incoming.status);
    // An order held at `kReadyRank` is not taken back by an entry of lower rank, an unknown status
    // (0) included. This keeps a late or stale list from undoing a call.
    if (const BoardOrder* held = table.find(key); held && rankOf(held->status) == kReadyRank && rank < kReadyRank)
      continue;
    if (incoming.status == QLatin1String("delivered") || incoming.status == QLatin1String("cancelled") ||
        incoming.status == QLatin1String("refunded")) {
      table.remove(key);
      continue;
    }
    table.put(key, incoming);
  }
}

void dropAbsent(OrderTable& table, const QSet<QString>& seen, const QDateTime& now) {
  table.removeIf([&](const BoardOrder& o) {
    // An absent order stays until it is `kAbsentMs` old, so a list made just before the order came
    // in does not remove it. Without a creation time there is no age to wait for, and it goes at
    // once.
    if (seen.contains(o.callNumber())) return false;
    return !o.createdAt || o.createdAt->msecsTo(now) >= kAbsentMs;
  });
}

void pruneOld(OrderTable& table, const QDateTime& now) {
  // An order without a creation time has no age and is left alone here.
  table.removeIf([&](const BoardOrder& o) { return o.createdAt && o.createdAt->msecsTo(now) > kMaxAgeMs; });
}

Groups group(const OrderTable& table) {
  Groups g;
  for (const QString& key : table.keys()) {
    const BoardOrder& o = table.at(key);
    if (o.isPreparing())
      g.preparing.push_back(o);
    else if (o.isReady())
      g.ready.push_back(o);
  }
  std::stable_sort(g.preparing.begin(), g.preparing.end(), [](const BoardOrder& a, const BoardOrder& b) {
    // Orders without a creation time come first, then the oldest. Two without one compare as
    // equal, as a strict ordering requires, and the stable sort keeps them in table order.
    if (!a.createdAt || !b.createdAt) return !a.createdAt && b.createdAt;
    return *a.createdAt < *b.createdAt;
  });
  std::stable_sort(g.ready.begin(), g.ready.end(),
                   [](const BoardOrder& a, const BoardOrder& b) { return a.readyOrder() > b.readyOrder(); });
  return g;
}

QStringList freshlyReady(const std::vector<BoardOrder>& ready, const QSet<QString>& knownReady, bool primed) {
  QStringList out;
  // Until the board is primed nothing counts as fresh, so the orders already ready in a first list
  // are not all announced as new.
  if (!primed) return out;
  for (const BoardOrder& o : ready)
    if (!knownReady.contains(o.callNumber())) out << o.callNumber();
  return out;
}

QSet<QString> callNumbers(const std::vector<BoardOrder>& orders) {
  QSet<QString> out;
  out.reserve(qsizetype(orders.size()));
  for (const BoardOrder& o : orders) out.insert(o.callNumber());
  return out;
}

QString onScreen(const std::vector<BoardOrder>& preparing, const std::vector<BoardOrder>& ready,
                 const QSet<QString>& fresh) {
  auto numbers = [](const std::vector<BoardOrder>& list) {
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const BoardOrder& o : list) out << o.callNumber();
    return out.join(QLatin1Char(','));
  };
  // A QSet has no fixed order, so the fresh numbers are sorted to give equal content an equal
  // string. Preparing 12 and 13 with 11 ready and fresh gives "12,13|11|11".
  QStringList sorted(fresh.begin(), fresh.end());
  // By character codes, whatever the locale.
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return numbers(preparing) + QLatin1Char('|') + numbers(ready) + QLatin1Char('|') + sorted.join(QLatin1Char(','));
}

QString messageOf(const QByteArray& body, const QString& fallback) {
  const std::optional<Json> j = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!j || !j->is_object()) return fallback;
  const auto it = j->find("message");
  if (it == j->end() || !it->is_string()) return fallback;
  return jr::qs(it->get<std::string>());
}

namespace {

// Every element an object, read; orders without a call number dropped. Throws JsonError otherwise.
std::vector<BoardOrder> readElements(const Json& list) {
  std::vector<BoardOrder> out;
  out.reserve(list.size());
  for (const Json& e : list) {
    if (!e.is_object()) throw JsonError("the order list holds an entry that is not an order");
    BoardOrder o = BoardOrder::fromJson(e);
    if (!o.callNumber().isEmpty()) out.push_back(std::move(o));
  }
  return out;
}

}  // namespace

// Throws for text that is refused, is not an array or holds an entry that is not an object: one
// bad entry refuses the whole list, so a partial list never looks like a complete one.
std::vector<BoardOrder> readList(const QByteArray& body) {
  const jr::Parsed parsed = jr::read(std::string_view(body.constData(), std::size_t(body.size())),
                                     jr::ParseLimits{kMaxListBytes, jr::kPeerLimits.maxDepth});
  if (!parsed.json) throw JsonError("the order list is " + jr::refusalText(parsed).toStdString());
  if (!parsed.json->is_array()) throw JsonError("the order list is not a list");
  return readElements(*parsed.json);
}

// Gives none where `readList` would throw, so a malformed hub message is passed over. An empty
// "orders" array is still a valid, empty list.
std::optional<std::vector<BoardOrder>> readHubOrders(const Json& message) {
  if (!message.is_object() || jr::textOr(message, {"type"}) != QLatin1String("orders")) return std::nullopt;
  const Json* list = jr::field(message, "orders");
  if (!list || !list->is_array()) return std::nullopt;
  try {
    return readElements(*list);
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

}  // namespace tavrin::board
