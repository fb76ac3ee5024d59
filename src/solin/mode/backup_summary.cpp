/*
 * Boils a shop's payments down to sale counts and sums over three spans of time, with the first
 * and last moments of sale. Orders and takings are filtered by `live` and meet in `addSale`, which
 * adds to running totals and keeps no document, so a caller can hand them over one at a time and
 * in any order. `noteDojoMeta` may come before or after them. `toJson` only reads what has
 * gathered so far, and `fromExport` takes the same steps over an export that is already decoded.
 */
#include "solin/mode/backup_summary.h"

#include <cmath>

namespace tavrin {

namespace {

// One, seven and thirty days. The index ties this list to `kWindowNames` and to `windows_`, so the
// three must keep the same order and length.
constexpr std::array<std::int64_t, 3> kWindowSeconds{86400, 604800, 2592000};
constexpr std::array<const char*, 3> kWindowNames{"last1d", "last7d", "last30d"};

double pence(double v) { return std::round(v * 100) / 100; }

Json isoOf(const std::optional<std::int64_t>& ms) {
  if (!ms) return nullptr;
  return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// A text that does not parse, or that decodes to a list or a plain value, gives nothing, just as a
// value of another kind does.
std::optional<Json> objectOf(const Json& v) {
  if (v.is_object()) return v;
  if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
    auto j = jr::parse(v.get_ref<const std::string&>());
    if (j && j->is_object()) return j;
  }
  return std::nullopt;
}

// Takes a number or a text, so " 12.50 " gives 12.5. What cannot be read counts as 0, and so does
// an infinite or NaN value, which would otherwise spoil every sum it is added to.
double amountOf(const Json& payment) {
  const Json* a = jr::field(payment, "amount");
  if (!a) return 0;
  if (a->is_number()) {
    const double d = a->get<double>();
    return std::isfinite(d) ? d : 0;
  }
  bool ok = false;
  const double d = jr::textOf(*a).trimmed().toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0;
}

}  // namespace

BackupSummary::BackupSummary(QDateTime startedAt) : startedAt_(std::move(startedAt)) {
  const std::int64_t at = startedAt_.toMSecsSinceEpoch();
  // The product is 64-bit because `kWindowSeconds` is: thirty days are 2,592,000,000 ms, more than
  // a 32-bit int holds.
  for (std::size_t i = 0; i < windows_.size(); ++i) windows_[i].startMs = at - kWindowSeconds[i] * 1000;
}

bool BackupSummary::live(const Json& payment) {
  // Only a boolean false marks a failed payment; a missing field or the text "false" leaves it
  // live.
  if (const Json* ok = jr::field(payment, "isSuccess"); ok && ok->is_boolean() && !ok->get<bool>()) return false;
  if (jr::field(payment, "voidedAt")) return false;
  if (const Json* m = jr::field(payment, "method"); m && m->is_string() && m->get_ref<const std::string&>() == "refund")
    return false;
  return true;
}

void BackupSummary::addSale(const Json& payments) {
  // Marks the windows this sale touched, so that it counts once in each however many payments it
  // has there. Two payments of 5 and 7 today add 12 to a window's total but 1 to its sales.
  std::array<bool, 3> noted{};
  for (const Json& p : payments) {
    const Json* atText = jr::field(p, "at");
    if (!atText) continue;
    const auto at = jr::parseTime(jr::textOf(*atText));
    if (!at) continue;
    const std::int64_t ms = at->toMSecsSinceEpoch();
    const double amount = amountOf(p);
    const Json* methodField = jr::field(p, "method");
    // A method that does not contain "card", or no method at all, falls to cash, so card and cash
    // together make up the total. The dojo sum is a separate cut of the same amounts.
    const bool card = methodField && jr::textOf(*methodField).toLower().contains(QLatin1String("card"));
    const Json* provider = jr::field(p, "provider");
    const bool dojo = provider && provider->is_string() && provider->get_ref<const std::string&>() == "dojo";
    if (!firstSaleMs_ || ms < *firstSaleMs_) firstSaleMs_ = ms;
    if (!lastSaleMs_ || ms > *lastSaleMs_) lastSaleMs_ = ms;
    if (dojo && (!lastDojoMs_ || ms > *lastDojoMs_)) lastDojoMs_ = ms;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
      Window& w = windows_[i];
      // The windows overlap and have no upper end: a payment three days old goes into the 7 and 30
      // day ones, and one later than the start of the backup goes into all three.
      if (w.startMs > ms) continue;
      w.total += amount;
      (card ? w.card : w.cash) += amount;
      if (dojo) w.dojo += amount;
      noted[i] = true;
    }
  }
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (noted[i]) ++windows_[i].sales;
}

