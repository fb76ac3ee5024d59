/*
 * Reads the hub's payments out of its message and links them to the day's orders. takingsOf turns
 * the message into Taking values, or into nothing when a part that matters is malformed.
 * OrderIndex files the orders once by reference, number and amount in pence, and keeps their
 * searchable words, so that each payment can be looked up without going through the whole day.
 * paymentMatches tries the payment's own texts first and falls back on the words of its orders.
 */
#include "roles/terminal/hubday/hub_taking.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin::hubday {

namespace {

// A text field: the value's text form, empty when absent or null.
QString textField(const Json& m, const char* key) { return jr::textOr(m, {key}); }

// A number that must be one when present.
double strictNumber(const Json& v, const char* what) {
  if (!v.is_number()) throw JsonError(std::string(what) + " is not a number");
  return v.get<double>();
}

// Gives a null pointer when the field isn't found, which callers take as an empty list; a value of
// another type throws.
const Json* strictList(const Json& m, const char* key) {
  const Json* v = jr::field(m, key);
  if (v && !v->is_array()) throw JsonError(std::string(key) + " is not a list");
  return v;
}

// Only the text is lower-cased here, so the search must come in lower case already.
bool contains(const QString& text, const QString& search) { return text.toLower().contains(search); }

}  // namespace

// Throws JsonError when an amount or a list has the wrong type. Missing texts are left empty.
Taking Taking::fromJson(const Json& m) {
  Taking t;
  t.id = textField(m, "id");
  t.at = jr::time(m, {"at"});
  if (t.at) t.at = t.at->toLocalTime();
  if (const Json* a = jr::field(m, "amount")) t.amount = strictNumber(*a, "amount");
  t.method = textField(m, "method");
  t.provider = textField(m, "provider");
  t.zettleRef = textField(m, "zettleRef");
  t.providerRef = textField(m, "providerRef");
  t.card = textField(m, "card");
  t.label = textField(m, "label");
  t.staff = textField(m, "staff");
  t.device = textField(m, "device");
  if (const Json* orders = strictList(m, "orders"))
    for (const Json& o : *orders) {
      const QString ref = jr::textOf(o).trimmed();
      if (!ref.isEmpty()) t.orders << ref;
    }
  // The single-order fields add to the list above, so one order may be named twice; the lookup
  // gathers its hits in a set, where that does no harm.
  for (const char* key : {"orderId", "clientOrderId", "cid"}) {
    const QString ref = jr::textOr(m, {key}).trimmed();
    if (!ref.isEmpty()) t.orders << ref;
  }
  if (const Json* refunds = strictList(m, "refunds"))
    for (const Json& r : *refunds) {
      if (!r.is_object()) continue;
      if (const Json* a = jr::field(r, "amount")) t.refunded += strictNumber(*a, "refund amount");
      t.refundIds << jr::textOr(r, {"refundId"});
    }
  if (const Json* receipts = strictList(m, "receipts"))
    for (const Json& r : *receipts) {
      if (!r.is_object()) continue;
      if (auto at = jr::time(r, {"at"})) t.receipts.push_back(at->toLocalTime());
    }
  if (!std::isfinite(t.amount) || !std::isfinite(t.refunded)) throw JsonError("a payment's money is not finite");
  return t;
}

bool Taking::isFree() const {
  return providerRef == QLatin1String("free_reward") || provider == QLatin1String("loyalty") ||
         method == QLatin1String("reward");
}

// No value means the message can't be relied on, while an empty list means it holds no payments.
// One payment with a bad amount refuses the whole message, so a day is never shown with a payment
// quietly left out.
std::optional<std::vector<Taking>> takingsOf(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  const Json* list = jr::field(message, "takings");
  if (!list) return std::vector<Taking>{};
  if (!list->is_array()) return std::nullopt;
  std::vector<Taking> out;
  out.reserve(list->size());
  try {
    for (const Json& m : *list)
      if (m.is_object()) out.push_back(Taking::fromJson(m));
  } catch (const JsonError&) {
    return std::nullopt;
  }
  return out;
}

// The first run of digits, with leading zeros kept: "#0042 Anna" gives "0042".
QString labelNumber(const QString& label) {
  static const QRegularExpression number(QStringLiteral("#?(\\d+)"));
  const QRegularExpressionMatch m = number.match(label);
  return m.hasMatch() ? m.captured(1) : QString();
}

