/*
 * Turns an order payload into JSON and back without losing what the sender wrote. One walk over
 * the known slots, `eachField`, serves both directions, so the writer and the reader agree on
 * which keys exist and what each field writes. Reading fills the fields, then runs that walk to
 * find where they would write something other than what arrived, and keeps the arrived value
 * beside the written one in `asFound_`. Writing uses the kept value for as long as the field still
 * writes the same thing. Keys without a slot travel through `unknown_`.
 */
#include "core/domain/order_payload.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tavrin {

namespace payload {

// Rounds the exact binary value to two decimals, with ties going away from zero. 0.125 is exact:
// 125 thousandths end in 5, giving 13 hundredths and 0.13, and -0.125 gives -0.13. 1.005 is stored
// slightly below its decimal form, so it has 1004 thousandths and becomes 1. Infinities and NaN
// become 0.
double toFixed2(double x) {
  if (!std::isfinite(x)) return 0;
  const bool negative = std::signbit(x);
  const double a = std::fabs(x);
  // Whole numbers from 2^52 on are exact already.
  if (a >= 4503599627370496.0) return x;
  // a = mantissa × 2^exponent exactly, with a 53-bit mantissa; the thousandths below it are counted exactly in
  // whole numbers, and the third decimal decides: 5 or more rounds up (an exact tie takes the larger hundredth).
  int exponent = 0;
  const double fraction = std::frexp(a, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  std::uint64_t thousandths;
  if (exponent >= 0) {
    thousandths = static_cast<std::uint64_t>(a) * 1000;
  } else if (-exponent >= 64) {
    // The value is below 2^-11 here, about 0.00049, so it holds no whole thousandth. The branch is
    // needed because shifting a 64-bit number by 64 or more is undefined.
    thousandths = 0;
  } else {
    thousandths = (mantissa * 1000) >> (-exponent);  // mantissa × 1000 < 2^63
  }
  std::uint64_t hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
  const double out = static_cast<double>(hundredths) / 100.0;
  return negative ? -out : out;
}

}  // namespace payload

namespace {

// Marks a key that is not written at all. It differs from JSON null, which is a value and does get
// written.
const Json kNothing = Json(Json::value_t::discarded);

Json textValue(const std::optional<QString>& v) { return v ? Json(jr::ss(*v)) : kNothing; }
Json numberValue(const std::optional<double>& v) { return v ? Json(*v) : kNothing; }

Json textList(const QStringList& list) {
  if (list.isEmpty()) return kNothing;
  Json out = Json::array();
  for (const QString& s : list) out.push_back(jr::ss(s));
  return out;
}

Json partsValue(const QList<PaidPart>& parts) {
  if (parts.isEmpty()) return kNothing;
  Json out = Json::array();
  for (const PaidPart& part : parts) {
    Json j = Json::object();
    j["method"] = jr::ss(part.method);
    j["amount"] = payload::toFixed2(part.amount);
    if (part.tip > 0.004) j["tip"] = payload::toFixed2(part.tip);
    out.push_back(std::move(j));
  }
  return out;
}

// Each known key with the value its field writes (discarded: nothing), in the order they are written.
template <typename Put>
void eachField(const OrderPayload& p, Put&& put) {
  put("items", p.items);
  put("orderType", Json(jr::ss(p.orderType)));
  put("source", Json(jr::ss(p.source)));
  put("paymentMethod", Json(jr::ss(p.paymentMethod)));
  put("clientOrderId", Json(jr::ss(p.clientOrderId)));
  put("callout", textValue(p.callout));
  put("tableNumber", textValue(p.tableNumber));
  put("sessionId", textValue(p.sessionId));
  put("clientSessionId", textValue(p.clientSessionId));
  put("allergens", textList(p.allergens));
  put("pickupAt", textValue(p.pickupAt));
  put("takenBy", textValue(p.takenBy));
  put("serviceCharge", numberValue(p.serviceCharge));
  put("discountAmount", numberValue(p.discountAmount));
  put("discountReason", textValue(p.discountReason));
  // Three states: unset writes no key, set but empty writes null, and set with a name writes the
  // name.
  put("discountBy", !p.discountBy ? kNothing : *p.discountBy ? Json(jr::ss(**p.discountBy)) : Json(nullptr));
  put("tipAmount", numberValue(p.tipAmount));
  put("saleRef", textValue(p.saleRef));
  put("alreadyPaid", p.alreadyPaid ? Json(true) : kNothing);
  put("cardRef", textValue(p.cardRef));
  put("paidWith", partsValue(p.paidWith));
  put("totalAmount", Json(p.totalAmount));
  put("addTo", textValue(p.addTo));
  put("comment", textValue(p.comment));
  put("branchRungAt", textValue(p.branchRungAt));
  // Stands after "branchRungAt" because `fromJson` tells the two callouts apart by that order;
  // moved before it, the outbox's number would be read back as the sender's.
  put("callout@queue", textValue(p.queuedCallout));
  put("tradingDay", textValue(p.tradingDay));
}

// The key a slot is written under ("callout@queue" is the callout the outbox drew).
std::string_view wireKey(std::string_view slot) { return slot == "callout@queue" ? std::string_view("callout") : slot; }

bool isNothing(const Json& v) { return v.is_discarded(); }
// Compares the rendered text, so 5 and 5.0 count as different and a number keeps the form it
// arrived in.
bool sameJson(const Json& a, const Json& b) {
  if (isNothing(a) || isNothing(b)) return isNothing(a) && isNothing(b);
  return a.dump() == b.dump();
}

// As the JSON helper reads text: null is absent, anything else is rendered.
std::optional<QString> readText(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  return jr::textOf(*v);
}

std::optional<double> readNumber(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// All or nothing: one entry that is not a string rejects the list, so a partial allergen list is
// never taken for the whole one.
std::optional<QStringList> readTexts(const Json* v) {
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  for (const Json& s : *v) {
    if (!s.is_string()) return std::nullopt;
    out.push_back(jr::qs(s.get<std::string>()));
  }
  return out;
}

// One malformed part rejects the whole list. A part needs a text method and a numeric amount; a
// missing tip reads as 0.
std::optional<QList<PaidPart>> readParts(const Json* v) {
  if (!v || !v->is_array()) return std::nullopt;
  QList<PaidPart> out;
  for (const Json& j : *v) {
    if (!j.is_object()) return std::nullopt;
    const Json* method = jr::field(j, "method");
    const Json* amount = jr::field(j, "amount");
    const Json* tip = jr::field(j, "tip");
    if (!method || !method->is_string() || !amount || !amount->is_number() || (tip && !tip->is_number()))
      return std::nullopt;
    out.push_back(PaidPart{jr::qs(method->get<std::string>()), amount->get<double>(), tip ? tip->get<double>() : 0});
  }
  return out;
}

}  // namespace

// The sender's callout wins over the queued one; an empty callout counts as none, and without
// either the result is empty.
QString OrderPayload::number() const {
  if (callout && !callout->isEmpty()) return *callout;
  return queuedCallout.value_or(QString());
}

Json OrderPayload::toJson() const {
  Json out = Json::object();
  eachField(*this, [&](std::string_view slot, const Json& value) {
    const Json* written = &value;
    // The arrived value stands only while the field still writes what it wrote right after
    // reading. Once a field is changed, its new value is written instead.
    if (auto it = asFound_.find(std::string(slot)); it != asFound_.end() && sameJson(it->second.canonical, value))
      written = &it->second.raw;
    // Also reached when the arrived value is itself "nothing": a default such as the source is not
    // added to an order that came without that key.
    if (isNothing(*written)) return;
    const std::string key(wireKey(slot));
    if (key != slot && out.contains(key)) return;  // the sender's number stands; the outbox's is not written
    out[key] = *written;
  });
  for (const auto& [key, value] : unknown_.items()) out[key] = value;
  return out;
}

// Anything but an object gives a payload with its defaults. Values of an unexpected kind do not
// stop the reading of the typed fields here; they stay in `asFound_` for `toJson`.
OrderPayload OrderPayload::fromJson(const Json& j) {
  OrderPayload p;
  if (!j.is_object()) return p;
  // Where the outbox's stamps begin: a callout after them is the one the outbox drew.
  bool pastStamp = false;
  // Points into `j` rather than copying, so it is valid only during this call.
  std::map<std::string, const Json*> seen;
  for (const auto& [key, value] : j.items()) {
    if (key == "branchRungAt") pastStamp = true;
    if (key == "callout") {
      seen[pastStamp ? "callout@queue" : "callout"] = &value;
      continue;
    }
    seen[key] = &value;
  }
  auto at = [&](const char* slot) -> const Json* {
    auto it = seen.find(slot);
    return it == seen.end() ? nullptr : it->second;
  };
  auto text = [&](const char* slot, std::optional<QString>& into) { into = readText(at(slot)); };
  // For fields that always hold text: an absent or null value leaves the default in place.
  auto textOrKeep = [&](const char* slot, QString& into) {
    if (auto t = readText(at(slot))) into = *t;
  };
  auto number = [&](const char* slot, std::optional<double>& into) { into = readNumber(at(slot)); };

  if (const Json* items = at("items"); items && !items->is_null()) p.items = *items;
  textOrKeep("orderType", p.orderType);
  textOrKeep("source", p.source);
  textOrKeep("paymentMethod", p.paymentMethod);
  textOrKeep("clientOrderId", p.clientOrderId);
  text("callout", p.callout);
  text("tableNumber", p.tableNumber);
  text("sessionId", p.sessionId);
  text("clientSessionId", p.clientSessionId);
  if (auto a = readTexts(at("allergens"))) p.allergens = *a;
  text("pickupAt", p.pickupAt);
  text("takenBy", p.takenBy);
  number("serviceCharge", p.serviceCharge);
  number("discountAmount", p.discountAmount);
  text("discountReason", p.discountReason);
  if (const Json* by = at("discountBy")) {
    if (by->is_null()) p.discountBy.emplace(std::nullopt);
    else p.discountBy.emplace(readText(by));
  }
  number("tipAmount", p.tipAmount);
  text("saleRef", p.saleRef);
  p.alreadyPaid = jr::trueOnly(j, {"alreadyPaid"});
  text("cardRef", p.cardRef);
  if (auto parts = readParts(at("paidWith"))) p.paidWith = *parts;
  if (auto total = readNumber(at("totalAmount"))) p.totalAmount = *total;
  text("addTo", p.addTo);
  text("comment", p.comment);
  text("branchRungAt", p.branchRungAt);
  text("callout@queue", p.queuedCallout);
  text("tradingDay", p.tradingDay);

  // What the fields would write differently from what was found is kept as found.
  eachField(p, [&](std::string_view slot, const Json& value) {
    const std::string key(slot);
    const Json* raw = at(key.c_str());
    const Json found = raw ? *raw : kNothing;
    // For example, a part's amount of 12.346 would be written as 12.35, so the list is kept as it
    // arrived. The same happens to a table number sent as the number 7, which the field holds as
    // text.
    if (!sameJson(found, value)) p.asFound_[key] = Found{found, value};
    // Strikes off each slot that has a field, so what remains in `seen` afterwards are the keys to
    // carry along in `unknown_`.
    seen.erase(key);
  });
  for (const auto& [key, value] : j.items())
    if (key != "callout" && seen.count(key)) p.unknown_[key] = value;
  return p;
}

}  // namespace tavrin
