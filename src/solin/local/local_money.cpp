// The till's own money records: cash-ups of the drawer (each one starts the end-of-day backup) and takings, the
// payments that are booked on no order.

#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

namespace tavrin::local::cash {

// The opening and closing times together identify a cash-up: sending the same pair again gets the
// stored record's id back, writes nothing and does not reach `dayClosed`.
Res cashSession(Core& c, Req& req) {
  if (!req.body || !req.body->is_object())
    return Res::bad(QStringLiteral("A cash-up needs the times its drawer was opened and closed."));
  const Json& body = *req.body;
  const QString opened = s(body, "openedAt");
  const QString closed = s(body, "closedAt");
  // Without both times every later cash-up would look like this one and be dropped unstored.
  if (opened.isEmpty() || closed.isEmpty())
    return Res::bad(QStringLiteral("A cash-up needs the times its drawer was opened and closed."));
  const QString key = opened + QLatin1Char('|') + closed;
  auto known = c.db().where(QStringLiteral("cashsessions"), QStringLiteral("key"), key);
  if (!known.empty())
    return Res::json(200, Json{{"ok", true}, {"_id", at(known.front(), "_id")}, {"deduplicated", true}});
  // The body is kept whole; the fields set below come after the copy so that they replace any the
  // sender gave under the same names.
  Json doc = body;
  const QString id = c.db().newId();
  doc["_id"] = u8(id);
  doc["key"] = u8(key);
  doc["deviceName"] = "Till";
  doc["createdAt"] = c.isoJson();
  c.db().put(QStringLiteral("cashsessions"), doc);
  c.dayClosed();
  return Res::json(200, Json{{"ok", true}, {"_id", u8(id)}});
}

// The sender's id becomes the record's `_id`, so a payment sent twice is found by `get` and the
// first record stands, even if the second names another amount.
Res taking(Core& c, Req& req) {
  const Json body = req.map();
  const QString id = s(body, "id");
  const double amount = money(n(body, "amount"));
  if (id.isEmpty() || amount <= 0) return Res::bad(QStringLiteral("Which payment, and how much?"));
  if (c.db().get(QStringLiteral("takings"), id)) return Res::json(200, Json{{"ok", true}, {"deduplicated", true}});
  const QString at = s(body, "at");
  Json doc = Json::object();
  doc["_id"] = u8(id);
  // The day report places a taking by this time, not by `createdAt`, so one that arrives late
  // still counts in the window it was paid in.
  doc["at"] = at.isEmpty() ? c.isoJson() : text(at);
  doc["amount"] = amount;
  // The report looks for exactly "card", so "Card reader" is stored as "card", while "voucher" or
  // an empty method becomes "cash".
  doc["method"] = s(body, "method").contains(QLatin1String("card"), Qt::CaseInsensitive) ? "card" : "cash";
  for (const char* key : {"provider", "providerRef"})
    if (const QString v = s(body, key); !v.isEmpty()) doc[key] = u8(v);
  doc["label"] = u8(s(body, "label"));
  doc["table"] = u8(s(body, "table"));
  doc["staff"] = u8(s(body, "staff"));
  // Written with its namespace because the local text `at` hides the function of that name here.
  if (const Json& orders = tavrin::local::at(body, "orders"); orders.is_array()) doc["orders"] = orders;
  doc["deviceName"] = "Till";
  doc["createdAt"] = c.isoJson();
  c.db().put(QStringLiteral("takings"), doc);
  return Res::json(200, Json{{"ok", true}});
}

}  // namespace tavrin::local::cash