OrderIndex::OrderIndex(const QList<Order>& orders) : orders_(orders) {
  words_.reserve(orders.size());
  for (qsizetype i = 0; i < orders.size(); ++i) {
    const Order& o = orders[i];
    if (o.clientOrderId && !o.clientOrderId->isEmpty()) byRef_[*o.clientOrderId].push_back(i);
    // An id equal to the client's id is already filed, so it isn't filed twice.
    if (!o.id.isEmpty() && (!o.clientOrderId || *o.clientOrderId != o.id)) byRef_[o.id].push_back(i);
    byNumber_[o.orderNumber].push_back(i);
    const QString shortNumber = shortRefOf(o.orderNumber);
    if (shortNumber != o.orderNumber) byNumber_[shortNumber].push_back(i);
    // Rounding a value that isn't finite gives no defined result, so such totals are not filed by
    // amount.
    if (std::isfinite(o.total)) byPence_[qint64(std::llround(o.total * 100))].push_back(i);
    // The line break between the parts keeps a search from matching across the end of one and the
    // start of the next.
    QString words = o.orderNumber + QLatin1Char('\n') + order_models::orderPlace(o);
    for (const OrderItem& item : o.items) {
      words += QLatin1Char('\n') + item.name;
      for (const QString& label : item.optionLabels) words += QLatin1Char('\n') + label;
    }
    words_.push_back(words.toLower());
  }
}

QList<qsizetype> OrderIndex::ordersOf(const Taking& t, bool within30Minutes) const {
  QSet<qsizetype> found;
  auto add = [&](const QHash<QString, QList<qsizetype>>& from, const QString& key) {
    if (key.isEmpty()) return;
    if (auto it = from.constFind(key); it != from.cend())
      for (qsizetype i : *it) found.insert(i);
  };
  for (const QString& r : t.orders) add(byRef_, r.trimmed());
  add(byRef_, t.id.trimmed());
  add(byNumber_, labelNumber(t.label));
  if (t.amount > 0 && std::isfinite(t.amount)) {
    const qint64 p = std::llround(t.amount * 100);
    // The pence on either side are tried too, because close amounts can round apart: 10.004 gives
    // 1000 and 10.006 gives 1001. The unrounded difference then decides.
    for (qint64 near : {p - 1, p, p + 1}) {
      auto it = byPence_.constFind(near);
      if (it == byPence_.cend()) continue;
      for (qsizetype i : *it) {
        const Order& o = orders_[i];
        if (std::abs(o.total - t.amount) >= 0.01) continue;
        // The time limit binds matches by amount only, and both times must be known: 29 minutes 59
        // seconds apart counts, 30 minutes doesn't.
        if (within30Minutes && !(t.at && o.createdAt && std::llabs(t.at->secsTo(*o.createdAt)) < 30 * 60)) continue;
        found.insert(i);
      }
    }
  }
  QList<qsizetype> out(found.begin(), found.end());
  // A set has no order of its own; sorting the positions restores that of the day's list.
  std::sort(out.begin(), out.end());
  return out;
}

bool OrderIndex::anyMatches(const Taking& t, const QString& search) const {
  for (qsizetype i : ordersOf(t, false))
    if (words_[i].contains(search)) return true;
  return false;
}

QList<Order> ordersOfPayment(const Taking& t, const QList<Order>& orders, bool within30Minutes) {
  // The index is built anew on every call, so for many payments it is cheaper to keep one
  // OrderIndex and ask that.
  const OrderIndex index(orders);
  QList<Order> out;
  for (qsizetype i : index.ordersOf(t, within30Minutes)) out.push_back(orders[i]);
  return out;
}

QString hm(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return {};
  return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

bool paymentMatches(const Taking& t, const QString& search, const OrderIndex& orders) {
  if (search.isEmpty()) return true;
  if (contains(t.card, search) || format::decimals2(t.amount).contains(search) || contains(t.label, search) ||
      hm(t.at).contains(search) || contains(t.provider, search) || contains(t.device, search) ||
      contains(t.staff, search) || contains(t.id, search) || contains(t.providerRef, search))
    return true;
  for (const QString& r : t.orders)
    if (contains(r, search)) return true;
  // Comes last as the costliest test. It also takes in orders that share only the amount, at any
  // time of day, so a dish name can find a payment that names no order.
  return !orders.empty() && orders.anyMatches(t, search);
}

}  // namespace tavrin::hubday
