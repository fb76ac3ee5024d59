// The LAN order queue's and the mirror's rules.
#include "feed/lan_queue_rules.h"

#include <cmath>

namespace tavrin::lan_queue {

namespace {

// The value of a key that counts: present and not null.
const Json* present(const Json& m, const char* key) { return jr::field(m, key); }

// Missing, non-numeric, infinite and NaN values count as 0, so the sums built on them stay finite.
double numberOr0(const Json& m, const char* key) {
  const Json* v = present(m, key);
  if (!v || !v->is_number() || v->is_boolean()) return 0;
  const double n = v->get<double>();
  return std::isfinite(n) ? n : 0;
}

}  // namespace

// One sign is enough: a payment or cardRef that is present and not null counts as paid whatever it
// contains.
bool paid(const Json& payload) {
  return jr::trueOnly(payload, {"alreadyPaid"}) || present(payload, "payment") || present(payload, "cardRef");
}

// Builds a board row from a payload the cloud has not numbered yet. A payload that is not an
// object is treated as empty, so the row still gets its id, status and defaults.
Json boardCopy(const Json& payload, const QString& cid, const CopyContext& context) {
  const Json p = payload.is_object() ? payload : Json::object();
  QString callout = context.hubCallout;
  if (callout.isEmpty()) callout = jr::textOr(p, {"callout"});
  // Last resort after the hub's number and the payload's own: the remainder lies in 0 to 899, so
  // the result has three digits, 100 to 999. At 1700000000123 ms the remainder is 23 and the
  // callout 123.
  if (callout.isEmpty()) callout = QString::number(context.now.toMSecsSinceEpoch() % 900 + 100);
  const bool isPaid = paid(p);

  Json row = Json::object();
  // The "lan-" prefix marks the id as local; the status code cuts it off again to find the client
  // order id.
  row["_id"] = jr::ss(QStringLiteral("lan-") + cid);
  row["clientOrderId"] = jr::ss(cid);
  if (const Json* n = present(p, "orderNumber"))
    row["orderNumber"] = *n;
  else
    row["orderNumber"] = jr::ss(context.branchCode + QLatin1Char('-') + callout);
  row["callout"] = jr::ss(callout);
  row["status"] = "received";
  row["orderType"] = present(p, "orderType") ? *present(p, "orderType") : Json("collection");
  row["paymentStatus"] = isPaid ? "paid" : "unpaid";
  if (const Json* m = present(p, "paymentMethod"))
    row["paymentMethod"] = *m;
  else
    row["paymentMethod"] = isPaid ? "card_online" : "pay_at_counter";
  if (const Json* v = present(p, "tableNumber")) row["tableNumber"] = *v;
  if (const Json* v = present(p, "takenBy")) row["takenBy"] = *v;
  if (const Json* v = present(p, "allergens")) row["allergens"] = *v;
  if (const Json* v = present(p, "guest")) row["customerDetails"] = *v;
  Json items = Json::array();
  if (const Json* list = present(p, "items"); list && list->is_array())
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      Json copy = item;
      // A unitPrice of 250 and a quantity of 3 give 750; if either is missing the subtotal is 0.
      // It overwrites a subtotal the item brought along.
      copy["subtotal"] = numberOr0(item, "unitPrice") * numberOr0(item, "quantity");
      items.push_back(std::move(copy));
    }
  row["items"] = std::move(items);
  row["source"] = present(p, "source") ? *present(p, "source") : Json("pos");
  row["deviceName"] = jr::ss(context.deviceName);
  row["createdAt"] = jr::ss(context.now.toUTC().toString(Qt::ISODateWithMs));
  return row;
}

// Text other than "daily" or "hourly", including an empty one, gives 0.
std::int64_t drainEverySeconds(const QString& cloudSync) {
  if (cloudSync == QLatin1String("daily")) return 86400;
  if (cloudSync == QLatin1String("hourly")) return 3600;
  return 0;
}

// 401 and 403 must be tested before the 4xx range, or they would count as refused. So 404 is
// refused, while 401 and 500 wait.
Answer answerFor(int status) {
  if (status == 200 || status == 201) return Answer::delivered;
  if (status == 401 || status == 403) return Answer::wait;
  if (status >= 400 && status <= 499) return Answer::refused;
  return Answer::wait;
}

std::vector<Json> readQueue(const Json& stored) {
  std::vector<Json> out;
  if (!stored.is_array()) return out;
  for (const Json& e : stored)
    if (e.is_object()) out.push_back(e);
  return out;
}

// None differs from an empty object: none means the stored value was no mirror at all, so the
// caller can keep what it has. From an object with a: {} and b: 5, a alone is kept.
std::optional<Json> readMirror(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  Json out = Json::object();
  for (auto it = stored.begin(); it != stored.end(); ++it)
    if (it.value().is_object()) out[it.key()] = it.value();
  return out;
}

// A missing or malformed answer gives a page without ids, so the caller needs no separate error
// path.
RecapPage readRecapList(const std::optional<Json>& answer) {
  RecapPage page;
  if (!answer || !answer->is_object()) return page;
  if (const Json* cids = present(*answer, "cids"); cids && cids->is_array())
    for (const Json& c : *cids) page.cids << jr::textOf(c);
  page.exhausted = jr::trueOnly(*answer, {"exhausted"});
  return page;
}

// Keeps the screen's sequence and does not merge repeated ids; an order without a clientOrderId is
// dropped, since it could not be matched with known ones.
std::vector<std::pair<QString, Json>> readRecapPayloads(const std::optional<Json>& answer) {
  std::vector<std::pair<QString, Json>> out;
  if (!answer || !answer->is_object()) return out;
  const Json* orders = present(*answer, "orders");
  if (!orders || !orders->is_array()) return out;
  for (const Json& o : *orders) {
    if (!o.is_object()) continue;
    const QString id = jr::textOr(o, {"clientOrderId"});
    if (!id.isEmpty()) out.emplace_back(id, o);
  }
  return out;
}

}  // namespace tavrin::lan_queue