void BackupSummary::addOrder(const Json& order) {
  const Json* payments = order.is_object() ? jr::field(order, "payments") : nullptr;
  if (!payments || !payments->is_array()) return;
  Json live = Json::array();
  for (const Json& p : *payments)
    if (p.is_object() && BackupSummary::live(p)) live.push_back(p);
  if (!live.empty()) addSale(live);
}

void BackupSummary::addTaking(const Json& taking) {
  if (!taking.is_object() || !live(taking)) return;
  addSale(Json::array({taking}));
}

void BackupSummary::noteDojoMeta(const Json& dojoValue) {
  const Json dojo = objectOf(dojoValue).value_or(Json::object());
  if (const Json* last = jr::field(dojo, "lastPaymentAt")) {
    if (auto t = jr::parseTime(jr::textOf(*last))) {
      const std::int64_t ms = t->toMSecsSinceEpoch();
      // Only moves the moment forward, since a payment seen by `addSale` may be later than the one
      // the meta names.
      if (!lastDojoMs_ || ms > *lastDojoMs_) lastDojoMs_ = ms;
    }
  }
  // Cleared first, so the last call decides and a meta without a result leaves null in the
  // summary.
  midCheck_.reset();
  if (const Json* check = jr::field(dojo, "midCheck"); check && check->is_object())
    if (const Json* result = jr::field(*check, "result")) midCheck_ = jr::textOf(*result);
}

Json BackupSummary::toJson(std::int64_t itemCount, std::int64_t orderCount) const {
  Json s = Json::object();
  s["exportedAt"] = startedAt_.toUTC().toString(Qt::ISODateWithMs).toStdString();
  s["itemCount"] = itemCount;
  s["orderCount"] = orderCount;
  s["firstSaleAt"] = isoOf(firstSaleMs_);
  s["lastSaleAt"] = isoOf(lastSaleMs_);
  s["lastDojoPaymentAt"] = isoOf(lastDojoMs_);
  s["midCheck"] = midCheck_ ? Json(midCheck_->toStdString()) : Json(nullptr);
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const Window& w = windows_[i];
    Json window = Json::object();
    window["sales"] = w.sales;
    window["total"] = pence(w.total);
    window["card"] = pence(w.card);
    window["cash"] = pence(w.cash);
    window["dojo"] = pence(w.dojo);
    s[kWindowNames[i]] = std::move(window);
  }
  return s;
}

// A part that is missing or of the wrong kind is read as empty, so even a map without collections
// yields a full summary with zeros and nulls.
Json BackupSummary::fromExport(const Json& exportMap, const QDateTime& startedAt) {
  const Json* c = exportMap.is_object() ? jr::field(exportMap, "collections") : nullptr;
  const Json collections = c && c->is_object() ? *c : Json::object();
  const Json* m = exportMap.is_object() ? jr::field(exportMap, "meta") : nullptr;
  const Json meta = m && m->is_object() ? *m : Json::object();
  auto listOf = [&](const char* name) -> const Json* {
    const Json* l = jr::field(collections, name);
    return l && l->is_array() ? l : nullptr;
  };
  auto objects = [](const Json* list) {
    std::int64_t n = 0;
    if (list)
      for (const Json& d : *list) n += d.is_object() ? 1 : 0;
    return n;
  };
  BackupSummary s(startedAt);
  if (const Json* orders = listOf("orders"))
    for (const Json& o : *orders) s.addOrder(o);
  if (const Json* takings = listOf("takings"))
    for (const Json& t : *takings) s.addTaking(t);
  if (const Json* dojo = jr::field(meta, "dojo")) s.noteDojoMeta(*dojo);
  else s.noteDojoMeta(Json::object());
  return s.toJson(objects(listOf("fooditems")), objects(listOf("orders")));
}

}  // namespace tavrin
